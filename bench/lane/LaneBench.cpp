// The editor's timeline at its busiest: 8 lanes of 100 clips (waveform, name, fades) in a
// 10,000-point horizontal scroll view on a 375 x 812 window at 2x.
#include "EditAudio/VxAudioTrack.h"

#include "foundation/RunLoop.h"
#include "support/TempHome.h"
#include "support/audio/SoundFiles.h"
#include "ui/Window.h"
#include "ui/scroll/ScrollView.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

// One scene for both benchmarks: the constructor writes the sound, fills the lanes, waits for the
// waveforms and draws once, so that none of this falls into a timed pass.
struct Timeline
{
    TempHome home;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 812));
    std::shared_ptr<ui::ScrollView> canvas =
        std::make_shared<ui::ScrollView>(ui::Rect(0, 120, 375, 720));
    std::vector<std::shared_ptr<VxAudioTrack>> lanes;

    Timeline()
    {
        // Four seconds of mono sound at 22,050 Hz, 88,200 samples, which is exactly the span from
        // startTime to endTime that each clip shows.
        std::vector<float> song(size_t(22050) * 4);
        for (size_t i = 0; i < song.size(); ++i)
            song[i] = float(std::sin(double(i) * 0.07) * std::fabs(std::sin(double(i) / 5000)));
        const std::string path = (home.path / "clip.wav").string();
        audiotest::writeSoundFile(path, song, 22050, 1);

        window->setScale(2);
        canvas->setContentSize({10000, 720});
        window->addSubview(canvas);
        size_t parts = 0;
        for (int l = 0; l < 8; ++l) {
            // Eight lanes of 90 points add up to the 720 points of the content height, so the
            // canvas scrolls only sideways.
            auto lane = ui::make<VxAudioTrack>(ui::Rect(0, l * 90, 10000, 90));
            lane->oneSecondWidth = 20;
            canvas->addSubview(lane);
            lanes.push_back(lane);
            for (int i = 0; i < 100; ++i) {
                auto clip = VxFileModel::make();
                clip->title = "Clip " + std::to_string(i);
                clip->filePath = path;
                // Clips start every 5 seconds and last 4. At 20 points a second that makes them 80
                // points wide with gaps of 20, and the last one ends at 499 seconds, or 9,980
                // points, just inside the lane.
                clip->posOnTrack = clip->initPosOnTrack = i * 5.0;
                clip->startTime = clip->initStartTime = 0;
                clip->endTime = clip->initEndTime = 4;
                // Clips 0, 3, 6 and so on fade in over one second, and clips 0, 4, 8 and so on
                // fade out over half a second. Clip 12 has both, clip 1 neither.
                clip->fadeInEffectItem->duration = i % 3 ? 0 : 1;
                clip->fadeOutEffectItem->duration = i % 4 ? 0 : 0.5;
                if (lane->addPart(clip)) ++parts;
            }
        }
        // The waveforms arrive from worker threads.
        auto loaded = [&] {
            for (auto& lane : lanes)
                for (auto& part : lane->audioParts)
                    if (!part->waveView()->hasPeakSource()) return false;
            return true;
        };
        // The main loop has to be pumped while waiting, so that work handed to it can run. The
        // constructor goes on only when every part has its peaks; otherwise early passes would
        // draw clips without waveforms.
        while (!loaded()) {
            fnd::RunLoop::main().pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Focus goes to the second clip of the top lane, so the frames also include a focused
        // clip.
        lanes[0]->showFocus(lanes[0]->audioParts[1]);
        frame();
    }
    void frame()
    {
        cairo_surface_t* s = window->render();
        benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
        cairo_surface_destroy(s);
    }
};

Timeline& timeline()
{
    // The benchmark library may call a function several times to settle its pass count. The static
    // keeps those calls, and the other benchmark, from building 800 clips again. Changes such as
    // the scroll offset carry over between them.
    static Timeline t;
    return t;
}

// Every lane and clip laid out again from the model (as after a zoom), then drawn.
void layoutAndDraw(benchmark::State& state)
{
    Timeline& t = timeline();
    for (auto _ : state) {
        for (auto& lane : t.lanes) {
            lane->relayoutTrack();
            for (auto& part : lane->audioParts) {
                part->relayoutViews();
                part->updateFadeViews();
            }
        }
        // The new geometry is settled before drawing, and the window is marked by hand so that the
        // redraw does not depend on the relayout having asked for one.
        t.window->layoutIfNeeded();
        t.window->markNeedsRender();
        t.frame();
    }
}
BENCHMARK(layoutAndDraw)->Unit(benchmark::kMillisecond);

// One did-scroll frame: the offset moves and the window draws again.
void scrollFrame(benchmark::State& state)
{
    Timeline& t = timeline();
    double x = 0;
    for (auto _ : state) {
        // The offset stays below 9,625, where the right edge of the view meets the end of the
        // content. After 9,622 comes 9,639, which wraps to 14 and not to 0, so the next sweep
        // stops at other offsets than the last.
        x = std::fmod(x + 17, 10000 - 375);
        t.canvas->setContentOffset({x, 0});
        t.frame();
    }
}
BENCHMARK(scrollFrame)->Unit(benchmark::kMillisecond);

} // namespace
