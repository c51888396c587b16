// One step of the volume knob while the project plays: 8 lanes, 100 clips. A step while the
// knob moves only sets the clip and its playing nodes; the drag's end records the command and
// autosaves the project once. Each step has to fit well inside a 60 Hz frame (16.7 ms).
#include "EditAudio/VxAudioEditController.h"
#include "EditAudio/VxAudioEditView.h"

#include "Engine/VxAudioGraphCtrl.h"

#include "audio/TestDevice.h"
#include "audio/nodes/FilePlayerNode.h"
#include "foundation/Paths.h"
#include "foundation/Timer.h"
#include "support/TempHome.h"
#include "support/model/ToneFixture.h"
#include "ui/Window.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

struct Playing
{
    TempHome home;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 812));
    std::shared_ptr<VxAudioEditController> screen = std::make_shared<VxAudioEditController>();
    std::shared_ptr<VxAudioEditView> canvas;

    Playing()
    {
        const auto tone = fnd::Paths::documents() / "tone.wav";
        std::filesystem::create_directories(tone.parent_path());
        makeTone(tone, 20);
        auto p = VxProjectModel::make();
        p->trackDataArray.resize(8);
        for (int i = 0; i < 100; ++i) {
            auto c = VxFileModel::make("Clip " + std::to_string(i), tone.string(), {}, {}, {}, {},
                                       false, false);
            c->startTime = c->initStartTime = 0;
            c->endTime = c->initEndTime = 20;
            c->totalTime = 20;
            c->index = i;
            auto& row = p->trackDataArray[size_t(i % 8)];
            c->posOnTrack = c->initPosOnTrack = double(row.size()) * 25;
            row.push_back(c);
        }
        canvas =
            ui::make<VxAudioEditView>(ui::Rect(0, 65, 375, 682), std::weak_ptr<MixAudioDelegate>());
        window->addSubview(canvas);
        canvas->parentProject = p;
        canvas->loadProject(p);
        canvas->parentController = screen;
        // The screen plays the project: its engine holds the canvas's clips.
        screen->audioGraphCtrl =
            std::make_shared<VxAudioGraphCtrl>(std::make_shared<audio::TestDevice>());
        screen->audioGraphCtrl->mixPlay(p, canvas->dataArray, false, false, 0);
        screen->timer = fnd::Timer::scheduled(3600, fnd::Repeats::No, [](fnd::Timer&) {});
        auto& lane = *canvas->audioTrackArray[3];
        lane.setSelected(true);
        lane.audioParts.front()->isFocus = true;
    }
    ~Playing()
    {
        screen->timer->invalidate();
        screen->audioGraphCtrl->stop();
    }
};

// A knob step while dragging: the clip and its playing nodes.
void volumeKnobStep(benchmark::State& state)
{
    Playing p;
    double v = 0.5;
    for (auto _ : state) {
        v = v == 0.5 ? 0.6 : 0.5;
        p.canvas->previewPartVolume(v);
    }
    // The step must have reached the playing nodes.
    auto clip = p.canvas->dataArray[3].front();
    const ClipNodes* n = p.screen->audioGraphCtrl->nodesFor(*clip);
    if (!n || n->player->volume() != float(v)) state.SkipWithError("the nodes did not follow");
    p.canvas->applyPartVolume(v);
}
BENCHMARK(volumeKnobStep)->Unit(benchmark::kMicrosecond);

// The drag's end: the command and the autosave, once per drag.
void volumeDragEnd(benchmark::State& state)
{
    Playing p;
    double v = 0.5;
    for (auto _ : state) {
        v = v == 0.5 ? 0.6 : 0.5;
        p.canvas->applyPartVolume(v);
    }
}
BENCHMARK(volumeDragEnd)->Unit(benchmark::kMillisecond);

} // namespace
