// Whole-process mixdown of 8 stereo 16-bit tracks of 3 minutes into a float WAV: our render
// program against `sox -m` and `ffmpeg amix` on the same files, and against the memory-speed
// floor (mix-floor), alternating the programs; medians of several runs, the ratios printed,
// and every output checked to hold the same samples. Every time is a whole process, start-up
// included; the start-ups alone (each program printing its version) follow, beside a program
// that does nothing, and the mix is held to the floor without them. Then the full chain and
// time-pitch rows.
#include "audio/SampleSource.h"
#include "media/CommandRunner.h"
#include "support/TimedProgram.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kTracks = 8;
constexpr double kSeconds = 180;
constexpr int kRuns = 5;
constexpr int kStartRuns = 21;
// How far from the memory-speed floor the plain mix may be, by wall time and by CPU time.
constexpr double kFloorTarget = 1.5;

// All samples of a float file, interleaved.
std::vector<float> samplesOf(const std::string& path)
{
    auto src = audio::openFileSource(path);
    if (!src) return {};
    std::vector<float> out(size_t(src.value()->frames() * src.value()->format().channels));
    const int64_t got = src.value()->read(out.data(), src.value()->frames());
    out.resize(size_t(got * src.value()->format().channels));
    return out;
}

// The largest difference between two outputs, or infinity when their lengths differ.
double largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size() || a.empty()) return INFINITY;
    double worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, double(std::abs(a[i] - b[i])));
    return worst;
}

} // namespace

int main()
{
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    const std::string render = (here / "tembrix-render").string();
    const ScratchFolder scratch("mix");
    const fs::path dir = scratch.dir;
    std::error_code ec;

    // One home per project kind; the tracks are made once and linked into the others.
    const std::vector<std::string> kinds = {"plain", "full", "pitch", "tempo"};
    for (const std::string& kind : kinds) {
        const fs::path home = dir / kind;
        fs::create_directories(home / "Documents", ec);
        if (kind != "plain")
            for (int t = 0; t < kTracks; ++t) {
                const std::string name = "track" + std::to_string(t) + ".wav";
                fs::create_hard_link(dir / "plain" / "Documents" / name, home / "Documents" / name,
                                     ec);
            }
        if (!media::runProgram(render, {"--make", home.string(), kind}, {}).succeeded()) {
            std::fprintf(stderr, "could not make the %s project\n", kind.c_str());
            return 1;
        }
    }
    std::vector<std::string> inputs;
    for (int t = 0; t < kTracks; ++t)
        inputs.push_back(
            (dir / "plain" / "Documents" / ("track" + std::to_string(t) + ".wav")).string());

    auto ours = [&](const std::string& kind, const std::string& name) {
        TimedProgram p{name,
                       render,
                       {(dir / kind).string(), (dir / (kind + ".wav")).string()},
                       (dir / (kind + ".wav")).string(),
                       {}};
        return p;
    };
    TimedProgram engine = ours("plain", "tembrix plain mix");
    TimedProgram sox{"sox -m (each -v 1)", "sox", {"-m"}, (dir / "sox.wav").string(), {}};
    for (const auto& in : inputs)
        sox.args.insert(sox.args.end(), {"-v", "1", in});
    sox.args.insert(sox.args.end(), {"-e", "floating-point", "-b", "32", sox.output});
    TimedProgram ffmpeg{"ffmpeg amix normalize=0",
                        "ffmpeg",
                        {"-nostdin", "-loglevel", "error", "-y"},
                        (dir / "ffmpeg.wav").string(),
                        {}};
    for (const auto& in : inputs)
        ffmpeg.args.insert(ffmpeg.args.end(), {"-i", in});
    ffmpeg.args.insert(ffmpeg.args.end(),
                       {"-filter_complex",
                        "amix=inputs=" + std::to_string(kTracks) + ":normalize=0", "-c:a",
                        "pcm_f32le", ffmpeg.output});
    TimedProgram floor{"memory-speed floor",
                       (here / "mix-floor").string(),
                       {(dir / "floor.wav").string()},
                       (dir / "floor.wav").string(),
                       {}};
    floor.args.insert(floor.args.end(), inputs.begin(), inputs.end());

    std::printf("plain mix, %d stereo tracks x %.0f s, median of %d alternated runs:\n", kTracks,
                kSeconds, kRuns);
    if (!runAlternately({&engine, &sox, &ffmpeg, &floor}, kRuns)) return 1;
    for (const TimedProgram* p : {&engine, &sox, &ffmpeg, &floor})
        printTimedRow(*p, kSeconds);
    for (const TimedProgram* p : {&sox, &ffmpeg, &floor})
        printTimedRatio(engine, *p);
    const std::vector<float> reference = samplesOf(engine.output);
    bool same = true;
    for (const TimedProgram* p : {&sox, &ffmpeg, &floor}) {
        const double d = largestDifference(reference, samplesOf(p->output));
        std::printf("  largest difference to %s: %g\n", p->name.c_str(), d);
        same &= d <= 1e-6;
    }
    std::printf("  outputs %s\n", same ? "hold the same samples" : "DIFFER");

    TimedProgram renderStart{"tembrix-render --version", render, {"--version"}, {}, {}};
    TimedProgram soxStart{"sox --version", "sox", {"--version"}, {}, {}};
    TimedProgram ffmpegStart{"ffmpeg -version", "ffmpeg", {"-version"}, {}, {}};
    TimedProgram empty{"empty program", (here / "empty-program").string(), {}, {}, {}};
    std::printf("\nstart-up alone, in the times above, median of %d alternated runs:\n",
                kStartRuns);
    if (!runAlternately({&renderStart, &soxStart, &ffmpegStart, &empty}, kStartRuns)) return 1;
    for (const TimedProgram* p : {&renderStart, &soxStart, &ffmpegStart, &empty})
        std::printf("  %-32s wall %7.1f ms   cpu %7.1f ms\n", p->name.c_str(), p->median() * 1e3,
                    p->cpuMedian() * 1e3);
    // The mix itself: each program's time less its start-up.
    const double mixWall = engine.median() - renderStart.median(),
                 mixCpu = engine.cpuMedian() - renderStart.cpuMedian(),
                 floorWall = floor.median() - empty.median(),
                 floorCpu = floor.cpuMedian() - empty.cpuMedian();
    std::printf("  tembrix plain mix less its start-up: wall %.3f s, cpu %.3f s; the floor's: "
                "wall %.3f s, cpu %.3f s\n",
                mixWall, mixCpu, floorWall, floorCpu);
    const bool nearFloor = mixWall <= kFloorTarget * floorWall && mixCpu <= kFloorTarget * floorCpu;
    std::printf("  within %.1fx of the floor by wall and cpu time: %s\n", kFloorTarget,
                nearFloor ? "yes" : "NO");

    std::printf("\nengine rows, median of %d runs:\n", kRuns);
    TimedProgram full = ours("full", "full chain (no time-pitch)");
    TimedProgram pitch = ours("pitch", "time-pitch, pitch +200 cents");
    TimedProgram tempo = ours("tempo", "time-pitch, tempo 1.25");
    if (!runAlternately({&full, &pitch, &tempo}, kRuns)) return 1;
    for (const TimedProgram* p : {&full, &pitch, &tempo})
        printTimedRow(*p, kSeconds);
    printTimedRatio(full, engine);
    return same ? 0 : 1;
}
