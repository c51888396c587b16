// The save page on a 60-minute take (AAC, 12,000 Hz, 2 channels, as the recorder writes it):
// saving it as WAV and as AIFF against the ffmpeg program making the same files in the same
// run, both timed as whole processes ("ratio" = ours / ffmpeg; below 1 is faster); and the time
// from opening the page until it shows the take's waveform, with the longest main-thread turn
// after the opening turn, which builds, measures the take and draws the first frame.
#include "Engine/VxEditAudioTool.h"
#include "Recording/VxRecordingSaveController.h"

#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "support/TempHome.h"
#include "ui/Window.h"
#include "ui/controllers/NavigationController.h"

#include <benchmark/benchmark.h>

#include <cairo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;

fs::path workDir()
{
    return fs::temp_directory_path() / "tembrix-bench-recording";
}

// The take; made once and kept between runs.
std::string hourTake()
{
    const auto path = workDir() / "hour-take.aac";
    if (!fs::exists(path)) {
        fs::create_directories(workDir());
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
            "\"sine=frequency=440:sample_rate=12000:duration=3600\" -ac 2 -c:a aac -f adts \"" +
            path.string() + "\"";
        if (std::system(command.c_str()) != 0) return {};
    }
    return path.string();
}

double secondsOf(const std::function<bool()>& work, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Our conversion in a process of its own, as the ffmpeg program runs in one.
bool oursInAProcess(const std::string& take, const std::string& out, const std::string& format)
{
    const pid_t child = fork();
    if (child == 0) _exit(VxEditAudioTool::convertAudioFromFile(take, out, format) ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void saveAs(benchmark::State& state, const std::string& format, const std::string& codec)
{
    const std::string take = hourTake();
    const std::string ours = (workDir() / ("ours." + format)).string();
    const std::string theirs = (workDir() / ("theirs." + format)).string();
    double oursTotal = 0, theirsTotal = 0;
    for (auto _ : state) {
        bool ok = false;
        // Alternated: ours, then theirs, in every iteration.
        oursTotal += secondsOf([&] { return oursInAProcess(take, ours, format); }, ok);
        if (!ok) {
            state.SkipWithError("our conversion failed");
            break;
        }
        state.PauseTiming();
        const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -i \"" + take +
                                    "\" -ar 44100 -ac 2 -c:a " + codec + " \"" + theirs + "\"";
        theirsTotal += secondsOf([&] { return std::system(command.c_str()) == 0; }, ok);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
    }
    state.counters["ffmpeg_s"] = theirsTotal / double(state.iterations());
    state.counters["ratio"] = theirsTotal > 0 ? oursTotal / theirsTotal : 0;
    state.counters["file_MB"] = double(fs::file_size(ours)) / (1024 * 1024);
}

void saveHourTakeAsWav(benchmark::State& state)
{
    saveAs(state, "wav", "pcm_s16le");
}
BENCHMARK(saveHourTakeAsWav)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

void saveHourTakeAsAiff(benchmark::State& state)
{
    saveAs(state, "aiff", "pcm_s16be");
}
BENCHMARK(saveHourTakeAsAiff)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

// From pushing the save page until its waveform shows the take.
void savePageWaveformOfHourTake(benchmark::State& state)
{
    const std::string take = hourTake();
    double longestTurn = 0, firstTurn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto home = std::make_unique<TempHome>(); // a fresh waveform cache every time
        auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 812));
        auto page = std::make_shared<VxRecordingSaveController>();
        page->fileModel = VxFileModel::make();
        page->fileModel->filePath = take;
        state.ResumeTiming();
        double t0 = fnd::now();
        ui::setRootViewController(*window, std::make_shared<ui::NavigationController>(page));
        window->layoutIfNeeded();
        cairo_surface_destroy(window->render());
        firstTurn = std::max(firstTurn, fnd::now() - t0);
        while (page->waveView()->peaks().empty()) {
            t0 = fnd::now();
            fnd::RunLoop::main().pump();
            longestTurn = std::max(longestTurn, fnd::now() - t0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        t0 = fnd::now();
        cairo_surface_destroy(window->render());
        longestTurn = std::max(longestTurn, fnd::now() - t0);
        state.PauseTiming();
        ui::setRootViewController(*window, nullptr);
        fnd::RunLoop::main().pump();
        state.ResumeTiming();
    }
    state.counters["longest_main_turn_ms"] = longestTurn * 1000;
    state.counters["opening_turn_ms"] = firstTurn * 1000;
}
BENCHMARK(savePageWaveformOfHourTake)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
