// The shared output's callback under a heavy project, and how soon a project sounds.
#include "Engine/VxAudioGraphCtrl.h"
#include "Engine/VxAudioGraphCtrlWithTimer.h"
#include "audio/TestDevice.h"
#include "audio/device/OutputBus.h"
#include "audio/device/Underruns.h"
#include "support/audio/Fixtures.h"
#include "support/audio/SoundFiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <type_traits>

namespace {

constexpr int kClips = 32;
constexpr int kBuffer = 512; // frames per callback of the SDL device
constexpr double kRate = 44100;

// 32 copies of a 30 s stereo MP3, made once.
const std::vector<std::string>& mp3Clips()
{
    static const std::vector<std::string> paths = [] {
        auto dir = std::filesystem::temp_directory_path() / "tembrix-bench-audio2";
        std::filesystem::create_directories(dir);
        const auto first = dir / "clip0.mp3";
        if (!std::filesystem::exists(first))
            audiotest::writeSoundFile(first.string(),
                                      audiotest::sine(330, kRate, int64_t(30 * kRate)));
        std::vector<std::string> out;
        for (int i = 0; i < kClips; ++i) {
            auto p = dir / ("clip" + std::to_string(i) + ".mp3");
            if (!std::filesystem::exists(p)) std::filesystem::copy_file(first, p);
            out.push_back(p.string());
        }
        return out;
    }();
    return paths;
}

// A clip of the whole 30 s file at the start of its track.
VxFileModelPtr wholeClip(const std::string& path)
{
    auto c =
        VxFileModel::make("clip", path, std::nullopt, std::nullopt, std::nullopt, {}, false, false);
    c->posOnTrack = 0;
    c->startTime = 0;
    c->endTime = 30;
    return c;
}

// One clip per track with every stage of the chain in use.
std::vector<VxFileModelList> fullChainTracks(double rate, double pitchCents)
{
    std::vector<VxFileModelList> tracks;
    for (const auto& path : mp3Clips()) {
        auto c = wholeClip(path);
        c->volumeEffectItem->volume = 1.0 / kClips;
        c->fadeInEffectItem->duration = 1;
        c->fadeOutEffectItem->duration = 1;
        c->rateEffectItem->rate = rate;
        c->commonFlag = 1;
        c->pitch = pitchCents;
        c->pitchRate = rate;
        c->delayFlag = 1;
        c->delayTime = 0.25f;
        c->equalizerFlag = 1;
        c->equalizerValues = {3, 2, 1, 0, -1, -2, -1, 0, 1, 2};
        c->distortionFlag = 1;
        c->reverbFlag = 1;
        c->scene = 4;
        c->pan = 0.3;
        tracks.push_back({c});
    }
    return tracks;
}

// Wall time of one 512-frame callback of the shared output, 32 full chains playing: fades,
// time-pitch, delay, ten EQ bands, panner, distortion and reverb on every clip. The engine's
// render workers share the clips with the callback's thread (workers = 0: the callback alone).
void BM_CallbackFullChains(benchmark::State& state)
{
    const double rate = state.range(0) / 100.0;
    const double pitch = double(state.range(1));
    const int workers = static_cast<int>(state.range(2));
    audio::Engine::setDefaultRenderWorkers(workers);
    audio::OutputBus bus;
    auto device = std::make_shared<audio::TestDevice>();
    bus.useDevice(device);
    VxAudioGraphCtrl ctrl{bus.makeOutput()};
    auto tracks = fullChainTracks(rate, pitch);
    if (!ctrl.mixPlay(nullptr, tracks, false, false, 0)) {
        state.SkipWithError("mixPlay failed");
        return;
    }
    std::vector<float> buf(kBuffer * 2);
    const uint64_t underruns = audio::streamUnderruns();
    double host = 0;
    float peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bus.serviceStreams(); // reading ahead happens on the engine's feeder, not in the callback
        state.ResumeTiming();
        bus.render(buf.data(), kBuffer, host);
        host += kBuffer / kRate;
        benchmark::DoNotOptimize(buf.data());
        for (float v : buf)
            peak = std::max(peak, std::abs(v));
    }
    state.counters["peak"] = peak; // 0 would mean nothing was rendered
    state.counters["buffer_ms"] = 1000.0 * kBuffer / kRate;
    state.counters["underruns"] = double(audio::streamUnderruns() - underruns);
    ctrl.stop();
    audio::Engine::setDefaultRenderWorkers(audio::RenderPool::defaultWorkers());
}
// Arguments: tempo in percent, pitch in cents, render workers.
BENCHMARK(BM_CallbackFullChains)
    ->ArgsProduct({{100}, {0}, {0, 4}})
    ->ArgsProduct({{125}, {0}, {0, 4}})
    ->ArgsProduct({{100}, {100}, {0, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(400);

// Wall time from the mixPlay call to the first sample leaving a real-time device: the call
// itself plus the device time until the first non-silent frame.
template <typename Play>
void firstSample(benchmark::State& state, audio::TestDevice& device, Play play)
{
    std::vector<VxFileModelList> tracks;
    for (const auto& path : mp3Clips()) {
        tracks.push_back({wholeClip(path)});
    }
    double callMs = 0, leadMs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!play(tracks)) {
            state.SkipWithError("mixPlay failed");
            return;
        }
        const double call =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        int64_t frames = 0;
        for (; frames < int64_t(kRate); frames += kBuffer)
            if (audiotest::onset(device.pull(kBuffer)) >= 0) break;
        const double lead = frames / kRate;
        state.SetIterationTime(call + lead);
        callMs += 1000 * call;
        leadMs += 1000 * lead;
    }
    state.counters["call_ms"] = benchmark::Counter(callMs, benchmark::Counter::kAvgIterations);
    state.counters["lead_ms"] = benchmark::Counter(leadMs, benchmark::Counter::kAvgIterations);
}

template <typename Ctrl> bool startProject(Ctrl& ctrl, const std::vector<VxFileModelList>& tracks)
{
    if constexpr (std::is_same_v<Ctrl, VxAudioGraphCtrl>)
        return ctrl.mixPlay(nullptr, tracks, false, false, 0);
    else
        return ctrl.mixPlay(nullptr, tracks, false, nullptr, 0);
}

template <typename Ctrl> void BM_MixPlayToFirstSample32Mp3(benchmark::State& state)
{
    audio::OutputBus bus; // outlives the engines playing to it
    auto device = std::make_shared<audio::TestDevice>();
    bus.useDevice(device);
    std::unique_ptr<Ctrl> ctrl;
    firstSample(state, *device, [&](const std::vector<VxFileModelList>& tracks) {
        ctrl = std::make_unique<Ctrl>(bus.makeOutput());
        return startProject(*ctrl, tracks);
    });
}
BENCHMARK(BM_MixPlayToFirstSample32Mp3<VxAudioGraphCtrl>)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_MixPlayToFirstSample32Mp3<VxAudioGraphCtrlWithTimer>)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
