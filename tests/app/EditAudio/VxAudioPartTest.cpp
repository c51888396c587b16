#include "TimelineFixture.h"

#include "Common/Widgets/VxPartCutBtn.h"

#include "support/audio/SoundFiles.h"

#include <cmath>

using ui::Rect;

namespace {

using ClipView = LaneFixture;

// Made as the lane makes it: at the clip's x, then given the clip.
std::shared_ptr<VxAudioPart> standalonePart(const VxFileModelPtr& clip)
{
    auto part = ui::make<VxAudioPart>(Rect(15 + *clip->posOnTrack * 20, 0, 10, 90), 20.0);
    part->setData(clip);
    return part;
}

} // namespace

TEST_F(ClipView, GeometryKeepsStartInStepWithPosition)
{
    // At posOnTrack 3, start 0, end 8, rate 2: x = 15 + 60, width 80.
    auto clip = makeClip("A", 3, 8, 2);
    auto part = standalonePart(clip);
    EXPECT_EQ(part->frame(), Rect(75, 0, 80, 90));
    EXPECT_EQ(part->waveView()->frame(), Rect(0, 5, 80, 80)); // the whole file at rate 2

    // Left trim by 20 points: posOnTrack 4, start 2; a relayout keeps start 2.
    part->setFrame({95, 0, 80, 90});
    part->cutLeft(60);
    EXPECT_DOUBLE_EQ(*clip->posOnTrack, 4);
    EXPECT_DOUBLE_EQ(*clip->startTime, 2);
    EXPECT_DOUBLE_EQ(part->waveView()->frame().x(), -20);
    part->relayoutViews();
    EXPECT_DOUBLE_EQ(*clip->startTime, 2);
    EXPECT_EQ(part->frame(), Rect(95, 0, 60, 90));

    // Right trim to 40 points from start 2 at rate 2: end 6; updateWidth follows the times.
    part->cutRight(40);
    EXPECT_DOUBLE_EQ(*clip->endTime, 6);
    clip->endTime = 10;
    part->updateWidth(clip);
    EXPECT_DOUBLE_EQ(part->frame().width(), 80);

    // Every operation keeps start = initStart + (pos - initPos) x rate.
    EXPECT_DOUBLE_EQ(*clip->startTime,
                     *clip->initStartTime + (*clip->posOnTrack - *clip->initPosOnTrack) * 2);
}

TEST_F(ClipView, RateThatIsNoPositiveNumberGivesFiniteFrames)
{
    for (double rate : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        auto clip = makeClip("A", 1, 2, rate);
        clip->fadeInEffectItem->duration = 0.5;
        auto part = standalonePart(clip);
        part->updateFadeViews();
        EXPECT_EQ(part->frame(), Rect(35, 0, 400, 90)) << rate; // 2 s at 0.1
        EXPECT_TRUE(std::isfinite(part->waveView()->frame().width())) << rate;
        EXPECT_DOUBLE_EQ(part->fadeInMask->frame().width(), 100) << rate;
        EXPECT_DOUBLE_EQ(*clip->endTime, 2) << rate;
        if (std::isfinite(rate)) {
            EXPECT_EQ(clip->rateEffectItem->rate, rate); // not written here
        }
    }
}

TEST_F(ClipView, FadeBlocksStayInTheirLimitsAndStoreOneDecimal)
{
    auto clip = makeClip("A", 0, 20); // 400 points at 20 a second
    clip->fadeInEffectItem->duration = 2;
    clip->fadeOutEffectItem->duration = 1;
    auto part = standalonePart(clip);
    part->isFocus = true;
    part->updateFadeBlocks();
    part->updateFadeViews();
    ASSERT_FALSE(part->fadeInBlock->isHidden());
    EXPECT_DOUBLE_EQ(part->fadeInBlock->center().x, 40);
    EXPECT_DOUBLE_EQ(part->fadeOutBlock->center().x, 380);

    EXPECT_DOUBLE_EQ(part->fadeBlockMinX(*part->fadeInBlock), 0);
    EXPECT_DOUBLE_EQ(part->fadeBlockMaxX(*part->fadeInBlock), 189.5); // ten seconds: 200
    EXPECT_DOUBLE_EQ(part->fadeBlockMinX(*part->fadeOutBlock), 400 - 200 - 10.5);
    EXPECT_DOUBLE_EQ(part->fadeBlockMaxX(*part->fadeOutBlock), 379);

    struct Case
    {
        bool fadeIn;
        double blockX;
        double stored;
    };
    for (auto c : {Case{true, 189.5, 10.0}, Case{true, 188.5, 9.9}, // 9.95 s prints 9.9
                   Case{true, 0, 0.5}, Case{false, 379, 0.5}, Case{false, 189.5, 10.0}}) {
        auto& block = c.fadeIn ? part->fadeInBlock : part->fadeOutBlock;
        block->setFrame({c.blockX, 0, 21, 21});
        part->applyFadeBlock(*block);
        const double stored =
            c.fadeIn ? clip->fadeInEffectItem->duration : clip->fadeOutEffectItem->duration;
        EXPECT_DOUBLE_EQ(stored, c.stored) << c.blockX;
    }

    // Unfocused: blocks hidden, masks still shown.
    part->isFocus = false;
    part->updateFadeBlocks();
    EXPECT_TRUE(part->fadeInBlock->isHidden());
    EXPECT_TRUE(part->fadeOutBlock->isHidden());
    EXPECT_FALSE(part->fadeInMask->isHidden());
    EXPECT_FALSE(part->fadeOutMask->isHidden());
}

// A fade-block drag on an unfocused clip takes the focus, and its end reports the fades
// before the drag for an undoable command.
TEST_F(ClipView, FadeBlockDragFocusesAndReportsTheStateBefore)
{
    auto clip = makeClip("A", 0, 10);
    clip->fadeInEffectItem->duration = 1; // mask 20 wide, block centred at x 15 + 20
    auto part = add(clip);
    part->isFocus = true;
    part->updateFadeBlocks();
    part->isFocus = false; // shown but not focused, as after the lane dropped the focus
    slide(at(35, 10), 40);
    EXPECT_EQ(canvas->heard(), "focus(A,true) fade(A,1.0)");
    EXPECT_DOUBLE_EQ(clip->fadeInEffectItem->duration, 3);
    EXPECT_DOUBLE_EQ(part->fadeInMask->frame().width(), 60);
    EXPECT_DOUBLE_EQ(*clip->posOnTrack, 0); // the clip did not move
}

TEST_F(ClipView, CutHandleCentresItsHeadAndFadeMaskStretchesItsPicture)
{
    auto handle = ui::make<VxPartCutBtn>(Rect(0, 40, 30, 74));
    h.show(handle);
    EXPECT_EQ(handle->playLineView()->frame(), Rect(14.5, 5, 1, 64));
    EXPECT_EQ(handle->playLineDragHeadView()->center(), (ui::Point{15, 37}));
    handle->setFrame({0, 40, 30, 174});
    h.window().layoutIfNeeded();
    EXPECT_EQ(handle->playLineDragHeadView()->center(), (ui::Point{15, 87}));

    auto mask = ui::make<VxFadeMask>(Rect(0, 0, 50, 80), fadeTypeFromRaw(1));
    EXPECT_EQ(mask->type, FadeType::fadeOut);
    ASSERT_TRUE(mask->fadeImageView()->image());
    h.show(mask);
    mask->setFrame({0, 0, 120, 40});
    h.window().layoutIfNeeded();
    EXPECT_EQ(mask->fadeImageView()->frame(), Rect(0, 0, 120, 40));
}

TEST_F(ClipView, WaveformLoadsOffTheMainThreadAndNotIntoARemovedView)
{
    const int rate = 8000;
    std::vector<float> mono(size_t(rate) * 2, 0.5f);
    const std::string path = (home.path / "a.wav").string();
    ASSERT_TRUE(audiotest::writeSoundFile(path, mono, rate, 1));
    auto clip = makeClip("A", 0, 2);
    clip->filePath = path;

    auto part = add(clip);
    EXPECT_FALSE(part->waveView()->hasPeakSource()); // not on this turn
    ASSERT_TRUE(waitFor([&] { return part->waveView()->hasPeakSource(); }));
    EXPECT_DOUBLE_EQ(clip->totalTime, 2);
    EXPECT_NEAR(part->waveView()->amplitudeAt(20), 0.5 * 40, 1);

    // Cleared before the read came back: nothing is shown, nothing breaks.
    auto cleared = add(makeClip("B", 5, 2));
    cleared->fileItem->filePath = path;
    cleared->reloadWaveform();
    cleared->clearViews();
    // Dropped before the read came back.
    {
        auto gone = ui::make<VxAudioPart>(Rect(0, 0, 10, 90), 20.0);
        gone->setData(clip);
    }
    part->reloadWaveform();
    part->waveView()->setPeakSource({});
    ASSERT_TRUE(waitFor([&] { return part->waveView()->hasPeakSource(); }));
    h.runClock(0.1);
    EXPECT_FALSE(cleared->waveView()->hasPeakSource());
}
