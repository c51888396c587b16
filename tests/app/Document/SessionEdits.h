#pragma once

#include "Document/VxEditorSession.h"

#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "support/TempHome.h"
#include "support/audio/SoundFiles.h"
#include "support/foundation/VirtualTime.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace sessiontest {

// The file every clip plays: 20 s, longer than any clip, so that its waveform outlasts the clip.
constexpr double kFileSeconds = 20;
inline std::string& soundPath()
{
    static std::string path;
    return path;
}

inline void writeSound()
{
    std::filesystem::create_directories(VxFilePathManager::documentsDir());
    soundPath() = VxFilePathManager::documentsDir() + "/sound.wav";
    audiotest::writeSoundFile(soundPath(), std::vector<float>(size_t(kFileSeconds * 8000), 0.25f),
                              8000, 1);
}

// A clip of `seconds` at `pos`, untrimmed, its fades given.
inline VxFileModelPtr clip(const std::string& title, double pos, double seconds, double fadeIn = 0,
                           double fadeOut = 0, double rate = 1)
{
    auto c = VxFileModel::make(title, soundPath(), {}, {}, {}, {}, false, false);
    c->posOnTrack = c->initPosOnTrack = pos;
    c->startTime = c->initStartTime = 0;
    c->endTime = c->initEndTime = seconds;
    c->totalTime = seconds;
    c->fadeInEffectItem->duration = fadeIn;
    c->fadeOutEffectItem->duration = fadeOut;
    c->rateEffectItem->rate = rate;
    c->pitch = 3; // an effect the edits must keep
    return c;
}

// Lanes A [a 0..10 s, b 12..16 s], B [c 2..8 s].
inline VxProjectModelPtr defaultProject()
{
    auto p = VxProjectModel::make();
    p->trackDataArray = {{clip("a", 0, 10, 2, 2), clip("b", 12, 4)}, {clip("c", 2, 6)}};
    return p;
}

inline std::string number(std::optional<double> x)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.6f", x.value_or(-1));
    return b;
}

// Rows of clips as text: ids, times, positions, fades, speed and volume, to a microsecond.
inline std::string rows(const VxEditorSession& s)
{
    std::ostringstream out;
    for (auto& row : s.dataArray) {
        out << "[";
        for (auto& c : row)
            out << c->title.value_or("") << "#" << c->id << " " << number(c->startTime) << "-"
                << number(c->endTime) << " i" << number(c->initStartTime) << "-"
                << number(c->initEndTime) << " @" << number(c->posOnTrack) << " i@"
                << number(c->initPosOnTrack) << " f" << number(c->fadeInEffectItem->duration) << "/"
                << number(c->fadeOutEffectItem->duration) << " r" << number(c->rateEffectItem->rate)
                << " p" << number(c->pitch) << " v" << number(c->volumeEffectItem->volume) << "; ";
        out << "]\n";
    }
    return out.str();
}

// The autosave read with libplist alone, following the keyed archive's object references:
// the clips of trackDataArray as "id start-end @pos" rows, and the history's curIndex.
struct ArchiveView
{
    std::string rows;
    int64_t curIndex = -99;
};

inline ArchiveView readAutosave()
{
    ArchiveView out;
    std::ifstream in(VxCacheManager::tempProjectArchivePath(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    plist_t root = nullptr;
    plist_from_bin(bytes.data(), uint32_t(bytes.size()), &root);
    if (!root) return out;
    plist_t objects = plist_dict_get_item(root, "$objects");
    auto deref = [&](plist_t node) -> plist_t {
        if (node && plist_get_node_type(node) == PLIST_UID) {
            uint64_t uid = 0;
            plist_get_uid_val(node, &uid);
            return plist_array_get_item(objects, uint32_t(uid));
        }
        return node;
    };
    auto field = [&](plist_t dict, const char* key) {
        return deref(plist_dict_get_item(dict, key));
    };
    auto value = [&](plist_t node) {
        double d = 0;
        uint64_t u = 0;
        if (!node) return -1.0;
        if (plist_get_node_type(node) == PLIST_REAL) plist_get_real_val(node, &d);
        if (plist_get_node_type(node) == PLIST_UINT) {
            plist_get_uint_val(node, &u);
            d = double(int64_t(u));
        }
        return d;
    };
    auto items = [&](plist_t array) {
        std::vector<plist_t> v;
        plist_t list = array ? plist_dict_get_item(array, "NS.objects") : nullptr;
        for (uint32_t i = 0; list && i < plist_array_get_size(list); ++i)
            v.push_back(deref(plist_array_get_item(list, i)));
        return v;
    };
    plist_t project = deref(plist_dict_get_item(plist_dict_get_item(root, "$top"), "root"));
    std::ostringstream s;
    for (plist_t row : items(field(project, "trackDataArray"))) {
        s << "[";
        for (plist_t c : items(row)) {
            char b[96];
            std::snprintf(b, sizeof b, "%lld %.6f-%.6f @%.6f; ",
                          (long long)value(field(c, "clipId")), value(field(c, "startTime")),
                          value(field(c, "endTime")), value(field(c, "posOnTrack")));
            s << b;
        }
        s << "]";
    }
    out.rows = s.str();
    out.curIndex = int64_t(value(field(field(project, "cmdQueue"), "curIndex")));
    plist_free(root);
    return out;
}

inline ArchiveView sessionView(const VxEditorSession& v)
{
    ArchiveView out;
    std::ostringstream s;
    for (auto& row : v.dataArray) {
        s << "[";
        for (auto& c : row) {
            char b[96];
            std::snprintf(b, sizeof b, "%lld %.6f-%.6f @%.6f; ", (long long)c->id,
                          c->startTime.value_or(-1), c->endTime.value_or(-1),
                          c->posOnTrack.value_or(-1));
            s << b;
        }
        s << "]";
    }
    out.rows = s.str();
    out.curIndex = v.parentProject->cmdQueue->curIndex;
    return out;
}

inline void expectAutosaveMatches(const VxEditorSession& s)
{
    const ArchiveView disk = readAutosave(), shown = sessionView(s);
    EXPECT_EQ(disk.rows, shown.rows);
    EXPECT_EQ(disk.curIndex, shown.curIndex);
}

inline VxFileModelPtr at(VxEditorSession& s, size_t lane, size_t i)
{
    return s.dataArray.at(lane).at(i);
}

// A session holding the project, as the editor opens one.
inline std::shared_ptr<VxEditorSession> openSession(const VxProjectModelPtr& p)
{
    auto session = VxEditorSession::make();
    session->parentProject = p;
    session->loadProject(p);
    return session;
}

// A session in a home of its own under virtual time, and its history.
struct SessionTest : ::testing::Test
{
    TempHome home;
    VirtualTime time;
    std::shared_ptr<VxEditorSession> s;

    void open(const VxProjectModelPtr& p) { s = openSession(p); }
    size_t cmdCount() const { return s->parentProject->cmdQueue->cmdArray.size(); }
    const VxEditCmd& lastCmd() const { return *s->parentProject->cmdQueue->cmdArray.back(); }
    // Each lets the replay the session delays run.
    void undo()
    {
        s->undo();
        runVirtualClock(0.2);
    }
    void redo()
    {
        s->redo();
        runVirtualClock(0.2);
    }
};

// An edit as the editor makes it of the session.
struct EditCase
{
    const char* name;
    std::function<void(VxEditorSession&)> setup; // edits made before the snapshot
    std::function<void(VxEditorSession&)> apply;
    bool records = true;
    bool byALane = false; // a lane's gesture makes it: the lane has shown it already
};

inline void fade(VxEditorSession& s, double in)
{
    auto c = at(s, 0, 0);
    auto before = c->deepCopy();
    c->fadeInEffectItem->duration = in;
    s.recordClipEdit(EditCmdType::fade, c, before);
}

// Lane 0's first clip trimmed on the right, as its handle leaves it.
inline void trimRight(VxEditorSession& s)
{
    auto c = at(s, 0, 0);
    auto before = c->deepCopy();
    c->endTime = 7;
    s.recordClipEdit(EditCmdType::resize, c, before);
}

inline const EditCase kEditCases[] = {
    {"TrimRight", nullptr, trimRight, true, true},
    {"TrimLeft", nullptr,
     [](VxEditorSession& s) {
         auto c = at(s, 0, 0);
         auto before = c->deepCopy();
         c->startTime = 3;
         c->posOnTrack = 3;
         s.recordClipEdit(EditCmdType::resize, c, before);
     },
     true, true},
    {"Move", nullptr,
     [](VxEditorSession& s) {
         auto c = at(s, 1, 0);
         auto before = c->deepCopy();
         c->posOnTrack = 5;
         c->initPosOnTrack = 5;
         s.recordClipEdit(EditCmdType::move, c, before);
     },
     true, true},
    {"Split", nullptr, [](VxEditorSession& s) { s.splitClip(0, at(s, 0, 0), 4); }},
    {"InsertThatSplits", nullptr, [](VxEditorSession& s) { s.insertClip(clip("n", 0, 3), 0, 5); }},
    {"PasteOfATrimmedClipInsideAClip", nullptr,
     [](VxEditorSession& s) {
         auto pasted = clip("p", 0, 6, 0, 0, 2);
         pasted->startTime = 2; // left-trimmed by 2 source seconds
         VxEditorSession::placeAt(*pasted, 0);
         s.insertClip(pasted, 0, 5);
     }},
    {"ClipDelete", nullptr,
     [](VxEditorSession& s) {
         s.deleteClips({{0, at(s, 0, 0)}});
     }},
    {"DeleteOfTheLastClipOfTheLastLane", nullptr,
     [](VxEditorSession& s) {
         s.deleteClips({{1, at(s, 1, 0)}});
     }},
    {"LaneDelete", nullptr, [](VxEditorSession& s) { s.deleteLane(0); }},
    {"SecondOfTwoFades", [](VxEditorSession& s) { fade(s, 3); },
     [](VxEditorSession& s) { fade(s, 1); }, true, true},
    {"FadesFromThePanel", nullptr,
     [](VxEditorSession& s) { s.setClipFades(0, at(s, 0, 0), 1, 3); }},
    // A clip inserted at 11 s lies between a and b but is the last of the lane's clips: the
    // slower a pushes it first, and b after it.
    {"SlowerSpeedPushesLaterClipsInOrderOfPosition",
     [](VxEditorSession& s) { s.insertClip(clip("n", 0, 3), 0, 11); },
     [](VxEditorSession& s) { s.setClipSpeed(0, at(s, 0, 0), 0.5); }},
    {"SpeedOfZeroIsRefused", nullptr,
     [](VxEditorSession& s) { EXPECT_FALSE(s.setClipSpeed(0, at(s, 0, 0), 0)); }, false},
    {"ClipVolumeDragIsOneEdit", nullptr,
     [](VxEditorSession& s) {
         for (double x : {0.9, 0.7, 0.5})
             s.previewClipVolume(0, at(s, 0, 0), x);
         s.setClipVolume(0, at(s, 0, 0), 0.5);
     }},
    {"LaneVolumeDragIsOneEditOfThatLane", nullptr,
     [](VxEditorSession& s) {
         for (double x : {0.8, 0.4})
             s.setLaneVolume(0, x, false);
         s.setLaneVolume(0, 0.4, true);
     }},
};

inline void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace sessiontest
