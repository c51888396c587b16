// The shared output's callback under a heavy project, and how soon a project sounds.
#include "Engine/VxAudioGraphCtrl.h"
#include "Engine/VxAudioGraphCtrlWithTimer.h"
#include "audio/TestDevice.h"
#include "audio/device/OutputBus.h"
#include "audio/device/RealtimeThread.h"
#include "audio/device/Underruns.h"
#include "media/CommandRunner.h"
#include "support/audio/Fixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kClips = 32;
constexpr int kBuffer = 512; // frames per callback of the SDL device
constexpr double kRate = 44100;
constexpr double kCallbackSeconds = 60; // of audio played through the callback, in real time
constexpr double kClipSeconds = 120;    // long enough for the run at tempo 1.25

// 32 links to one stereo MP3 of `seconds` (a tone at -18 dBFS), made once.
std::vector<std::string> mp3Clips(int seconds)
{
    auto dir = std::filesystem::temp_directory_path() / "tembrix-bench-audio2";
    std::filesystem::create_directories(dir);
    const std::string stem = "tone" + std::to_string(seconds) + "s-";
    const auto first = dir / (stem + "0.mp3");
    if (!std::filesystem::exists(first))
        media::runFfmpeg(
            {"-y", "-v", "error", "-f", "lavfi", "-i",
             "sine=frequency=330:sample_rate=44100:duration=" + std::to_string(seconds), "-ac", "2",
             "-c:a", "libmp3lame", "-q:a", "4", first.string()});
    std::vector<std::string> out;
    for (int i = 0; i < kClips; ++i) {
        auto p = dir / (stem + std::to_string(i) + ".mp3");
        std::error_code ec;
        if (!std::filesystem::exists(p)) std::filesystem::create_hard_link(first, p, ec);
        out.push_back(p.string());
    }
    return out;
}

// A clip of the whole file at the start of its track.
VxFileModelPtr wholeClip(const std::string& path, double seconds)
{
    auto c =
        VxFileModel::make("clip", path, std::nullopt, std::nullopt, std::nullopt, {}, false, false);
    c->posOnTrack = 0;
    c->startTime = 0;
    c->endTime = seconds;
    return c;
}

// One clip per track with every stage of the chain in use; together at a normal level.
std::vector<VxFileModelList> fullChainTracks(double rate)
{
    std::vector<VxFileModelList> tracks;
    for (const auto& path : mp3Clips(int(kClipSeconds))) {
        auto c = wholeClip(path, kClipSeconds);
        c->volumeEffectItem->volume = 0.28; // applied by the player and the clip mixer both
        c->fadeInEffectItem->duration = 1;
        c->fadeOutEffectItem->duration = 1;
        c->rateEffectItem->rate = rate;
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

// User and system seconds of this process, all its threads.
double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto sec = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

double dbfs(double v)
{
    return v > 0 ? 20 * std::log10(v) : -INFINITY;
}

// Threads of this process that run with SCHED_FIFO now.
int realtimeThreads()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') n += sched_getscheduler(std::atoi(e->d_name)) == SCHED_FIFO;
        closedir(d);
    }
    return n;
}

// `stress-ng --cpu <cores>` beside the bench, stopped when it goes out of scope (and after two
// minutes whatever becomes of the bench).
class CpuStress
{
public:
    CpuStress()
    {
        const std::string cores = std::to_string(std::thread::hardware_concurrency());
        std::vector<std::string> args = {"stress-ng", "--cpu", cores,
                                         "--timeout", "120s",  "--quiet"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid, "stress-ng", nullptr, nullptr, argv.data(), environ) != 0) pid = 0;
    }
    ~CpuStress()
    {
        if (pid <= 0) return;
        kill(pid, SIGINT); // stress-ng stops its workers on an interrupt
        waitpid(pid, nullptr, 0);
    }
    bool running() const { return pid > 0; }

private:
    pid_t pid = 0;
};

// A minute of audio through the shared output's callback, called at the device's pace (one
// 512-frame period, 11.6 ms, after the other, against absolute deadlines), 32 time-stretched
// (tempo 1.25) full chains playing: fades, time-pitch, delay, ten EQ bands, panner, distortion
// and reverb on every clip. The calling thread is scheduled as the device's callback thread is;
// the engine reads ahead on its own feeder thread meanwhile, as it does when playing. Each
// callback's cost is set against the period; a block is late when it is done after its period
// has ended. The cores are the process's CPU time over the wall time.
void pacedMinute(benchmark::State& state)
{
    audio::OutputBus bus;
    auto device = std::make_shared<audio::TestDevice>();
    bus.useDevice(device);
    VxAudioGraphCtrl ctrl{bus.makeOutput()};
    auto tracks = fullChainTracks(1.25);
    if (!ctrl.mixPlay(nullptr, tracks, false, false, 0)) {
        state.SkipWithError("mixPlay failed");
        return;
    }
    const bool realtime = audio::requestRealtime(gettid(), audio::RealtimeThread::soundOutput);
    const int64_t callbacks = int64_t(kCallbackSeconds * kRate / kBuffer);
    const double period = kBuffer / kRate;
    std::vector<float> buf(kBuffer * 2);
    std::vector<double> costs;
    costs.reserve(size_t(callbacks));
    const uint64_t underruns = audio::streamUnderruns();
    double host = 0, peak = 0, energy = 0;
    int64_t late = 0;
    int fifoThreads = 0;
    const auto step = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(period));
    const double cpu0 = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int64_t i = 0; i < callbacks; ++i) {
            std::this_thread::sleep_until(start + i * step); // the device asks once a period
            const auto t0 = std::chrono::steady_clock::now();
            bus.render(buf.data(), kBuffer, host);
            const auto t1 = std::chrono::steady_clock::now();
            costs.push_back(std::chrono::duration<double>(t1 - t0).count());
            late += t1 > start + (i + 1) * step;
            host += period;
            for (float v : buf) {
                peak = std::max(peak, double(std::abs(v)));
                energy += double(v) * v;
            }
            if (i == callbacks / 2) fifoThreads = realtimeThreads();
        }
    }
    std::vector<double> sorted = costs;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double c : costs)
        sum += c;
    const auto pct = [&](double c) { return 100.0 * c / period; };
    state.counters["mean_pct"] = pct(sum / double(costs.size()));
    state.counters["p99_pct"] = pct(sorted[sorted.size() * 99 / 100]);
    state.counters["max_pct"] = pct(sorted.back());
    // When the dearest callback came, in seconds of audio.
    state.counters["max_at_s"] =
        double(std::max_element(costs.begin(), costs.end()) - costs.begin()) * period;
    state.counters["late"] = double(late);
    state.counters["late_pct"] = 100.0 * double(late) / double(costs.size());
    state.counters["cores"] =
        (processCpuSeconds() - cpu0) /
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["underruns"] = double(audio::streamUnderruns() - underruns);
    state.counters["peak_dBFS"] = dbfs(peak);
    state.counters["rms_dBFS"] = dbfs(std::sqrt(energy / double(costs.size() * buf.size())));
    state.counters["workers"] = ctrl.audioEngine().renderWorkers();
    // Whether the calling thread got realtime scheduling, and how many threads run with it.
    state.counters["rt_output"] = realtime;
    state.counters["fifo_threads"] = fifoThreads;
    ctrl.stop();
    const sched_param normal{};
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
}

void BM_CallbackOneMinute32StretchedChainsPaced(benchmark::State& state)
{
    pacedMinute(state);
}
BENCHMARK(BM_CallbackOneMinute32StretchedChainsPaced)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// The same beside `stress-ng --cpu <cores>`: every core busy with normal-priority work.
void BM_CallbackOneMinute32StretchedChainsPacedBesideCpuStress(benchmark::State& state)
{
    CpuStress stress;
    if (!stress.running()) {
        state.SkipWithError("stress-ng could not be started");
        return;
    }
    pacedMinute(state);
}
BENCHMARK(BM_CallbackOneMinute32StretchedChainsPacedBesideCpuStress)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// Wall time from the mixPlay call to the first sample leaving a real-time device: the call
// itself plus the device time until the first non-silent frame.
template <typename Play>
void firstSample(benchmark::State& state, audio::TestDevice& device, Play play)
{
    std::vector<VxFileModelList> tracks;
    for (const auto& path : mp3Clips(30)) {
        tracks.push_back({wholeClip(path, 30)});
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
