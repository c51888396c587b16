#include "TimelineFixture.h"

#include "Common/SystemUtils.h"
#include "Common/Widgets/VxDarkUtils.h"

#include "foundation/UserDefaults.h"
#include "support/audio/SoundFiles.h"
#include "ui/Render.h"

#include <cairo.h>

#include <cmath>
#include <cstdlib>

using ui::Rect;

namespace {

// Clips A (posOnTrack 0, 5 s: x 15...115) and B (posOnTrack 8, 3 s: x 175...235).
struct Lane : LaneFixture
{
    VxFileModelPtr a = makeClip("A", 0, 5);
    VxFileModelPtr b = makeClip("B", 8, 3);
    std::shared_ptr<VxAudioPart> partA = add(a);
    std::shared_ptr<VxAudioPart> partB = add(b);

    void focusA()
    {
        h.tap(at(60));
        canvas->heard();
    }
};

} // namespace

// What the canvas hears, in order, for each gesture.
TEST_F(Lane, GesturesReportInTheOrderTheCanvasExpects)
{
    h.tap(at(300)); // the empty, unselected lane
    EXPECT_EQ(canvas->heard(), "focus(-,true) select(true)");
    h.tap(at(300)); // again: deselected, no clip had the focus
    EXPECT_EQ(canvas->heard(), "select(false)");

    h.tap(at(60, 50)); // the wave view
    EXPECT_EQ(canvas->heard(), "focus(A,true)");
    EXPECT_TRUE(lane->isSelected());
    EXPECT_FALSE(lane->leftCutBtn()->isHidden());
    h.tap(at(300)); // the selected lane drops the focus
    EXPECT_EQ(canvas->heard(), "focus(A,false) select(false)");
    EXPECT_TRUE(lane->leftCutBtn()->isHidden());

    h.tap(at(40, 30)); // the name label lies on the wave view
    EXPECT_EQ(canvas->heard(), "focus(A,true)");
    h.tap(at(60, 50)); // a second tap takes the focus away
    EXPECT_EQ(canvas->heard(), "focus(A,false)");
    EXPECT_FALSE(lane->isSelected());

    a->fadeInEffectItem->duration = 2; // mask over x 15...55
    partA->updateFadeViews();
    h.tap(at(45, 80)); // the mask, below the wave view's middle
    EXPECT_EQ(canvas->heard(), "focus(A,true)");
    h.tap(at(300));
    canvas->heard();
    a->fadeInEffectItem->duration = 0;
    partA->updateFadeViews();

    // Dragging A towards B: stops playback, moves, reports once; A stops at B.
    slide(at(60), 100);
    EXPECT_EQ(canvas->heard(), "focus(-,true) select(true) stop move(A)");
    EXPECT_DOUBLE_EQ(partA->frame().x(), 75);
    EXPECT_DOUBLE_EQ(*a->posOnTrack, 3);
    EXPECT_DOUBLE_EQ(*a->initPosOnTrack, 3);
    EXPECT_DOUBLE_EQ(*a->startTime, 0);
    EXPECT_DOUBLE_EQ(*a->endTime, 5);

    // Both handles of the focused clip: each stops playback and reports one resize.
    slide(at(175 - 10), 20); // the outer half of B's left handle... B is not focused
    canvas->heard();
    slide(at(75 - 10), 20); // A's left handle, outside A
    EXPECT_EQ(canvas->heard(), "stop resize(A)");
    EXPECT_DOUBLE_EQ(partA->frame().x(), 95);
    EXPECT_DOUBLE_EQ(*a->posOnTrack, 4);
    EXPECT_DOUBLE_EQ(*a->startTime, 1);
    // A's right handle (A ends at B, x 175; the handle spans 160...190); it follows the
    // finger, which ends at 125.
    slide(at(165), -40);
    EXPECT_EQ(canvas->heard(), "stop resize(A)");
    EXPECT_DOUBLE_EQ(partA->frame().maxX(), 125);
    EXPECT_DOUBLE_EQ(*a->endTime, 2.5);
}

// Which handler each touch reaches, with A focused (handles at x 15 and 115).
TEST_F(Lane, TouchesReachTheDeepestHandler)
{
    a->fadeOutEffectItem->duration = 1; // fade-out block centred at x 95
    partA->updateFadeViews();
    struct Case
    {
        double x, y, dx;
        const char* heard;
    };
    for (auto c : {
             Case{60, 50, 0, "focus(A,false)"},                // tap on the wave view
             Case{97, 40, 0, "focus(A,false)"},                // tap on the fade-out mask
             Case{105, 40, 0, "focus(A,false) select(false)"}, // tap on a handle: the lane's
             Case{300, 45, 0, "focus(A,false) select(false)"}, // tap on the lane
             Case{60, 50, 20, "stop move(A)"},                 // drag on the clip
             Case{5, 45, 20, "stop resize(A)"},                // drag on the left handle, outside A
             Case{125, 45, -20, "stop resize(A)"}, // drag on the right handle, outside A
             Case{20, 45, 30, "stop resize(A)"},   // the left handle's half over A
             Case{110, 45, -20, "stop resize(A)"}, // the right handle's half over A
             Case{95, 10, -20, "fade(A,0.0)"},     // the fade-out block
             Case{103, 10, -20, "fade(A,0.0)"},    // the block where it lies under the handle
         }) {
        focusA();
        const double before = partA->frame().x();
        if (c.dx == 0)
            h.tap(at(c.x, c.y));
        else
            slide(at(c.x, c.y), c.dx);
        EXPECT_EQ(canvas->heard(), c.heard) << c.x << "," << c.y;
        // Undo what the drag did, for the next case.
        a->posOnTrack = a->initPosOnTrack = 0;
        a->startTime = 0;
        a->endTime = 5;
        a->fadeOutEffectItem->duration = 1;
        partA->relayoutViews();
        partA->updateFadeViews();
        (void)before;
        if (lane->isSelected()) h.tap(at(300));
        canvas->heard();
    }
}

TEST_F(Lane, TrimLimitsFollowNeighboursInitialRangeAndFades)
{
    // B untrimmed at 8 with A ending at 115: its left handle cannot pass its own start.
    lane->showFocus(partB);
    EXPECT_DOUBLE_EQ(lane->leftCutMinX(), 175);
    // initPosOnTrack 4, 0...10 at rate 2, nothing to its right: 15 + 20 x (4 + 5) = 195.
    auto c = makeClip("C", 4, 10, 2);
    c->endTime = 6; // trimmed to 3 s of track
    auto lone = ui::make<VxAudioTrack>(Rect(0, 300, 375, 90));
    lone->oneSecondWidth = 20;
    h.show(lone);
    auto partC = lone->addPart(c);
    lone->showFocus(partC);
    EXPECT_DOUBLE_EQ(lone->rightCutMaxX(), 195);

    // Fades of 2 s and 1 s take 60 points at rate 1 and 30 at rate 2: the handles keep them
    // and a block clear; fades that fill the clip hold the handles where they are.
    struct Case
    {
        double rate, seconds, leftMax, rightMin;
    };
    for (auto k : {Case{1, 5, 115 - 60 - 21, 15 + 60 + 21},
                   Case{2, 10, 115 - 30 - 21, 15 + 30 + 21}, Case{1, 3, 15, 75}}) {
        lane->clearFocus();
        a->rateEffectItem->rate = k.rate;
        a->endTime = a->initEndTime = k.seconds;
        a->fadeInEffectItem->duration = 2;
        a->fadeOutEffectItem->duration = 1;
        a->posOnTrack = a->initPosOnTrack = 0;
        partA->relayoutViews();
        lane->showFocus(partA);
        slide(at(5), 200); // left handle as far right as it goes
        EXPECT_DOUBLE_EQ(lane->leftCutBtn()->center().x, k.leftMax) << k.rate;
        EXPECT_GE(*a->startTime, 0) << k.rate;
        a->startTime = 0;
        a->posOnTrack = a->initPosOnTrack = 0;
        partA->relayoutViews();
        lane->showFocus(partA);
        slide(at(partA->frame().maxX() + 10), -200); // right handle as far left as it goes
        EXPECT_DOUBLE_EQ(lane->rightCutBtn()->center().x, k.rightMin) << k.rate;
    }
}

// A lane is as wide as its rightmost clip plus a margin, so a clip far right can be dragged.
TEST_F(LaneFixture, ClipBeyondTheInitialWidthCanBeDragged)
{
    auto far = makeClip("F", 400, 5); // x 8015...8115
    auto part = add(far);
    EXPECT_GE(lane->frame().width(), 8115 + VxAudioTrack::kTrailingMargin);
    lane->setFrame({-7900, laneY, lane->frame().width(), 90}); // scrolled to it
    slide({8060 - 7900, laneY + 45}, 100);
    EXPECT_EQ(canvas->heard(), "focus(-,true) select(true) stop move(F)");
    EXPECT_DOUBLE_EQ(*far->posOnTrack, 405);
    EXPECT_GE(lane->frame().width(), part->frame().maxX() + VxAudioTrack::kTrailingMargin);
}

TEST_F(LaneFixture, InsertPartAppendsOutOfRangeAndUpdateFrameWaitsATurn)
{
    auto a = makeClip("A", 0, 2);
    add(a);
    for (long index : {-1L, 2L}) {
        auto part = ui::make<VxAudioPart>(Rect(15 + 20 * 3, 0, 10, 90), 20.0);
        lane->insertPart(part, makeClip("X", 3, 1), index);
        EXPECT_EQ(lane->audioParts.back(), part) << index;
    }
    auto first = ui::make<VxAudioPart>(Rect(15 + 20 * 9, 0, 10, 90), 20.0);
    lane->insertPart(first, makeClip("Y", 9, 1), 0);
    EXPECT_EQ(lane->audioParts.front(), first);

    a->posOnTrack = 2;
    a->startTime = 1;
    a->endTime = 2;
    lane->updatePartFrame(a);
    EXPECT_DOUBLE_EQ(lane->audioParts[1]->frame().x(), 15);
    h.runClock(0.01);
    EXPECT_EQ(lane->partForClip(a->id)->frame(), Rect(55, 0, 20, 90));
}

TEST_F(LaneFixture, LargePresetResizesLaneHandlesMaskAndClips)
{
    auto part = add(makeClip("A", 0, 5));
    lane->showFocus(part);
    SystemUtils::shared().editPageProperty->applyLargeSize();
    lane->relayoutTrack();
    SystemUtils::shared().editPageProperty->applyStandardSize();
    EXPECT_DOUBLE_EQ(lane->frame().height(), 180);
    EXPECT_DOUBLE_EQ(lane->leftCutBtn()->frame().height(), 174);
    EXPECT_DOUBLE_EQ(lane->rightCutBtn()->frame().height(), 174);
    EXPECT_DOUBLE_EQ(lane->focusItemMaskView()->frame().height(), 170);
    EXPECT_DOUBLE_EQ(part->frame().height(), 180);
    EXPECT_DOUBLE_EQ(part->waveView()->frame().height(), 170);
    EXPECT_DOUBLE_EQ(part->fadeInMask->frame().height(), 170);
    ASSERT_TRUE(part->waveView()->layer().mask());
    EXPECT_EQ(part->waveView()->layer().mask()->bounds(), part->waveView()->bounds());
}

// Two clips, the second focused with fades, drawn at scale 2 (into $TEMBRIX_KEEP_PNG when set).
TEST_F(LaneFixture, RendersTwoClipsOneFocusedWithFades)
{
    fnd::UserDefaults::standard().setBool("VxBlacked", true);
    std::vector<float> song(size_t(8000) * 12);
    for (size_t i = 0; i < song.size(); ++i)
        song[i] = float(std::sin(double(i) * 0.3) * std::sin(double(i) * 0.0011) *
                        (0.15 + 0.8 * std::pow(std::fabs(std::sin(i / 7000.0)), 3)));
    const std::string path = (home.path / "song.wav").string();
    ASSERT_TRUE(audiotest::writeSoundFile(path, song, 8000, 1));

    auto backdrop = std::make_shared<ui::View>(Rect(0, 0, 375, 120));
    backdrop->setBackgroundColor(colorFromHex("#232323"));
    auto one = makeClip("Intro", 0.5, 5);
    auto two = makeClip("Vocals", 7, 8);
    for (auto& c : {one, two})
        c->filePath = path;
    two->fadeInEffectItem->duration = 2;
    two->fadeOutEffectItem->duration = 1.5;
    lane->removeFromSuperview();
    lane->setFrame({0, 15, lane->frame().width(), 90});
    backdrop->addSubview(lane);
    h.show(backdrop);
    auto p1 = lane->addPart(one);
    auto p2 = lane->addPart(two);
    p2->tapAudio();
    canvas->heard();
    ASSERT_TRUE(waitFor(
        [&] { return p1->waveView()->hasPeakSource() && p2->waveView()->hasPeakSource(); }));
    EXPECT_TRUE(lane->isSelected());
    EXPECT_FALSE(p2->fadeInBlock->isHidden());
    EXPECT_TRUE(p1->fadeInMask->isHidden());

    std::filesystem::path dir = home.path;
    if (const char* keep = std::getenv("TEMBRIX_KEEP_PNG")) dir = keep;
    ASSERT_TRUE(ui::renderToPng(*backdrop, dir / "lane.png", 2));
    cairo_surface_t* s = cairo_image_surface_create_from_png((dir / "lane.png").c_str());
    EXPECT_EQ(cairo_image_surface_get_width(s), 750);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    const int stride = cairo_image_surface_get_stride(s) / 4;
    auto rgb = [&](double x, double y) { return px[int(y * 2) * stride + int(x * 2)] & 0xffffff; };
    EXPECT_EQ(rgb(140, 60), 0x343436u);   // the selected lane's background between clips
    EXPECT_NE(rgb(60, 60), rgb(200, 60)); // a waveform on the first clip
    cairo_surface_destroy(s);
    fnd::UserDefaults::standard().removeObject("VxBlacked");
}
