/*
 * Checks how the audio canvas lays out, draws and reacts in a window of 375 by 600, by reading
 * view frames, rendered pixels and hit tests. A test builds a project in memory, shows a fresh
 * view through the harness and, where it needs lanes, hands it the project with loadProject. The
 * expected frames follow from a lane height of 90 or 180 points, second 0 at x = 15 and 10 points
 * per second. Lane height and side bar visibility live in shared settings, so the fixture puts
 * them back after each test.
 */
#include "EditAudio/VxAudioEditView.h"

#include "Common/SystemUtils.h"

#include "EditAudio/VxTrackToolbar.h"

#include "foundation/UserDefaults.h"
#include "support/TempHome.h"
#include "support/ui/UiHarness.h"
#include "ui/Render.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>

using ui::Rect;

namespace {

constexpr double W = 375, H = 600;

// A clip of `seconds` at `pos` on its track; no file behind it.
VxFileModelPtr clipAt(double pos, double seconds)
{
    auto c = VxFileModel::make("c", "/nonexistent/c.wav", {}, {}, {}, {}, false, false);
    c->posOnTrack = pos;
    c->initPosOnTrack = pos;
    c->startTime = 0;
    c->endTime = seconds;
    c->totalTime = seconds;
    return c;
}

VxProjectModelPtr projectOfLanes(size_t n)
{
    auto p = VxProjectModel::make();
    // Lane i gets one 5-second clip starting at second i, so each clip has its own x and a mix-up
    // of lanes shows. With n = 0 the project has no lanes.
    for (size_t i = 0; i < n; ++i)
        p->trackDataArray.push_back({clipAt(double(i), 5)});
    return p;
}

struct Canvas : ::testing::Test
{
    TempHome home;
    ui::test::UiHarness ui;
    EditPageProperty& g = *SystemUtils::shared().editPageProperty;

    ~Canvas() override
    {
        // The settings belong to the whole process and outlive the fixture, so a large lane size
        // or a hidden side bar would otherwise carry over into the next test.
        g.applyStandardSize();
        SystemUtils::shared().systemSetting->showSideBar = true;
    }
    std::shared_ptr<VxAudioEditView> make()
    {
        auto v = ui::make<VxAudioEditView>(Rect(0, 0, W, H), std::weak_ptr<MixAudioDelegate>());
        ui.show(v);
        return v;
    }
};

void expectRect(const Rect& r, double x, double y, double w, double h)
{
    EXPECT_DOUBLE_EQ(r.x(), x);
    EXPECT_DOUBLE_EQ(r.y(), y);
    EXPECT_DOUBLE_EQ(r.width(), w);
    EXPECT_DOUBLE_EQ(r.height(), h);
}

} // namespace

TEST_F(Canvas, LanesToolbarsAndPlayLineFollowTheLaneCountAndHeight)
{
    for (bool large : {false, true}) {
        for (size_t n : {0u, 1u, 2u, 3u}) {
            SCOPED_TRACE((large ? "large, " : "standard, ") + std::to_string(n) + " lanes");
            large ? g.applyLargeSize() : g.applyStandardSize();
            const double h = large ? 180 : 90;
            auto v = make();
            v->loadProject(projectOfLanes(n));

            ASSERT_EQ(v->audioTrackArray.size(), n);
            ASSERT_EQ(v->leftToolbarViewArray.size(), n);
            ASSERT_EQ(v->rightToolbarViewArray.size(), n);
            for (size_t i = 0; i < n; ++i) {
                const Rect lane = v->audioTrackArray[i]->frame();
                EXPECT_DOUBLE_EQ(lane.x(), 0);
                EXPECT_DOUBLE_EQ(lane.y(), 40 + double(i) * h);
                EXPECT_DOUBLE_EQ(lane.height(), h);
                // A lane's y includes the 40-point ruler; a toolbar's does not, because its
                // background view itself begins at 40. Standard lane 2 sits at 40 + 2 * 90 = 220,
                // its toolbars at 180.
                expectRect(v->leftToolbarViewArray[i]->frame(), 0, double(i) * h, 34, h);
                expectRect(v->rightToolbarViewArray[i]->frame(), 0, double(i) * h, 30, h);
                // The clip of lane i starts at second i.
                ASSERT_EQ(v->audioTrackArray[i]->audioParts.size(), 1u);
                EXPECT_DOUBLE_EQ(v->audioTrackArray[i]->audioParts[0]->frame().x(),
                                 15 + 10 * double(i));
            }
            expectRect(v->leftToolbarBgView()->frame(), 0, 40, 34, double(n) * h);
            expectRect(v->rightToolbarBgView()->frame(), W - 30, 40, 30, double(n) * h);

            // With lanes, the line covers the ruler's 40 points, the lanes and one more lane
            // height: two large lanes give 40 + 3 * 180 = 580. An empty project gets 600 - 100 =
            // 500.
            const double line = n ? 40 + double(n + 1) * h : H - 100;
            expectRect(v->playLineView()->frame(), 14.6, 30, 0.8, line);
            expectRect(v->playLineDragHeadView()->frame(), 0, 0, 30, 30);
            expectRect(v->playLineTimeView()->frame(), 0, 30, 30, 20);
            EXPECT_EQ(v->scrollTimeLabel()->text(), "00:00");
            // The line starts at y = 30, so two large lanes need 30 + 580 = 610 points; three
            // standard ones need 430 and get the window's 600.
            expectRect(v->horizonScrollView->frame(), 34, 0, W - 34, std::max(H, 30 + line));
            EXPECT_DOUBLE_EQ(v->horizonScrollView->contentSize().width, 10000);
            EXPECT_DOUBLE_EQ(v->trackScrollView()->contentSize().height, double(n + 1) * h);
            expectRect(v->rulerView()->frame(), 15, 0, 10000, 40);
            expectRect(v->addView()->frame(), (W - 176) / 2, H - 50, 176, 35);
            EXPECT_TRUE(v->selectedTrackFlagView->isHidden());
        }
    }
}

TEST_F(Canvas, HiddenSideBarStartsTheTimelineAtFive)
{
    SystemUtils::shared().systemSetting->showSideBar = false;
    auto v = make();
    expectRect(v->horizonScrollView->frame(), 5, 0, W - 10, H);
    EXPECT_TRUE(v->leftToolbarBgView()->isHidden());
    EXPECT_TRUE(v->rightToolbarBgView()->isHidden());
}

// With the lanes scrolled up under the ruler, the toolbars beside it show and take taps only
// below the ruler's band; the band shows what it shows without them.
TEST_F(Canvas, ToolbarsPassUnderTheRulerBand)
{
    fnd::UserDefaults::standard().setBool("VxBlacked", true); // light icons on a dark page
    auto v = make();
    // The setting has to be there while the view is built; removing it at once keeps it out of
    // later tests.
    fnd::UserDefaults::standard().removeObject("VxBlacked");
    v->loadProject(projectOfLanes(8));
    auto& lanes = *v->trackScrollView();
    ASSERT_GT(lanes.contentSize().height, H);
    auto& left = *v->leftToolbarBgView();
    auto& right = *v->rightToolbarBgView();
    // Whether the rendering differs from one without the toolbars inside r.
    auto toolbarsDrawnIn = [&](const Rect& r) {
        // The view is rendered as it is and again with both toolbars hidden, and the two images
        // are compared. The toolbars are shown again before returning, so the hit tests still find
        // them.
        cairo_surface_t* with = ui::renderView(*v, 1);
        left.setHidden(true);
        right.setHidden(true);
        cairo_surface_t* without = ui::renderView(*v, 1);
        left.setHidden(false);
        right.setHidden(false);
        bool differs = false;
        for (int y = int(r.minY()); y < int(r.maxY()); ++y) {
            // At scale 1 a point is one pixel. Rows are found by the stride, which may be longer
            // than the row's pixels, and a pixel is compared as one 32-bit value.
            const auto* a =
                cairo_image_surface_get_data(with) + y * cairo_image_surface_get_stride(with);
            const auto* b =
                cairo_image_surface_get_data(without) + y * cairo_image_surface_get_stride(without);
            for (int x = int(r.minX()); x < int(r.maxX()); ++x)
                differs = differs || reinterpret_cast<const uint32_t*>(a)[x] !=
                                         reinterpret_cast<const uint32_t*>(b)[x];
        }
        cairo_surface_destroy(with);
        cairo_surface_destroy(without);
        return differs;
    };
    auto inToolbar = [&](ui::Point p) {
        for (ui::View* hit = ui.window().hitTest(p); hit; hit = hit->superview())
            if (dynamic_cast<VxTrackToolbar*>(hit)) return true;
        return false;
    };
    // The offsets bring different lanes to the band: at 60 the first lane spans -20 to 70 on
    // screen, at 130 the second spans 0 to 90, at 200 the third spans 20 to 110.
    for (double oy : {0.0, 60.0, 130.0, 200.0}) {
        SCOPED_TRACE(oy);
        lanes.setContentOffset({0, oy});
        // The ruler lies in the scrolled content, so staying at the top of the screen means moving
        // down by the offset.
        ASSERT_DOUBLE_EQ(v->rulerView()->frame().minY(), oy);
        for (const Rect& side : {Rect(0, 0, 34, 40), Rect(W - 30, 0, 30, 40)}) {
            SCOPED_TRACE(side.x());
            EXPECT_FALSE(toolbarsDrawnIn(side));
            // The counter-check: the same comparison must find the toolbars right below the band,
            // or the result above would prove nothing.
            EXPECT_TRUE(toolbarsDrawnIn(Rect(side.x(), 40, side.width(), 200)));
            EXPECT_FALSE(inToolbar({side.midX(), 20}));
            EXPECT_TRUE(inToolbar({side.midX(), 60}));
        }
    }
}

TEST_F(Canvas, DraggedHeadStaysInsideTheVisibleTimelineAndShowsItsTime)
{
    auto v = make();
    v->loadProject(projectOfLanes(1));
    ui.runClock(0.1);
    const ui::View& head = *v->playLineDragHeadView();
    // 100 points right is 10 s at the first zoom step.
    ui.drag(head, {100, 0});
    EXPECT_DOUBLE_EQ(v->playLineTime(), 10);
    EXPECT_EQ(v->scrollTimeLabel()->text(), "00:10");
    EXPECT_DOUBLE_EQ(v->playLineView()->frame().midX(), head.frame().midX());
    EXPECT_DOUBLE_EQ(v->playLineTimeView()->frame().midX(), head.frame().midX());
    // Far left stops on second 0, far right on the window's right edge.
    ui.drag(head, {-400, 0});
    EXPECT_DOUBLE_EQ(v->playLineTime(), 0);
    EXPECT_EQ(v->scrollTimeLabel()->text(), "00:00");
    ui.drag(head, {800, 0});
    EXPECT_DOUBLE_EQ(head.frame().maxX(), v->horizonScrollView->frame().width());
}

// The buttons show the lanes the project's current command covers, and the clips' own state
// on the others.
TEST_F(Canvas, LoadingShowsEachLanesSoloAndMuteOnItsButtons)
{
    auto v = make();
    auto p = projectOfLanes(3);
    auto cmd = VxEditCmd::make(EditCmdType::solo, nullptr);
    // The lists are indexed by lane and hold two entries for three lanes: lane 0 is soloed, lane 1
    // muted, and lane 2 lies beyond both, so its mute comes from its clip.
    cmd->soloList = {1, 0};
    cmd->muteList = {0, 1};
    p->cmdQueue->pushCmd(cmd);
    p->trackDataArray[2][0]->mute = 1;
    v->loadProject(p);
    auto selected = [&](size_t lane, TrackToolbarType type) {
        return v->leftToolbarViewArray[lane]->buttonForType(type)->isSelected();
    };
    EXPECT_TRUE(selected(0, TrackToolbarType::solo));
    EXPECT_FALSE(selected(0, TrackToolbarType::mute));
    EXPECT_FALSE(selected(1, TrackToolbarType::solo));
    EXPECT_TRUE(selected(1, TrackToolbarType::mute));
    EXPECT_FALSE(selected(2, TrackToolbarType::solo));
    EXPECT_TRUE(selected(2, TrackToolbarType::mute));
}

TEST_F(Canvas, ClipWithoutAPositiveRateIsDrawnAtATenthOfItsSpeed)
{
    auto v = make();
    auto p = VxProjectModel::make();
    // NaN needs a case of its own because every ordered comparison with it is false, so a test
    // such as rate <= 0 does not catch it.
    for (double rate : {0.0, -1.0, std::nan("")}) {
        auto c = clipAt(0, 2);
        c->rateEffectItem->rate = rate;
        p->trackDataArray.push_back({c});
    }
    v->loadProject(p);
    ui.runClock(0.5);
    for (auto& lane : v->audioTrackArray) {
        const Rect f = lane->audioParts.at(0)->frame();
        EXPECT_TRUE(std::isfinite(f.width()));
        // A rate of 0.1 stretches 2 seconds to 20, which at 10 points per second is 200 points.
        EXPECT_DOUBLE_EQ(f.width(), 2 / 0.1 * 10);
    }
}
