// Composing a 60 s 1080p H.264 film with one added sound, against the ffmpeg program mixing
// the film's sound with the same sound and copying the picture, in the same run, alternated
// ("ratio" = ours / ffmpeg). "stall_ms" is the longest the main loop went without turning
// while our composition ran.

#include "Engine/VxVideoTools.h"
#include "Model/VxFileModel.h"

#include "foundation/RunLoop.h"
#include "foundation/Timer.h"
#include "media/CommandRunner.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path& workFolder()
{
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() /
                     ("tembrix-bench-video-" + std::to_string(std::random_device{}()));
        fs::create_directories(d / "home");
        setenv("HOME", (d / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (d / "home" / "config").c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(workFolder(), ec);
        });
        return d;
    }();
    return dir;
}

struct Inputs
{
    std::string film;
    std::string sound;
};

const Inputs& inputs()
{
    static const Inputs made = [] {
        Inputs in{(workFolder() / "film.mp4").string(), (workFolder() / "sound.m4a").string()};
        media::runFfmpeg({"-y",
                          "-v",
                          "error",
                          "-f",
                          "lavfi",
                          "-i",
                          "testsrc2=size=1920x1080:rate=30:duration=60",
                          "-f",
                          "lavfi",
                          "-i",
                          "sine=frequency=330:duration=60",
                          "-c:v",
                          "libx264",
                          "-preset",
                          "veryfast",
                          "-pix_fmt",
                          "yuv420p",
                          "-c:a",
                          "aac",
                          "-ac",
                          "2",
                          in.film});
        media::runFfmpeg({"-y", "-v", "error", "-f", "lavfi", "-i",
                          "sine=frequency=550:duration=20", "-c:a", "aac", "-ac", "2", in.sound});
        return in;
    }();
    return made;
}

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One composition; returns the longest main-loop gap in seconds.
double composeOnce()
{
    auto film = VxFileModel::make();
    film->title = "film";
    film->videoFilePath = inputs().film;
    film->volumeEffectItem->volume = 1;
    auto clip = VxFileModel::make();
    clip->filePath = inputs().sound;
    clip->initTimeParams();
    auto tools = std::make_shared<VxVideoTools>();
    bool done = false;
    VxFileModelPtr result;
    double last = 0, longest = 0;
    auto now = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    last = now();
    auto ticker = fnd::Timer::scheduled(0.005, fnd::Repeats::Yes, [&](fnd::Timer&) {
        const double t = now();
        longest = std::max(longest, t - last);
        last = t;
    });
    tools->composeVideo(film, {clip}, std::nullopt, "bench", "mp4",
                        [&](int, const std::string&, VxFileModelPtr item) {
                            done = true;
                            result = std::move(item);
                        });
    longest = std::max(longest, now() - last);
    fnd::RunLoop::main().runUntil([&] { return done; }, 600);
    ticker->invalidate();
    if (result) {
        std::error_code ec;
        if (result->videoFilePath) fs::remove(*result->videoFilePath, ec);
        if (result->filePath) fs::remove(*result->filePath, ec);
    }
    return longest;
}

double ffmpegOnce()
{
    const std::string out = (workFolder() / "theirs.mp4").string();
    return secondsOf([&] {
        media::runFfmpeg({"-y", "-v", "error", "-i", inputs().film, "-i", inputs().sound,
                          "-filter_complex", "[0:a][1:a]amix=inputs=2:duration=first[a]", "-map",
                          "0:v", "-map", "[a]", "-c:v", "copy", "-c:a", "aac", out});
    });
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void ComposeVideo(benchmark::State& state)
{
    inputs();
    std::vector<double> ours, theirs, stalls;
    for (auto _ : state) {
        double stall = 0;
        ours.push_back(secondsOf([&] { stall = composeOnce(); }));
        stalls.push_back(stall);
        theirs.push_back(ffmpegOnce());
    }
    state.counters["ours_s"] = median(ours);
    state.counters["ffmpeg_s"] = median(theirs);
    state.counters["ratio"] = median(ours) / median(theirs);
    state.counters["stall_ms"] = *std::max_element(stalls.begin(), stalls.end()) * 1000;
}

} // namespace

BENCHMARK(ComposeVideo)->Iterations(3)->Unit(benchmark::kSecond);
