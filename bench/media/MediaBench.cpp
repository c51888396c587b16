// Conversions and precise durations, each against the ffmpeg program doing the same
// work in the same run ("ratio" = ours / ffmpeg; below 1 is faster).

#include "media/AudioConverter.h"
#include "media/CommandRunner.h"
#include "media/MediaProbe.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path& workFolder()
{
    static const fs::path dir = [] {
        // The random number keeps two runs at the same time out of each other's folder.
        fs::path d = fs::temp_directory_path() /
                     ("tembrix-bench-media-" + std::to_string(std::random_device{}()));
        fs::create_directories(d);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(workFolder(), ec);
        });
        return d;
    }();
    return dir;
}

// A fixture made once per run: a tone of `seconds` with the given output options.
std::string fixture(const std::string& name, int seconds, std::vector<std::string> codec)
{
    // The name alone is the key: a second call with the same name returns the first file, whatever
    // length or codec it asks for. Both conversion benchmarks rely on this to share one source, so
    // different content needs a different name.
    static std::map<std::string, std::string> made;
    if (auto it = made.find(name); it != made.end()) return it->second;
    const std::string path = (workFolder() / name).string();
    std::vector<std::string> args = {"-y",
                                     "-v",
                                     "error",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=frequency=440:sample_rate=44100:duration=" +
                                         std::to_string(seconds),
                                     "-ac",
                                     "2"};
    // ffmpeg applies options to the next file on its line, so these must stand after the input and
    // before the output path. With an empty list the file extension decides the encoding.
    args.insert(args.end(), codec.begin(), codec.end());
    args.push_back(path);
    media::runFfmpeg(args);
    return made[name] = path;
}

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The whole run of the program counts, its start-up included, while our converter runs inside this
// process.
double ffmpegSeconds(const std::vector<std::string>& args)
{
    return secondsOf([&] { media::runFfmpeg(args); });
}

// Converts the three-minute source with our code and then with ffmpeg in every pass, so that a
// change in machine load touches both. The ratio means something only if ffmpegCodec asks for the
// same kind of output as format. Our result stays in the work folder as "ours." plus ext, where
// the caller can look at it.
void convert(benchmark::State& state, media::AudioFileFormat format, const char* ext,
             std::vector<std::string> ffmpegCodec)
{
    const std::string source = fixture("convert-source.wav", 180, {});
    const std::string ours = (workFolder() / (std::string("ours.") + ext)).string();
    const std::string theirs = (workFolder() / (std::string("theirs.") + ext)).string();
    double oursTotal = 0, theirsTotal = 0;
    for (auto _ : state) {
        // Declared outside the timed lambda so that the result can be checked once the clock has
        // stopped.
        fnd::Status converted = fnd::Status::success();
        oursTotal += secondsOf([&] {
            converted = media::convertAudioFile(source, ours, format, {44100, 2});
        });
        if (!converted) {
            state.SkipWithError(converted.message().c_str());
            break;
        }
        // The time the benchmark reports is ours alone; ffmpeg's run is kept out of it and summed
        // separately.
        state.PauseTiming();
        std::vector<std::string> args = {"-y", "-v", "error", "-i", source};
        args.insert(args.end(), ffmpegCodec.begin(), ffmpegCodec.end());
        args.push_back(theirs);
        theirsTotal += ffmpegSeconds(args);
        state.ResumeTiming();
    }
    state.counters["ffmpeg_s"] = theirsTotal / double(state.iterations());
    // Both sums cover the same passes, so the pass count cancels out: 1.5 s of ours against 3 s of
    // ffmpeg's gives 0.5.
    state.counters["ratio"] = oursTotal / theirsTotal;
}

// The app's MP3 export: the render is first converted to AAC by our converter, then the ffmpeg
// program makes the MP3 with the app's own line (-c:a mp3 -ar 44100 -ab 192k -ac 2). Against
// ffmpeg making the same MP3 from the source in one step.
void BM_ExportThreeMinutesToMp3AsTheAppDoes(benchmark::State& state)
{
    const std::string source = fixture("convert-source.wav", 180, {});
    // These names differ from the "ours." and "theirs." files of convert, since all the benchmarks
    // share one folder.
    const std::string aac = (workFolder() / "export.aac").string();
    const std::string ours = (workFolder() / "export.mp3").string();
    const std::string theirs = (workFolder() / "direct.mp3").string();
    double oursTotal = 0, theirsTotal = 0;
    for (auto _ : state) {
        fnd::Status converted = fnd::Status::success();
        bool encoded = false;
        // Both steps sit in one timed call, as the second reads the file the first has written and
        // the export costs their sum.
        oursTotal += secondsOf([&] {
            converted = media::convertAudioFile(
                source, aac, {media::AudioFileType::Adts, media::AudioEncoding::Aac}, {44100, 2});
            // If the conversion fails, ffmpeg is not started and encoded stays false, so one flag
            // covers both steps.
            encoded = converted && media::runFfmpeg({"-y", "-v", "error", "-i", aac, "-c:a", "mp3",
                                                     "-ar", "44100", "-ab", "192k", "-ac", "2",
                                                     ours})
                                       .succeeded();
        });
        if (!encoded) {
            // When converted holds, the failure came from the ffmpeg step; otherwise the
            // converter's own message tells more.
            state.SkipWithError(converted ? "ffmpeg could not encode the MP3"
                                          : converted.message().c_str());
            break;
        }
        state.PauseTiming();
        theirsTotal += ffmpegSeconds({"-y", "-v", "error", "-i", source, "-c:a", "mp3", "-ar",
                                      "44100", "-ab", "192k", "-ac", "2", theirs});
        state.ResumeTiming();
    }
    state.counters["ffmpeg_s"] = theirsTotal / double(state.iterations());
    state.counters["ratio"] = oursTotal / theirsTotal;
}
// The pass count is fixed because the library would choose it from the timed part alone, and each
// pass also spends untimed seconds in ffmpeg.
BENCHMARK(BM_ExportThreeMinutesToMp3AsTheAppDoes)->Unit(benchmark::kMillisecond)->Iterations(3);

// AAC at the bit rate the app exports with: the encoder's default, 128 kbit/s for stereo.
void BM_ConvertThreeMinutesToAac(benchmark::State& state)
{
    convert(state, {media::AudioFileType::Adts, media::AudioEncoding::Aac}, "aac",
            {"-c:a", "aac", "-b:a", "128k"});
    // Read after the loop, so this is the file of the last pass.
    const auto bytes = fs::file_size(workFolder() / "ours.aac");
    // The 180 is the length in seconds of the source made in convert and has to change with it. A
    // file of 2,880,000 bytes gives 128; the ADTS headers count too, so the figure lies a little
    // above that of the sound data.
    state.counters["our_kbit_s"] = double(bytes) * 8 / 180 / 1000;
}
BENCHMARK(BM_ConvertThreeMinutesToAac)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PreciseDurationOfTenMinuteVbrMp3(benchmark::State& state)
{
    // Quality mode lets the bit rate vary from frame to frame, so the length cannot be worked out
    // from the file size and the rate of one frame.
    const std::string song = fixture("ten.mp3", 600, {"-c:a", "libmp3lame", "-q:a", "4"});
    double theirs = 0;
    for (auto _ : state) {
        auto info = media::probe(song);
        benchmark::DoNotOptimize(info);
        state.PauseTiming();
        // ffprobe counting every frame is the precise equivalent.
        theirs += secondsOf([&] {
            media::runProgram(
                "ffprobe",
                {"-v", "error", "-count_frames", "-show_entries", "stream=nb_read_frames", song},
                "");
        });
        state.ResumeTiming();
    }
    // Given in seconds for each pass, while the benchmark's own time is in milliseconds: 0.5 here
    // compares with 500 there.
    state.counters["ffprobe_count_s"] = theirs / double(state.iterations());
}
BENCHMARK(BM_PreciseDurationOfTenMinuteVbrMp3)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
