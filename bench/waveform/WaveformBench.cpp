// Waveform summaries of a one-hour MP3: the first display (one decode, against the ffmpeg
// program decoding the same file in the same run), a reopen from the cache, and redraws at
// every zoom. Targets: first display under 1 s, a redraw under 8 ms.

#include "foundation/Paths.h"
#include "media/CommandRunner.h"
#include "media/WaveformSummary.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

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

double secondsOf(const auto& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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

void BM_WaveformFirstDisplayOfSixtyMinuteMp3(benchmark::State& state)
{
    hourMp3();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        forgetCache();
        theirs += secondsOf([] {
            media::runFfmpeg({"-v", "error", "-i", hourMp3(), "-f", "null", "-"});
        });
        state.ResumeTiming();
        ours += secondsOf([&] { display(state); });
    }
    state.counters["ffmpeg_decode_s"] = theirs / double(state.iterations());
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_WaveformFirstDisplayOfSixtyMinuteMp3)->Unit(benchmark::kMillisecond)->Iterations(3);

// A reopened project: the summary comes from the cache file, nothing is decoded.
void BM_WaveformReopenFromCache(benchmark::State& state)
{
    display(state);
    for (auto _ : state)
        display(state);
}
BENCHMARK(BM_WaveformReopenFromCache)->Unit(benchmark::kMillisecond);

// A redraw showing `range(0)` milliseconds of the hour (from its middle) on `range(1)` points.
void BM_WaveformRedraw(benchmark::State& state)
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
BENCHMARK(BM_WaveformRedraw)
    ->ArgNames({"shown_ms", "points"})
    ->Args({3600000, 2000})
    ->Args({3600000, 100000})
    ->Args({600000, 2000})
    ->Args({60000, 2000})
    ->Args({1000, 2000})
    ->Args({10, 2000})
    ->Unit(benchmark::kMicrosecond);

} // namespace
