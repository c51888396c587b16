// Composing a 60 s 1080p H.264 film with one added sound, against the ffmpeg program mixing
// the film's sound with the same sound and copying the picture, in the same run, alternated
// ("ratio" = ours / ffmpeg, by wall time; "cpu_ratio" by CPU time, ours counting this process
// and its ffmpeg children). "stall_ms" is the longest the main loop went without turning while
// our composition ran, "stall_cpu_ms" the main thread's CPU time in that gap, and "main_cpu_ms"
// the main thread's CPU time over the whole composition.

#include "Engine/VxMediaDuration.h"
#include "Engine/VxVideoTools.h"
#include "Model/VxFileModel.h"

#include "foundation/RunLoop.h"
#include "foundation/Timer.h"
#include "media/CommandRunner.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Made on the first call, under a random name so that two runs of the benchmark do not share
// files.
const fs::path& workFolder()
{
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() /
                     ("tembrix-bench-video-" + std::to_string(std::random_device{}()));
        fs::create_directories(d / "home");
        // Points this process, and the children that inherit its environment, at an empty home
        // instead of the user's. It takes effect only for code that reads these variables after
        // the first call of workFolder().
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

// Encodes both files on the first call and only hands back their paths afterwards. The sound lasts
// 20 s against the film's 60 s, so the mix has to go on after the added sound ends.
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

double seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// CPU time of this process and of its ended children.
double processCpu()
{
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) +
           seconds(children.ru_stime);
}

// Reads the calling thread's clock, so the figures describe the main thread only when this is
// called from it.
double threadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Run
{
    double wall = 0;
    double cpu = 0;
};

// The CPU readings lie outside the wall-clock span, so taking them adds nothing to the wall time.
Run timed(const std::function<void()>& work)
{
    const double cpu = processCpu();
    const double wall = secondsOf(work);
    return {wall, processCpu() - cpu};
}

struct MainThread
{
    double stall = 0;    // longest gap between turns of the main loop, seconds
    double stallCpu = 0; // the main thread's CPU time in that gap
    double cpu = 0;      // the main thread's CPU time over the composition
};

// One composition, watched from the main loop.
MainThread composeOnce()
{
    auto film = VxFileModel::make();
    film->title = "film";
    film->videoFilePath = inputs().film;
    film->volumeEffectItem->volume = 1;
    auto clip = VxFileModel::make();
    clip->filePath = inputs().sound;
    VxMediaDuration::initTimeParams(*clip);
    auto tools = std::make_shared<VxVideoTools>();
    bool done = false;
    VxFileModelPtr result;
    MainThread seen;
    auto now = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    const double startCpu = threadCpu();
    double last = now(), lastCpu = startCpu;
    // Closes the gap since the last turn and opens the next. stallCpu belongs to the longest gap
    // and is not a maximum of its own: after gaps of 5, 40 and 20 ms it holds the CPU time of the
    // 40 ms one. A value far below the gap means the thread was waiting rather than computing.
    auto turned = [&] {
        const double t = now(), c = threadCpu();
        if (t - last > seen.stall) {
            seen.stall = t - last;
            seen.stallCpu = c - lastCpu;
        }
        last = t;
        lastCpu = c;
    };
    // A tick every 5 ms marks the loop as turning, so even an idle loop shows gaps of about 5 ms,
    // and shorter stalls cannot be told apart from that.
    auto ticker = fnd::Timer::scheduled(0.005, fnd::Repeats::Yes, [&](fnd::Timer&) { turned(); });
    tools->composeVideo(film, {clip}, std::nullopt, "bench", "mp4",
                        [&](int, const std::string&, VxFileModelPtr item) {
                            done = true;
                            result = std::move(item);
                        });
    // Counts the time composeVideo holds the main thread before it returns as a gap of its own,
    // before the loop starts to turn.
    turned();
    fnd::RunLoop::main().runUntil([&] { return done; }, 600);
    // Closes the last gap, which no tick may have ended.
    turned();
    seen.cpu = threadCpu() - startCpu;
    // The ticker's callback refers to locals of this function, so it is stopped before they go
    // away.
    ticker->invalidate();
    // Deletes the composed files so that they do not pile up over the iterations; a failed removal
    // is ignored. This still falls inside the wall time that ComposeVideo measures, but after the
    // main thread's CPU reading.
    if (result) {
        std::error_code ec;
        if (result->videoFilePath) fs::remove(*result->videoFilePath, ec);
        if (result->filePath) fs::remove(*result->filePath, ec);
    }
    return seen;
}

Run ffmpegOnce()
{
    const std::string out = (workFolder() / "theirs.mp4").string();
    return timed([&] {
        // The picture is copied, so only sound is decoded, mixed and encoded. duration=first ends
        // the mix with the film's sound, at 60 s, not with the 20 s one.
        media::runFfmpeg({"-y", "-v", "error", "-i", inputs().film, "-i", inputs().sound,
                          "-filter_complex", "[0:a][1:a]amix=inputs=2:duration=first[a]", "-map",
                          "0:v", "-map", "[a]", "-c:v", "copy", "-c:a", "aac", out});
    });
}

// Sorts its own copy, leaving the caller's order alone. An even count gives the upper of the two
// middle values, and an empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void ComposeVideo(benchmark::State& state)
{
    // Makes the input files before the loop, so their encoding is not timed as part of the first
    // composition.
    inputs();
    std::vector<double> ours, oursCpu, theirs, theirsCpu, mainCpu;
    MainThread worst;
    for (auto _ : state) {
        MainThread seen;
        const Run o = timed([&] { seen = composeOnce(); });
        ours.push_back(o.wall);
        oursCpu.push_back(o.cpu);
        mainCpu.push_back(seen.cpu);
        // Keeps the whole record of the run with the longest stall, so that stall_ms and
        // stall_cpu_ms come from the same gap.
        if (seen.stall > worst.stall) worst = seen;
        const Run t = ffmpegOnce();
        theirs.push_back(t.wall);
        theirsCpu.push_back(t.cpu);
    }
    state.counters["ours_s"] = median(ours);
    state.counters["ffmpeg_s"] = median(theirs);
    // A ratio of the two medians, not a median of per-run ratios; medians of 2 s and 4 s give 0.5,
    // below 1 when our composition is faster.
    state.counters["ratio"] = median(ours) / median(theirs);
    state.counters["ours_cpu_s"] = median(oursCpu);
    state.counters["ffmpeg_cpu_s"] = median(theirsCpu);
    state.counters["cpu_ratio"] = median(oursCpu) / median(theirsCpu);
    state.counters["stall_ms"] = worst.stall * 1000;
    state.counters["stall_cpu_ms"] = worst.stallCpu * 1000;
    state.counters["main_cpu_ms"] = median(mainCpu) * 1000;
}

} // namespace

// Three fixed iterations give each median a true middle value. The time the library itself reports
// spans our run and ffmpeg's together, so the two are compared through the counters.
BENCHMARK(ComposeVideo)->Iterations(3)->Unit(benchmark::kSecond);
