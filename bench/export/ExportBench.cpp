// Whole-process export of 8 stereo tracks of 3 minutes to MP3 and to M4A: our export program
// (render, then conversion, as the editor exports) against ffmpeg mixing and encoding the same
// sources into the same output (LAME MP3; the render's ALAC M4A), alternating the programs;
// medians of several runs and their ratios.
#include "media/CommandRunner.h"
#include "support/TimedProgram.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kTracks = 8;
constexpr double kSeconds = 180;
constexpr int kRuns = 3;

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
    for (int t = 0; t < kTracks; ++t)
        inputs.push_back((dir / "Documents" / ("track" + std::to_string(t) + ".wav")).string());

    std::printf("export of %d stereo tracks x %.0f s, median of %d alternated runs:\n", kTracks,
                kSeconds, kRuns);
    for (const std::string format : {"mp3", "m4a"}) {
        TimedProgram ours{"tembrix export " + format,
                          (here / "tembrix-export").string(),
                          {dir.string(), format},
                          (dir / "Documents" / ("bench." + format)).string(),
                          {}};
        const std::string codec = format == "mp3" ? "libmp3lame" : "alac";
        TimedProgram ffmpeg{"ffmpeg amix + " + codec,
                            "ffmpeg",
                            {"-nostdin", "-loglevel", "error", "-y"},
                            (dir / ("ffmpeg." + format)).string(),
                            {}};
        for (const auto& in : inputs)
            ffmpeg.args.insert(ffmpeg.args.end(), {"-i", in});
        ffmpeg.args.insert(ffmpeg.args.end(),
                           {"-filter_complex",
                            "amix=inputs=" + std::to_string(kTracks) + ":normalize=0", "-c:a",
                            codec, ffmpeg.output});
        if (!runAlternately({&ours, &ffmpeg}, kRuns)) return 1;
        for (const TimedProgram* p : {&ours, &ffmpeg})
            std::printf("  %-30s %7.3f s  %8.1fx realtime\n", p->name.c_str(), p->median(),
                        kSeconds / p->median());
        std::printf("  tembrix takes %.2fx ffmpeg's time for %s\n", ours.median() / ffmpeg.median(),
                    format.c_str());
    }
    return 0;
}
