// One edit on a project of 8 lanes and 100 clips: recording it (the command with its clip
// copies and solo and mute lists, and the autosave of the whole project), and one undo
// (the replay and the autosave after it).
#include "EditAudio/VxAudioEditView.h"

#include "foundation/RunLoop.h"
#include "support/TempHome.h"
#include "ui/Window.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

VxProjectModelPtr project()
{
    auto p = VxProjectModel::make();
    p->trackDataArray.resize(8);
    for (int i = 0; i < 100; ++i) {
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

struct Opened
{
    TempHome home;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 812));
    std::shared_ptr<VxAudioEditView> canvas;

    Opened()
    {
        canvas =
            ui::make<VxAudioEditView>(ui::Rect(0, 65, 375, 682), std::weak_ptr<MixAudioDelegate>());
        window->addSubview(canvas);
        canvas->parentProject = project();
        canvas->loadProject(canvas->parentProject);
    }
    // A history of ten commands, as after a few minutes of editing.
    void resetHistory()
    {
        auto& q = *canvas->parentProject->cmdQueue;
        q.cmdArray.clear();
        q.curIndex = -1;
        for (int i = 0; i < 10; ++i)
            trim(i % 2 ? 19 : 18);
    }
    // A trim of the first clip of the fourth lane, as the lane reports it.
    void trim(double end)
    {
        auto clip = canvas->dataArray[3][0];
        auto before = clip->deepCopy();
        clip->endTime = end;
        canvas->resizeWithFileMode(clip, before);
    }
};

void recordOneEdit(benchmark::State& state)
{
    Opened opened;
    double end = 19;
    for (auto _ : state) {
        state.PauseTiming();
        opened.resetHistory();
        state.ResumeTiming();
        opened.trim(end);
        end = end == 19 ? 18 : 19;
    }
}
BENCHMARK(recordOneEdit)->Unit(benchmark::kMillisecond);

void undoOneEdit(benchmark::State& state)
{
    Opened opened;
    for (auto _ : state) {
        state.PauseTiming();
        opened.resetHistory();
        opened.trim(15);
        state.ResumeTiming();
        const auto cmd = opened.canvas->parentProject->cmdQueue->cmdArray.back();
        opened.canvas->session->replay(*cmd, VxReplay::backwards);
        opened.canvas->session->saveAfterCmd(cmd);
    }
}
BENCHMARK(undoOneEdit)->Unit(benchmark::kMillisecond);

} // namespace
