// Whole-process MP3 export of six stereo stems of 4 minutes: the stems mixer's road (render,
// AAC, then MP3) against ffmpeg mixing and encoding the same stems to MP3 at 192 kb/s,
// alternating the programs; medians of several runs and their ratio.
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

constexpr int kStems = 6;
constexpr double kSeconds = 240;
constexpr int kRuns = 3;

} // namespace

int main()
{
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    const ScratchFolder scratch("stems");
    const fs::path dir = scratch.dir;
    std::error_code ec;
    // The export program gets this folder as its HOME and writes Documents/bench.mp3 under it; its
    // main doesn't create Documents, so that is done here.
    fs::create_directories(dir / "Documents", ec);
    std::vector<std::string> stems;
    for (int i = 0; i < kStems; ++i) {
        const std::string path = (dir / ("stem" + std::to_string(i) + ".wav")).string();
        // Each stem has a pitch of its own, 220, 330 and so on up to 770 Hz, and -ac 2 below turns
        // the mono tone into stereo.
        const std::string tone = "sine=frequency=" + std::to_string(220 + 110 * i) +
                                 ":sample_rate=44100:duration=" + std::to_string(int(kSeconds));
        if (!media::runProgram("ffmpeg",
                               {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", tone,
                                "-ac", "2", path},
                               {})
                 .succeeded()) {
            std::fprintf(stderr, "could not make the stems\n");
            return 1;
        }
        stems.push_back(path);
    }
    // The arguments follow the program's usage, HOME first and then the stems, which are appended
    // below. The output path must match where that program puts its file.
    TimedProgram ours{"tembrix stems export mp3",
                      (here / "tembrix-stems-export").string(),
                      {dir.string()},
                      (dir / "Documents" / "bench.mp3").string(),
                      {}};
    ours.args.insert(ours.args.end(), stems.begin(), stems.end());
    TimedProgram ffmpeg{"ffmpeg amix + libmp3lame",
                        "ffmpeg",
                        {"-nostdin", "-loglevel", "error", "-y"},
                        (dir / "ffmpeg.mp3").string(),
                        {}};
    // ffmpeg takes its options by position: every stem needs its own -i, and all inputs must stand
    // before the filter, the codec options and the output name, which comes last.
    for (const auto& in : stems)
        ffmpeg.args.insert(ffmpeg.args.end(), {"-i", in});
    // normalize=0 makes amix add the stems at full level instead of scaling each one down by the
    // number of inputs. Its input count must equal the number of -i options above.
    ffmpeg.args.insert(ffmpeg.args.end(),
                       {"-filter_complex", "amix=inputs=" + std::to_string(kStems) + ":normalize=0",
                        "-c:a", "libmp3lame", "-b:a", "192k", ffmpeg.output});

    std::printf("MP3 export of %d stereo stems x %.0f s, median of %d alternated runs:\n", kStems,
                kSeconds, kRuns);
    // A failed run ends the program with 1 before any median or ratio is printed.
    if (!runAlternately({&ours, &ffmpeg}, kRuns)) return 1;
    for (const TimedProgram* p : {&ours, &ffmpeg})
        printTimedRow(*p, kSeconds);
    printTimedRatio(ours, ffmpeg);
    return 0;
}
