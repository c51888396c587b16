#pragma once

#include "foundation/Result.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace media {

struct StreamInfo
{
    enum class Kind
    {
        Audio,
        Video,
        Other,
    };
    Kind kind = Kind::Other;
    std::string codecName;
    int sampleRate = 0;
    int channels = 0;
    int width = 0;
    int height = 0;
    bool attachedPicture = false; // a cover picture rather than moving video
};

struct ProbeInfo
{
    double duration = 0;        // the container's, in seconds
    std::string formatName;     // e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    std::string formatLongName; // e.g. "QuickTime / MOV"
    int64_t size = 0;           // bytes
    double audioDuration = 0;   // exact length of the first audio stream, 0 without one
    std::vector<StreamInfo> streams;
    std::map<std::string, std::string> tags; // the file's, then its first audio stream's ("title",
                                             // "artist"); UTF-8, read as Latin-1 when they are not

    const StreamInfo* firstAudio() const;
    const StreamInfo* firstVideo() const; // moving video, not a cover picture
};

// Reads what a media file holds. Safe from any thread.
fnd::Result<ProbeInfo> probe(const std::string& path);

} // namespace media
