#pragma once

#include "EditAudio/VxAudioPart.h"
#include "EditAudio/VxAudioTrack.h"

#include "Common/Widgets/VxBaseTableViewCell.h"

#include "foundation/RunLoop.h"
#include "support/TempHome.h"
#include "support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// The lane's delegate, writing down what it hears as "focus(A,true)", "select(false)"...
class RecordingCanvas : public VxCellDelegate
{
public:
    std::vector<std::string> log;

    void transfer(const std::any&) override {}
    void itemFocusedWithFileMode(const VxFileModelPtr& clip, bool focused) override
    {
        log.push_back("focus(" + name(clip) + "," + (focused ? "true" : "false") + ")");
    }
    void trackSelectWithTrack(const std::shared_ptr<ui::View>&, bool selected) override
    {
        log.push_back(std::string("select(") + (selected ? "true" : "false") + ")");
    }
    void resizeWithFileMode(const VxFileModelPtr& clip, const VxFileModelPtr&) override
    {
        log.push_back("resize(" + name(clip) + ")");
    }
    void moveWithTrack(const std::shared_ptr<ui::View>&, const VxFileModelPtr& clip,
                       const VxFileModelPtr&) override
    {
        log.push_back("move(" + name(clip) + ")");
    }
    void stopPlay() override { log.push_back("stop"); }
    void fadeWithFileMode(const VxFileModelPtr& clip, const VxFileModelPtr& before) override
    {
        log.push_back("fade(" + name(clip) + "," +
                      std::to_string(before->fadeInEffectItem->duration).substr(0, 3) + ")");
    }
    // What was heard since the last call, space-separated.
    std::string heard()
    {
        std::string s;
        for (auto& e : log)
            s += (s.empty() ? "" : " ") + e;
        log.clear();
        return s;
    }

private:
    static std::string name(const VxFileModelPtr& clip)
    {
        return clip ? clip->title.value_or("?") : "-";
    }
};

// A clip of `seconds` at track time `pos`, untrimmed, with no file.
inline VxFileModelPtr makeClip(const std::string& title, double pos, double seconds,
                               double rate = 1)
{
    auto c = VxFileModel::make();
    c->title = title;
    c->posOnTrack = c->initPosOnTrack = pos;
    c->startTime = c->initStartTime = 0;
    c->endTime = c->initEndTime = seconds;
    c->totalTime = seconds;
    c->rateEffectItem->rate = rate;
    return c;
}

// A lane at window (0, laneY) on the harness, 20 points a second, its ruler at x 15.
struct LaneFixture : ::testing::Test
{
    TempHome home;
    ui::test::UiHarness h;
    std::shared_ptr<RecordingCanvas> canvas = std::make_shared<RecordingCanvas>();
    std::shared_ptr<VxAudioTrack> lane = ui::make<VxAudioTrack>(ui::Rect(0, laneY, 375, 90));
    static constexpr double laneY = 100;
    static constexpr double osw = 20;

    LaneFixture()
    {
        lane->oneSecondWidth = osw;
        lane->delegate = canvas;
        h.show(lane);
    }
    std::shared_ptr<VxAudioPart> add(const VxFileModelPtr& clip)
    {
        auto part = lane->addPart(clip);
        h.window().layoutIfNeeded();
        return part;
    }
    // A horizontal drag by dx from `from`, in three moves.
    void slide(ui::Point from, double dx)
    {
        h.drag(from, {from.x + dx, from.y}, 3);
        h.runClock(0.05);
    }
    // Window point of a lane point.
    static ui::Point at(double x, double y = 45) { return {x, laneY + y}; }
};

// Runs the main queue until done() holds (reads on worker threads take real time).
template <typename F> bool waitFor(F done, double seconds = 60)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        fnd::RunLoop::main().pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
