#pragma once

// Solo and mute cases the session and the editor screen both go through: each makes the
// presses and edits its own way, and the lanes must end as a case says.

#include "Model/VxFileModel.h"
#include "Storage/VxFilePathManager.h"

#include "support/audio/Fixtures.h"
#include "support/audio/SoundFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace sessiontest {

// A lane's button.
enum class Press
{
    solo,
    mute
};

// Lanes of one tone clip at 0 s each; lane 1 of three holds a second at 5 s.
struct SoloMuteCase
{
    const char* name;
    size_t lanes;
    std::vector<std::pair<Press, size_t>> presses; // the button, its lane
    std::vector<int64_t> solo; // per lane after the presses, also the last command's lists
    std::vector<int64_t> mute;
};

inline const SoloMuteCase kSoloMute[] = {
    {"SoloMutesTheOthers", 3, {{Press::solo, 1}}, {0, 1, 0}, {1, 0, 1}},
    {"SoloOffUnmutesThem", 3, {{Press::solo, 1}, {Press::solo, 1}}, {0, 0, 0}, {0, 0, 0}},
    {"MutingTheFirstOfTwoSolosTheSecond", 2, {{Press::mute, 0}}, {0, 1}, {1, 0}},
    {"MutingTheSecondOfTwoSolosTheFirst", 2, {{Press::mute, 1}}, {1, 0}, {0, 1}},
    {"UnmutingASecondLaneEndsTheSolo",
     3,
     {{Press::solo, 0}, {Press::mute, 1}},
     {0, 0, 0},
     {0, 0, 1}},
    {"UnmutingTheOnlyLaneSolosIt", 1, {{Press::mute, 0}, {Press::mute, 0}}, {1}, {0}},
};

inline void PrintTo(const SoloMuteCase& c, std::ostream* os)
{
    *os << c.name;
}

// Lanes A, B and C of one tone each (400, 1000, 2200 Hz) at 0 s; D (3100 Hz) a clip to add.
// A press, then an edit that changes which lanes there are or what they hold.
struct SoloEditCase
{
    const char* name; // each test's own edit goes by it
    std::pair<Press, size_t> setup;
    const char* before; // the lanes after the setup
    const char* after;
};

inline const SoloEditCase kSoloEdits[] = {
    {"TheSoloedLaneLosesItsOnlyClip", {Press::solo, 1}, "A:M B:S C:M", "A:- C:-"},
    {"TheSoloedLaneIsDeleted", {Press::solo, 1}, "A:M B:S C:M", "A:- C:-"},
    {"AMutedLaneLosesItsOnlyClip", {Press::solo, 1}, "A:M B:S C:M", "B:S C:M"},
    {"AMutedLaneIsDeleted", {Press::mute, 0}, "A:M B:- C:-", "B:- C:-"},
    // Two lanes are heard now: the solo is over.
    {"ALaneAddedWhileOneIsSoloed", {Press::solo, 1}, "A:M B:S C:M", "A:M B:- C:M D:-"},
    {"AClipInsertedIntoAMutedLane", {Press::mute, 0}, "A:M B:- C:-", "A:M B:- C:-"},
};

inline void PrintTo(const SoloEditCase& c, std::ostream* os)
{
    *os << c.name;
}

// A 2-second tone in Documents, "<name>.wav".
inline std::string toneFile(const std::string& name, double frequency)
{
    std::filesystem::create_directories(VxFilePathManager::documentsDir());
    const auto path = VxFilePathManager::documentsDir() + "/" + name + ".wav";
    EXPECT_TRUE(audiotest::writeSoundFile(
        path, audiotest::sine(frequency, 44100, 2 * 44100, 1, 0.5), 44100, 1));
    return path;
}

// "A:M B:S C:-": each lane by its first clip, as `name` calls it, soloed (S), muted (M) or
// neither.
inline std::string laneStates(const std::vector<VxFileModelList>& lanes,
                              const std::function<std::string(const VxFileModel&)>& name)
{
    std::string out;
    for (const auto& row : lanes) {
        const auto& c = *row.front();
        out += (out.empty() ? "" : " ") + name(c) + ":" +
               (c.solo == 1   ? "S"
                : c.mute == 1 ? "M"
                              : "-");
    }
    return out;
}

} // namespace sessiontest
