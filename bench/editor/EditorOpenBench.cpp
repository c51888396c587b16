// Opening a saved project in the editor's canvas: 8 lanes, 100 clips, three of them one-hour
// files, on a 375 x 812 window at 2x. The first frame is drawn before any waveform is read;
// the peaks arrive from worker threads while the main thread keeps turning.
#include "EditAudio/VxAudioEditView.h"

#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "support/TempHome.h"
#include "ui/Window.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

std::filesystem::path soundsDir()
{
    return std::filesystem::temp_directory_path() / "tembrix-bench-editor";
}

// A sine of the given length; made once and kept between runs.
std::string sound(const std::string& name, int seconds)
{
    const auto path = soundsDir() / name;
    if (!std::filesystem::exists(path)) {
        std::filesystem::create_directories(soundsDir());
        const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                                    "\"sine=frequency=330:sample_rate=8000:duration=" +
                                    std::to_string(seconds) + "\" -ac 1 \"" + path.string() + "\"";
        if (std::system(command.c_str()) != 0) return {};
    }
    return path.string();
}

VxProjectModelPtr project()
{
    const std::string shortClip = sound("short.wav", 20);
    const std::string hour = sound("hour.wav", 3600);
    auto p = VxProjectModel::make();
    p->trackDataArray.resize(8);
    for (int i = 0; i < 100; ++i) {
        const bool longOne = i % 34 == 0; // 3 of the 100
        auto c = VxFileModel::make("Clip " + std::to_string(i), longOne ? hour : shortClip, {}, {},
                                   {}, {}, false, false);
        const double length = longOne ? 3600 : 20;
        c->endTime = c->initEndTime = length;
        c->totalTime = length;
        auto& row = p->trackDataArray[size_t(i % 8)];
        c->posOnTrack = c->initPosOnTrack = double(row.size()) * 25;
        row.push_back(c);
    }
    return p;
}

struct Opened
{
    TempHome home; // a fresh waveform cache for every opening
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 812));
    std::shared_ptr<VxAudioEditView> canvas;

    Opened()
    {
        window->setScale(2);
        canvas =
            ui::make<VxAudioEditView>(ui::Rect(0, 65, 375, 682), std::weak_ptr<MixAudioDelegate>());
        window->addSubview(canvas);
    }
    void open(const VxProjectModelPtr& p)
    {
        canvas->loadProject(p);
        window->layoutIfNeeded();
        cairo_surface_t* s = window->render();
        benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
        cairo_surface_destroy(s);
    }
    bool waveformsLoaded() const
    {
        for (auto& lane : canvas->audioTrackArray)
            for (auto& part : lane->audioParts)
                if (!part->waveView()->hasPeakSource()) return false;
        return true;
    }
};

// loadProject and the first drawn frame.
void openToFirstFrame(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto p = project();
        auto opened = std::make_unique<Opened>();
        state.ResumeTiming();
        opened->open(p);
        state.PauseTiming();
        opened.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(openToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// From the opening until every clip shows its waveform, with the longest main-thread turn.
void waveformsReady(benchmark::State& state)
{
    double longestTurn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto p = project();
        auto opened = std::make_unique<Opened>();
        state.ResumeTiming();
        opened->open(p);
        while (!opened->waveformsLoaded()) {
            const double t0 = fnd::now();
            fnd::RunLoop::main().pump();
            longestTurn = std::max(longestTurn, fnd::now() - t0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state.PauseTiming();
        opened.reset();
        state.ResumeTiming();
    }
    state.counters["longest_main_turn_ms"] = longestTurn * 1000;
}
BENCHMARK(waveformsReady)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
