// The ringtone of 30 s from the middle (1800 s) of a 60-minute MP3, as whole processes: our
// render and AIFF conversion (tembrix-ringtone) against `ffmpeg -ss 1800 -t 30` writing the same
// 44100 Hz, 16-bit big-endian, 2-channel AIFF; alternated runs, medians and the ratio. Then the
// time from opening the ringtone page on that file until its waveform is drawn and the stretch
// placed, with the longest turn of the main thread meanwhile (the goal: never above 100 ms).
#include "Common/Widgets/VxWavePlotView.h"
#include "Export/VxSetRingtoneController.h"

#include "audio/TestDevice.h"
#include "foundation/Paths.h"
#include "media/CommandRunner.h"
#include "media/MediaProbe.h"
#include "support/TimedProgram.h"
#include "support/ui/ControllerHarness.h"
#include "ui/controllers/NavigationController.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 5;

double secondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool isRingtoneAiff(const std::string& path)
{
    auto info = media::probe(path);
    const media::StreamInfo* a = info ? info->firstAudio() : nullptr;
    const bool ok = a && a->codecName == "pcm_s16be" && a->sampleRate == 44100 &&
                    a->channels == 2 && std::abs(info->audioDuration - 30) < 0.05;
    std::printf("  %-40s %s, %.3f s\n", path.c_str(), ok ? "44100 Hz s16be stereo" : "WRONG",
                info ? info->audioDuration : 0.0);
    return ok;
}

// Opens the page on the file in a fresh home (nothing cached) and waits for the placement.
bool timePage(const std::string& mp3, const fs::path& home, double& drawn, double& placed,
              double& longestTurn, double& restart)
{
    fs::create_directories(home);
    fnd::Paths::setHome(home);
    ui::test::ControllerHarness ui;
    ui.setRoot(std::make_shared<ui::ViewController>());
    auto page = std::make_shared<VxSetRingtoneController>(std::make_shared<audio::TestDevice>());
    page->fileModel =
        VxFileModel::make("Long", mp3, std::nullopt, std::nullopt, std::nullopt, {}, false, false);
    auto nav = std::make_shared<ui::NavigationController>(page);
    const auto t0 = Clock::now();
    ui.top()->present(nav, false);
    longestTurn = secondsSince(t0);
    drawn = placed = -1;
    while (secondsSince(t0) < 60 && placed < 0) {
        const auto turn = Clock::now();
        const bool wasDrawn = !page->waveView->peaks().empty();
        ui.runClock(0.01); // one turn of the main run loop (timers and queued blocks)
        const double took = secondsSince(turn);
        longestTurn = std::max(longestTurn, took);
        if (took > 0.1)
            std::printf("  a main-thread turn of %.0f ms %s\n", took * 1000,
                        wasDrawn ? "after the waveform was drawn (placing, starting playback)"
                                 : "before the waveform showed");
        if (drawn < 0 && !page->waveView->peaks().empty()) drawn = secondsSince(t0);
        if (page->isSelectionPlaced()) placed = secondsSince(t0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Each turn of the loop starts the engine again from the stretch's start.
    const auto t = Clock::now();
    page->playSelection();
    restart = secondsSince(t);
    page->backAction();
    ui.settle();
    fnd::Paths::setHome({});
    return placed >= 0;
}

} // namespace

int main()
{
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    const ScratchFolder scratch("ringtone");
    const fs::path dir = scratch.dir;

    const std::string mp3 = (dir / "hour.mp3").string();
    std::printf("making a 60-minute stereo MP3 ...\n");
    if (!media::runProgram("ffmpeg",
                           {"-y", "-v", "error", "-f", "lavfi", "-i",
                            "sine=frequency=440:duration=3600:sample_rate=44100", "-ac", "2",
                            "-b:a", "192k", mp3},
                           {})
             .succeeded()) {
        std::fprintf(stderr, "could not make the MP3\n");
        return 1;
    }

    TimedProgram ours{"tembrix render + AIFF",
                      (here / "tembrix-ringtone").string(),
                      {(dir / "home").string(), mp3, "1800", "30", (dir / "ours.aiff").string()},
                      (dir / "ours.aiff").string(),
                      {}};
    TimedProgram ffmpeg{"ffmpeg -ss 1800 -t 30",
                        "ffmpeg",
                        {"-y", "-v", "error", "-ss", "1800", "-t", "30", "-i", mp3, "-c:a",
                         "pcm_s16be", "-ar", "44100", "-ac", "2", (dir / "ffmpeg.aiff").string()},
                        (dir / "ffmpeg.aiff").string(),
                        {}};
    if (!runAlternately({&ours, &ffmpeg}, kRuns)) return 1;
    std::printf("30 s ringtone from 1800 s of a 60-minute MP3, median of %d alternated runs:\n",
                kRuns);
    for (const TimedProgram* p : {&ours, &ffmpeg})
        std::printf("  %-28s wall %7.3f s   cpu %7.3f s\n", p->name.c_str(), p->median(),
                    p->cpuMedian());
    printTimedRatio(ours, ffmpeg);
    const bool sameKind = isRingtoneAiff(ours.output) && isRingtoneAiff(ffmpeg.output);

    std::vector<double> drawn, placed, turns, restarts;
    for (int r = 0; r < 3; ++r) {
        double d = 0, p = 0, t = 0, again = 0;
        if (!timePage(mp3, dir / ("page" + std::to_string(r)), d, p, t, again)) {
            std::fprintf(stderr, "the page never placed its stretch\n");
            return 1;
        }
        drawn.push_back(d);
        placed.push_back(p);
        turns.push_back(t);
        restarts.push_back(again);
    }
    const double worstTurn = *std::max_element(turns.begin(), turns.end());
    std::printf("ringtone page on the 60-minute MP3 (nothing cached), median of 3:\n"
                "  waveform drawn after %.3f s, stretch placed and playing after %.3f s\n"
                "  longest main-thread turn %.1f ms (goal: at most 100 ms) %s\n"
                "  starting the stretch's playback again (each loop) takes %.1f ms\n",
                median(drawn), median(placed), worstTurn * 1000, worstTurn <= 0.1 ? "ok" : "OVER",
                median(restarts) * 1000);
    return sameKind ? 0 : 1;
}
