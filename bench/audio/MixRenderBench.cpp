// Offline render of 8 stereo tracks of 3 minutes: the engine (plain, with EQ, with the full
// chain) against `sox -m` and `ffmpeg -filter_complex amix` on the same files, in one run.
#include "Engine/VxAudioGraphCtrl.h"
#include "audio/TestDevice.h"
#include "foundation/Paths.h"
#include "media/AudioFileWriter.h"
#include "media/CommandRunner.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numbers>
#include <random>

namespace {

constexpr int kTracks = 8;
constexpr double kSeconds = 180;
constexpr int kRate = 44100;

struct Fixture
{
    std::filesystem::path dir;
    std::vector<std::string> inputs;

    Fixture()
    {
        dir = std::filesystem::temp_directory_path() /
              ("tembrix-bench-mix-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
        const int64_t frames = int64_t(kSeconds * kRate);
        std::vector<float> block(size_t(kRate) * 2);
        for (int t = 0; t < kTracks; ++t) {
            std::string path = (dir / ("track" + std::to_string(t) + ".wav")).string();
            auto w = media::AudioFileWriter::create(
                path, kRate, 2,
                media::AudioFileFormat{media::AudioFileType::Wav, media::AudioEncoding::Int16});
            if (!w) std::abort();
            const double hz = 110.0 * (t + 1);
            for (int64_t done = 0; done < frames; done += kRate) {
                for (int i = 0; i < kRate; ++i) {
                    float s = 0.2f *
                              float(std::sin(2 * std::numbers::pi * hz * double(done + i) / kRate));
                    block[2 * i] = s + noise(rng);
                    block[2 * i + 1] = s + noise(rng);
                }
                (void)(*w)->write(block.data(), std::min<int64_t>(kRate, frames - done));
            }
            if (!(*w)->finish()) std::abort();
            inputs.push_back(path);
        }
    }
    ~Fixture()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

std::map<std::string, double>& bestSeconds()
{
    static std::map<std::string, double> m;
    return m;
}

void record(benchmark::State& state, const std::string& name, double seconds)
{
    auto& best = bestSeconds()[name];
    if (best == 0 || seconds < best) best = seconds;
    state.counters["realtime_x"] = kSeconds / seconds;
}

// Runs a reference program (sox, ffmpeg) with an argument vector; its messages are dropped.
bool run(std::vector<std::string> args)
{
    const std::string program = args.front();
    args.erase(args.begin());
    return media::runProgram(program, args, {}).succeeded();
}

enum class Chain
{
    Plain,
    Eq,
    Full
};

VxTrackList tracks(Chain chain)
{
    VxTrackList list;
    for (const std::string& path : fixture().inputs) {
        auto c = VxFileModel::make("t", path, std::nullopt, std::nullopt, std::nullopt, {}, false,
                                   false);
        c->startTime = 0;
        c->endTime = kSeconds;
        c->posOnTrack = 0;
        if (chain != Chain::Plain) {
            c->equalizerFlag = 1;
            c->equalizerValues = {3.2f, 1.7f, 0, -2.4f, -4.9f, -4.9f, -2.4f, 0, 0.8f, 2.4f};
        }
        if (chain == Chain::Full) {
            c->fadeInEffectItem->duration = 2;
            c->fadeOutEffectItem->duration = 2;
            c->commonFlag = 1;
            c->pitch = 200;
            c->delayFlag = 1;
            c->delayTime = 0.3f;
            c->distortionFlag = 1;
            c->distortion = 9;
            c->reverbFlag = 1;
            c->scene = 4;
            c->pan = 0.3;
        }
        list.push_back({c});
    }
    return list;
}

void engineMix(benchmark::State& state, Chain chain, const char* name)
{
    const std::string out = (fixture().dir / "engine.wav").string();
    VxAudioGraphCtrl ctrl{std::make_shared<audio::TestDevice>()};
    for (auto _ : state) {
        auto t = tracks(chain);
        double last = 0;
        auto t0 = std::chrono::steady_clock::now();
        ctrl.mixSave(
            out, t, [&](double p) { last = p; }, false, false);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (last != 1.0) state.SkipWithError("render failed");
        record(state, name, s);
    }
}

void BM_EngineMixPlain(benchmark::State& s)
{
    engineMix(s, Chain::Plain, "engine plain");
}
void BM_EngineMixEq(benchmark::State& s)
{
    engineMix(s, Chain::Eq, "engine eq");
}
void BM_EngineMixFullChain(benchmark::State& s)
{
    engineMix(s, Chain::Full, "engine full chain");
}

void BM_SoxMix(benchmark::State& state)
{
    std::vector<std::string> args{"sox", "-m"};
    for (auto& p : fixture().inputs)
        args.push_back(p);
    args.insert(args.end(),
                {"-e", "floating-point", "-b", "32", (fixture().dir / "sox.wav").string()});
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (!run(args)) state.SkipWithError("sox failed");
        record(state, "sox -m",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

void BM_FfmpegAmix(benchmark::State& state)
{
    std::vector<std::string> args{"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
    for (auto& p : fixture().inputs)
        args.insert(args.end(), {"-i", p});
    args.insert(args.end(), {"-filter_complex", "amix=inputs=" + std::to_string(kTracks), "-c:a",
                             "pcm_f32le", (fixture().dir / "ffmpeg.wav").string()});
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (!run(args)) state.SkipWithError("ffmpeg failed");
        record(state, "ffmpeg amix",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

} // namespace

BENCHMARK(BM_EngineMixPlain)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_EngineMixEq)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_EngineMixFullChain)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SoxMix)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_FfmpegAmix)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

// Runs the benchmarks, then prints the ratios from the best run of each.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& b = bestSeconds();
    if (!b.count("engine plain")) return 0;
    std::printf("\nrealtime factors (%d stereo tracks x %.0f s):\n", kTracks, kSeconds);
    for (auto& [name, s] : b)
        std::printf("  %-18s %8.1fx  (%.2f s)\n", name.c_str(), kSeconds / s, s);
    for (const char* other : {"sox -m", "ffmpeg amix"})
        if (b.count(other))
            std::printf("engine plain is %.2fx as fast as %s\n", b[other] / b["engine plain"],
                        other);
    return 0;
}
