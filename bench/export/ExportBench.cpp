// Whole-process export of 8 stereo tracks of 3 minutes to the export dialog's formats (AAC, its
// default, MP3 and the lossless M4A): our export program (render, then conversion, as the
// editor exports) against ffmpeg mixing and encoding the same sources into the same format at
// the bit rate our file has, alternating the programs; medians of several runs, their wall
// and CPU ratios, and each output checked against the float mix: its length, where it starts
// and its signal-to-noise ratio.
#include "audio/SampleSource.h"
#include "media/CommandRunner.h"
#include "media/MediaProbe.h"
#include "support/TimedProgram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kTracks = 8;
constexpr double kSeconds = 180;
constexpr int kRate = 44100;
constexpr int kRuns = 3;
constexpr int kMaxOffset = 4096; // frames searched either way for where an output starts

// All samples of a file as interleaved stereo floats; empty when it cannot be read.
std::vector<float> samplesOf(const std::string& path)
{
    auto src = audio::openFileSource(path);
    if (!src || src.value()->format().channels != 2) return {};
    std::vector<float> out(size_t(src.value()->frames() + kRate) * 2);
    const int64_t got = src.value()->read(out.data(), int64_t(out.size() / 2));
    out.resize(size_t(std::max<int64_t>(got, 0)) * 2);
    return out;
}

// The frames by which `out` lags `ref` (negative: it starts early), the one that matches a
// second of the mix best.
int offsetOf(const std::vector<float>& ref, const std::vector<float>& out)
{
    const size_t from = size_t(30 * kRate) * 2, n = size_t(kRate) * 2;
    if (ref.size() < from + n || out.size() < from + n + 2 * kMaxOffset) return 0;
    int best = 0;
    double bestScore = -INFINITY;
    for (int lag = -kMaxOffset; lag <= kMaxOffset; ++lag) {
        double score = 0;
        const float* o = out.data() + from + 2 * lag;
        for (size_t i = 0; i < n; ++i)
            score += double(ref[from + i]) * o[i];
        if (score > bestScore) bestScore = score, best = lag;
    }
    return best;
}

// Signal-to-noise ratio in dB of `out`, moved back by `lag` frames, against the mix.
double snrOf(const std::vector<float>& ref, const std::vector<float>& out, int lag)
{
    double signal = 0, noise = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
        const int64_t j = int64_t(i) + 2 * int64_t(lag);
        const double o = j >= 0 && j < int64_t(out.size()) ? out[size_t(j)] : 0;
        signal += double(ref[i]) * ref[i];
        noise += (ref[i] - o) * (ref[i] - o);
    }
    return noise > 0 ? 10 * std::log10(signal / noise) : INFINITY;
}

// A line on what an output holds, set against the float mix.
void check(const TimedProgram& p, const std::vector<float>& mix)
{
    const std::vector<float> out = samplesOf(p.output);
    if (out.empty()) {
        std::printf("  %-32s UNREADABLE\n", p.name.c_str());
        return;
    }
    const int lag = offsetOf(mix, out);
    std::printf("  %-32s %+6lld frames long, starts %+5d frames late, SNR %5.1f dB (%5.1f dB "
                "moved back)\n",
                p.name.c_str(), (long long)(out.size() / 2) - (long long)(mix.size() / 2), lag,
                snrOf(mix, out, 0), snrOf(mix, out, lag));
}

// The bit rate of a compressed file in kb/s, from its size and length.
int kilobitsOf(const std::string& path)
{
    auto info = media::probe(path);
    if (!info || info->duration <= 0) return 0;
    return int(std::lround(double(info->size) * 8 / info->duration / 1000));
}

} // namespace

int main()
{
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    const ScratchFolder scratch("export");
    const fs::path dir = scratch.dir;
    std::error_code ec;
    fs::create_directories(dir / "Documents", ec);
    if (!media::runProgram((here / "tembrix-render").string(), {"--make", dir.string(), "plain"},
                           {})
             .succeeded()) {
        std::fprintf(stderr, "could not make the project\n");
        return 1;
    }
    std::vector<std::string> inputs;
    std::vector<float> mix;
    for (int t = 0; t < kTracks; ++t) {
        inputs.push_back((dir / "Documents" / ("track" + std::to_string(t) + ".wav")).string());
        const std::vector<float> track = samplesOf(inputs.back());
        mix.resize(std::max(mix.size(), track.size()), 0.0f);
        for (size_t i = 0; i < track.size(); ++i)
            mix[i] += track[i];
    }

    std::printf("export of %d stereo tracks x %.0f s, median of %d alternated runs:\n", kTracks,
                kSeconds, kRuns);
    struct Format
    {
        std::string name, codec, extension;
        bool lossy;
    };
    const Format formats[] = {
        {"aac", "aac", "aac", true},
        {"mp3", "libmp3lame", "mp3", true},
        {"m4a", "alac", "m4a", false},
    };
    for (const Format& f : formats) {
        TimedProgram ours{"tembrix export " + f.name,
                          (here / "tembrix-export").string(),
                          {dir.string(), f.name},
                          (dir / "Documents" / ("bench." + f.extension)).string(),
                          {}};
        // A first run, not counted, tells the bit rate ffmpeg is to use.
        if (!ours.run()) return 1;
        ours.seconds.clear();
        ours.cpuSeconds.clear();
        const int kbps = f.lossy ? kilobitsOf(ours.output) : 0;
        TimedProgram ffmpeg{"ffmpeg amix + " + f.codec,
                            "ffmpeg",
                            {"-nostdin", "-loglevel", "error", "-y"},
                            (dir / ("ffmpeg." + f.extension)).string(),
                            {}};
        for (const auto& in : inputs)
            ffmpeg.args.insert(ffmpeg.args.end(), {"-i", in});
        ffmpeg.args.insert(ffmpeg.args.end(),
                           {"-filter_complex",
                            "amix=inputs=" + std::to_string(kTracks) + ":normalize=0", "-c:a",
                            f.codec});
        if (f.lossy) ffmpeg.args.insert(ffmpeg.args.end(), {"-b:a", std::to_string(kbps) + "k"});
        ffmpeg.args.push_back(ffmpeg.output);
        if (!runAlternately({&ours, &ffmpeg}, kRuns)) return 1;
        if (f.lossy)
            std::printf(" %s at %d kb/s (ours) and %d kb/s (ffmpeg):\n", f.name.c_str(), kbps,
                        kilobitsOf(ffmpeg.output));
        else
            std::printf(" %s, lossless:\n", f.name.c_str());
        for (const TimedProgram* p : {&ours, &ffmpeg})
            printTimedRow(*p, kSeconds);
        printTimedRatio(ours, ffmpeg);
        for (const TimedProgram* p : {&ours, &ffmpeg})
            check(*p, mix);
    }
    return 0;
}
