#pragma once

#include "Engine/VxAudioGraphCtrl.h"

#include <optional>

// Copies a field from every clip of `from` into the clip at the same place of `to`, over the
// places both have; the value of the last clip visited, none when the shapes differ in track
// count, there are no tracks or no clip was visited.
template <typename T>
std::optional<T> vxRestoreField(const VxTrackList& from, VxTrackList& to, T VxFileModel::*field)
{
    if (from.empty() || from.size() != to.size()) return std::nullopt;
    std::optional<T> last;
    for (size_t t = 0; t < from.size(); ++t) {
        for (size_t p = 0; p < from[t].size() && p < to[t].size(); ++p) {
            if (!from[t][p] || !to[t][p]) continue;
            (*to[t][p]).*field = (*from[t][p]).*field;
            last = (*from[t][p]).*field;
        }
    }
    return last;
}

// The first clip of the first track that has one, or null.
inline VxFileModelPtr vxFirstClip(const VxTrackList& tracks)
{
    for (const auto& track : tracks)
        for (const auto& clip : track)
            if (clip) return clip;
    return nullptr;
}

template <typename Fn> void vxForEachClip(VxTrackList& tracks, Fn&& fn)
{
    for (auto& track : tracks)
        for (auto& clip : track)
            if (clip) fn(*clip);
}
