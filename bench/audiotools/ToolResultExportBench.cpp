// The audio tools page's MP3 export of a 10-minute tool result, against the ffmpeg program
// making the same MP3 from the same file in the same run. Runs alternate; the counters are the
// medians and "ratio" = ours / ffmpeg (below 1 is faster).

#include "Engine/VxAudioTools.h"
#include "Engine/VxEditAudioTool.h"
#include "media/CommandRunner.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path& workFolder()
{
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() /
                     ("tembrix-bench-tools-" + std::to_string(std::random_device{}()));
        fs::create_directories(d);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(workFolder(), ec);
        });
        return d;
    }();
    return dir;
}

// Ten minutes of two tones as a tool leaves them: 16-bit stereo 44.1 kHz WAV, or ALAC ".m4a".
std::string toolResult(const std::string& name, const std::string& codec)
{
    const std::string path = (workFolder() / name).string();
    if (!fs::exists(path))
        media::runFfmpeg({"-y", "-v", "error", "-f", "lavfi", "-i",
                          "aevalsrc=0.3*sin(2*PI*220*t)+0.2*sin(2*PI*1300*t):s=44100:d=600", "-ac",
                          "2", "-c:a", codec, path});
    return path;
}

double secondsOf(const std::function<bool()>& work, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void compare(benchmark::State& state, const std::function<bool(const std::string& out)>& ours,
             const std::vector<std::string>& ffmpegArgs)
{
    const std::string mine = (workFolder() / "ours.mp3").string();
    const std::string theirs = (workFolder() / "theirs.mp3").string();
    std::vector<double> oursTimes, theirTimes;
    for (auto _ : state) {
        fs::remove(mine);
        bool ok = false;
        oursTimes.push_back(secondsOf([&] { return ours(mine); }, ok));
        if (!ok) {
            state.SkipWithError("our export failed");
            break;
        }
        state.PauseTiming();
        std::vector<std::string> args = ffmpegArgs;
        args.push_back(theirs);
        theirTimes.push_back(secondsOf([&] { return media::runFfmpeg(args).succeeded(); }, ok));
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
    }
    state.counters["ours_s"] = median(oursTimes);
    state.counters["ffmpeg_s"] = median(theirTimes);
    state.counters["ratio"] = median(oursTimes) / std::max(1e-9, median(theirTimes));
}

// A ".wav" result: the page's converter alone makes a LAME VBR MP3 (ffmpeg: -q:a 4).
void BM_ExportTenMinuteWavResultToMp3(benchmark::State& state)
{
    const std::string wav = toolResult("Eff-0101-000000(1).wav", "pcm_s16le");
    compare(
        state,
        [&](const std::string& out) { return VxAudioTools::convertAudio(wav, out, "mp3", false); },
        {"-y", "-v", "error", "-i", wav, "-c:a", "libmp3lame", "-q:a", "4", "-ar", "44100", "-ac",
         "2"});
}
BENCHMARK(BM_ExportTenMinuteWavResultToMp3)->Unit(benchmark::kMillisecond)->Iterations(3);

// A reversed ".m4a" result: to AAC with our converter, then the ffmpeg line at 192 kbit/s;
// against ffmpeg encoding the same MP3 from the ".m4a" in one step.
void BM_ExportTenMinuteReversedResultToMp3(benchmark::State& state)
{
    const std::string m4a = toolResult("1700000000000.m4a", "alac");
    const std::string aac = (workFolder() / "1700000000001.aac").string();
    compare(
        state,
        [&](const std::string& out) {
            return VxEditAudioTool::convertAudioFromFile(m4a, aac, "aac") &&
                   VxAudioTools::convertAudio(aac, out, "mp3", true);
        },
        {"-y", "-v", "error", "-i", m4a, "-c:a", "mp3", "-ar", "44100", "-ab", "192k", "-ac", "2"});
}
BENCHMARK(BM_ExportTenMinuteReversedResultToMp3)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
