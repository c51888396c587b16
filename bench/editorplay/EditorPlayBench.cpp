// The editor's canvas while it plays and when it zooms: 8 lanes, 100 clips, on a 375 x 812
// window at 2x. A playing frame moves the play line (scrolling a page when it leaves the
// view), sets the time labels and draws; a zoom step relayouts every lane and clip and draws.
// Both have to fit well inside a 60 Hz frame (16.7 ms).
#include "EditAudio/VxAudioEditView.h"

#include "Common/UtilityTools.h"
#include "foundation/RunLoop.h"
#include "support/TempHome.h"
#include "ui/Window.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <memory>

namespace {

VxProjectModelPtr project()
{
    auto p = VxProjectModel::make();
    p->trackDataArray.resize(8);
    for (int i = 0; i < 100; ++i) {
        // No file behind the clips: the waveforms stay empty, the views and their layout do not.
        auto c = VxFileModel::make("Clip " + std::to_string(i), "/nonexistent/clip.wav", {}, {}, {},
                                   {}, false, false);
        c->startTime = c->initStartTime = 0;
        c->endTime = c->initEndTime = 20;
        c->totalTime = 20;
        auto& row = p->trackDataArray[size_t(i % 8)];
        c->posOnTrack = c->initPosOnTrack = double(row.size()) * 25;
        row.push_back(c);
    }
    return p;
}

struct Canvas
{
    TempHome home;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 812));
    std::shared_ptr<VxAudioEditView> canvas;

    Canvas()
    {
        window->setScale(2);
        canvas =
            ui::make<VxAudioEditView>(ui::Rect(0, 65, 375, 682), std::weak_ptr<MixAudioDelegate>());
        window->addSubview(canvas);
        canvas->loadProject(project());
        frame();
    }
    void frame()
    {
        window->layoutIfNeeded();
        cairo_surface_t* s = window->render();
        benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
        cairo_surface_destroy(s);
    }
};

// One progress tick: the line 0.5 s on (a page scroll every ~30 ticks), the labels, a frame.
void playingFrame(benchmark::State& state)
{
    Canvas c;
    double position = 0;
    const double total = 300;
    for (auto _ : state) {
        position = position + 0.5 >= total ? 0 : position + 0.5;
        c.canvas->movePlayLine(position);
        c.canvas->timeLabel()->setText(UtilityTools::durationText(position) + "/" +
                                       UtilityTools::durationText(total));
        c.frame();
    }
}
BENCHMARK(playingFrame)->Unit(benchmark::kMillisecond);

// One zoom step (in or out, back and forth across the whole range) and the frame after it.
void zoomStep(benchmark::State& state)
{
    Canvas c;
    c.canvas->movePlayLine(40);
    bool in = true;
    for (auto _ : state) {
        const double step = c.canvas->rulerView()->time_step();
        if (step >= 10) in = false;
        if (step <= 0.5) in = true;
        in ? c.canvas->zoomIn() : c.canvas->zoomOut();
        fnd::RunLoop::main().pump();
        c.frame();
    }
}
BENCHMARK(zoomStep)->Unit(benchmark::kMillisecond);

} // namespace
