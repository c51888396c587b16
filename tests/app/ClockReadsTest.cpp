#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>

// Behaviour reads time through fnd::now (foundation/Clock.h), which tests turn into a virtual
// clock. A direct read of the machine's monotonic clock under app/ and platform/ is allowed only
// in the places named here, each for a reason the virtual clock cannot serve.

namespace {

const std::map<std::string, std::string> kRealClockPlaces = {
    {"platform/foundation/Clock.cpp", "the clock itself"},
    {"platform/audio/TestDevice.cpp", "paces a real-time test device as a sound card would"},
    {"platform/audio/device/SdlOutputDevice.cpp",
     "counts callbacks that took longer than their block"},
    {"platform/audio/nodes/MixerNode.cpp", "measures a block's work to decide whether to share it"},
    {"platform/audio/Recorder.cpp", "measures how long the encoder is busy"},
    {"platform/audio/device/SoundServer.cpp", "bounds a wait on the sound server"},
    {"platform/ui/app/SingleInstance.cpp", "bounds a wait on the process that holds the home"},
};

// Whether the line reads the monotonic clock, comments left aside.
bool readsTheClock(const std::string& line)
{
    static const std::regex read(
        R"(\b(steady_clock|high_resolution_clock|clock_gettime|CLOCK_MONOTONIC\w*|SDL_GetTicks\w*|SDL_GetPerformanceCounter)\b)");
    const std::string code = line.substr(0, line.find("//"));
    return (code.find("clock") != std::string::npos || code.find("CLOCK") != std::string::npos ||
            code.find("SDL_Get") != std::string::npos) &&
           std::regex_search(code, read);
}

// Every file under app/ and platform/ that reads the clock, with its first such line.
std::map<std::string, int> filesThatReadTheClock()
{
    std::map<std::string, int> found;
    for (const auto& source : test::sourceFiles({"app", "platform"})) {
        std::istringstream in(source.text);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            if (!readsTheClock(line)) continue;
            found.emplace(source.path, n);
            break;
        }
    }
    return found;
}

TEST(ClockReads, KnownLinesAreTold)
{
    const std::pair<const char*, bool> cases[] = {
        {"const auto t0 = std::chrono::steady_clock::now();", true},
        {"using Clock = std::chrono::steady_clock;", true},
        {"clock_gettime(CLOCK_MONOTONIC, &ts);", true},
        {"const Uint64 t = SDL_GetTicks64();", true},
        {"const double t = fnd::now();", false},
        {"// steady_clock would not follow the test's clock", false},
        {"std::this_thread::sleep_for(std::chrono::milliseconds(50));", false},
        {"const double wall = fnd::nowSeconds();", false},
    };
    for (const auto& [line, reads] : cases)
        EXPECT_EQ(readsTheClock(line), reads) << line;
}

TEST(ClockReads, OnlyTheNamedPlacesReadTheMachinesClock)
{
    const std::map<std::string, int> found = filesThatReadTheClock();
    for (const auto& [file, line] : found)
        EXPECT_TRUE(kRealClockPlaces.count(file))
            << file << ":" << line
            << " reads the machine's clock: read fnd::now, or name the place and why here";
    for (const auto& [file, why] : kRealClockPlaces)
        EXPECT_TRUE(found.count(file)) << file << " (" << why << ") no longer reads the clock";
}

} // namespace
