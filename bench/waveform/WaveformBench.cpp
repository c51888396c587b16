// Waveform summaries of a one-hour MP3: the first display as a whole process (tembrix-peaks,
// nothing cached, against the ffmpeg program decoding the same file to nothing, alternated;
// wall and CPU seconds and their ratios), a reopen from the cache, the peaks of every zoom, and
// the timeline lane holding the hour drawn again at every zoom.

#include "EditAudio/VxAudioTrack.h"

#include "foundation/Paths.h"
#include "foundation/RunLoop.h"
#include "media/CommandRunner.h"
#include "media/WaveformSummary.h"
#include "support/TimedProgram.h"

#include "ui/Window.h"
#include "ui/scroll/ScrollView.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

const fs::path& workFolder()
{
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() /
                     ("tembrix-bench-waveform-" + std::to_string(std::random_device{}()));
        fs::create_directories(d / "home");
        fnd::Paths::setHome(d / "home");
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(workFolder(), ec);
        });
        return d;
    }();
    return dir;
}

const std::string& hourMp3()
{
    static const std::string path = [] {
        const std::string p = (workFolder() / "hour.mp3").string();
        media::runFfmpeg({"-y", "-v", "error", "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=44100:duration=3600", "-ac", "2", "-c:a",
                          "libmp3lame", "-q:a", "4", p});
        return p;
    }();
    return path;
}

void forgetCache()
{
    std::error_code ec;
    fs::remove_all(fnd::Paths::caches() / "Waveforms", ec);
}

// Load and the peaks of a 2000-pixel plot of the whole file.
void display(benchmark::State& state)
{
    auto s = media::WaveformSummary::load(hourMp3());
    if (!s) {
        state.SkipWithError(s.message().c_str());
        return;
    }
    benchmark::DoNotOptimize((*s)->peaks(0, (*s)->duration(), 2000));
}

// Both whole processes, started alike; `cores` is our CPU time over our wall time.
void BM_WaveformFirstDisplayOfSixtyMinuteMp3(benchmark::State& state)
{
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    const std::string home = (workFolder() / "home").string();
    TimedProgram ours{"tembrix-peaks",
                      (here / "tembrix-peaks").string(),
                      {home, hourMp3(), "2000", (workFolder() / "peaks.txt").string()},
                      (workFolder() / "peaks.txt").string(),
                      {}};
    ours.before = forgetCache;
    TimedProgram ffmpeg{"ffmpeg -f null",
                        "ffmpeg",
                        {"-nostdin", "-v", "error", "-i", hourMp3(), "-f", "null", "-"},
                        "",
                        {}};
    bool oursFirst = true;
    for (auto _ : state) {
        TimedProgram* first = oursFirst ? &ours : &ffmpeg;
        TimedProgram* second = oursFirst ? &ffmpeg : &ours;
        if (!first->run() || !second->run()) {
            state.SkipWithError("a program failed");
            return;
        }
        oursFirst = !oursFirst;
    }
    state.counters["wall_s"] = ours.median();
    state.counters["cpu_s"] = ours.cpuMedian();
    state.counters["cores"] = ours.cpuMedian() / ours.median();
    state.counters["ffmpeg_wall_s"] = ffmpeg.median();
    state.counters["ffmpeg_cpu_s"] = ffmpeg.cpuMedian();
    state.counters["wall_ratio"] = ours.median() / ffmpeg.median();
    state.counters["cpu_ratio"] = ours.cpuMedian() / ffmpeg.cpuMedian();
}
BENCHMARK(BM_WaveformFirstDisplayOfSixtyMinuteMp3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// A reopened project: the summary comes from the cache file, nothing is decoded.
void BM_WaveformReopenFromCache(benchmark::State& state)
{
    display(state);
    for (auto _ : state)
        display(state);
}
BENCHMARK(BM_WaveformReopenFromCache)->Unit(benchmark::kMillisecond);

// The peaks a redraw asks for when showing `range(0)` milliseconds of the hour (from its middle) on
// `range(1)` points.
void BM_WaveformPeaksOfAZoom(benchmark::State& state)
{
    auto s = media::WaveformSummary::load(hourMp3());
    if (!s) {
        state.SkipWithError(s.message().c_str());
        return;
    }
    const double shown = double(state.range(0)) / 1000;
    const double from = std::max(0.0, ((*s)->duration() - shown) / 2);
    const int points = int(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize((*s)->peaks(from, from + shown, points));
}
BENCHMARK(BM_WaveformPeaksOfAZoom)
    ->ArgNames({"shown_ms", "points"})
    ->Args({3600000, 2000})
    ->Args({3600000, 100000})
    ->Args({600000, 2000})
    ->Args({60000, 2000})
    ->Args({1000, 2000})
    ->Args({10, 2000})
    ->Unit(benchmark::kMicrosecond);

// The editor's lane with one clip of the whole hour, in a 375 x 812 window at 2x, zoomed so
// that `range(0)` milliseconds fill the window's width, the middle of the hour in view. Each
// iteration is one step of a pinch, as the editor zooms: the clip takes the new second width
// (one per cent wider or back), is laid out again and the window is drawn.
void BM_WaveformLaneRedraw(benchmark::State& state)
{
    hourMp3();
    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 812));
    auto canvas = std::make_shared<ui::ScrollView>(ui::Rect(0, 120, 375, 90));
    window->setScale(2);
    window->addSubview(canvas);
    const double secondWidth = 375 / (double(state.range(0)) / 1000);
    auto lane = ui::make<VxAudioTrack>(ui::Rect(0, 0, 3600 * secondWidth, 90));
    lane->oneSecondWidth = secondWidth;
    canvas->addSubview(lane);
    auto clip = VxFileModel::make();
    clip->title = "Hour";
    clip->filePath = hourMp3();
    clip->posOnTrack = clip->initPosOnTrack = 0;
    clip->startTime = clip->initStartTime = 0;
    clip->endTime = clip->initEndTime = 3600;
    clip->totalTime = 3600;
    auto part = lane->addPart(clip);
    if (!part) {
        state.SkipWithError("no clip view");
        return;
    }
    // The waveform arrives from a worker thread.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!part->waveView()->hasPeakSource() && std::chrono::steady_clock::now() < bound) {
        fnd::RunLoop::main().pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!part->waveView()->hasPeakSource()) {
        state.SkipWithError("the waveform never came");
        return;
    }
    bool wider = false;
    for (auto _ : state) {
        wider = !wider;
        const double w = secondWidth * (wider ? 1.01 : 1);
        lane->oneSecondWidth = w;
        part->oneSecondWidth = w;
        part->relayoutViews();
        lane->relayoutTrack();
        canvas->setContentSize({part->frame().maxX(), 90});
        canvas->setContentOffset({std::max(0.0, part->frame().midX() - 375 / 2.0), 0});
        window->layoutIfNeeded();
        window->markNeedsRender();
        cairo_surface_t* surface = window->render();
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        cairo_surface_destroy(surface);
    }
}
BENCHMARK(BM_WaveformLaneRedraw)
    ->ArgName("shown_ms")
    ->Arg(3600000)
    ->Arg(600000)
    ->Arg(60000)
    ->Arg(10000)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

} // namespace
