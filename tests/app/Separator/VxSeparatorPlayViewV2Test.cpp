/*
 * Tests the mixer's card: starting, seeking, dragging, and what happens at the end with and
 * without looping. Card opens two 110-second stems, which begin playing as the mixer opens. Tests
 * usually stop playback and place the slider before calling an action, then read where the new run
 * starts.
 */
#include "app/Separator/MixerSession.h"

#include "ui/Label.h"

namespace {

struct Card : MixerSession
{
    Card()
    {
        makeFiles(2, 110);
        open(2);
    }
    double slider() { return card().progressSlider->currentValue(); }
    void stopAt(double seconds)
    {
        // Playback stops first so that it can't move the slider away from the value set next.
        card().stopPlay();
        card().progressSlider->setValue(seconds);
    }
};

} // namespace

TEST(SeparatorMixCard, PlaysFromTheStartAndSeeksBy15Seconds)
{
    Card s;
    auto& c = s.card();
    ASSERT_TRUE(c.isPlaying());
    EXPECT_NEAR(c.currentTimeOfPlay, 0, 1e-9);

    s.stopAt(50);
    c.initPlay = true;
    c.playButtonClick(false);
    EXPECT_TRUE(c.isPlaying());
    EXPECT_NEAR(c.currentTimeOfPlay, 0, 1e-9) << "initPlay starts at 0 whatever the slider shows";
    EXPECT_NEAR(s.slider(), 0, 0.01);

    struct Seek
    {
        double from, step, to;
    };
    // Forward past the end wraps, 100 + 15 - 110 = 5, while 95 + 15 lands exactly on the end.
    // Backward stops at 0: 10 - 15 does not wrap.
    for (const Seek& k :
         {Seek{100, 15, 5}, Seek{95, 15, 110}, Seek{10, -15, 0}, Seek{40, -15, 25}}) {
        SCOPED_TRACE(std::to_string(k.from) + " by " + std::to_string(k.step));
        s.stopAt(k.from);
        c.seek(k.step);
        // Landing on 110 may finish playback at once, so that case need not be playing.
        EXPECT_TRUE(c.isPlaying() || k.to == 110);
        EXPECT_NEAR(c.currentTimeOfPlay, k.to, 0.05);
        EXPECT_GE(c.currentTimeOfPlay, 0);
    }
}

TEST(SeparatorMixCard, TheEndStopsOrLoops)
{
    Card s;
    auto& c = s.card();
    s.stopAt(95);
    c.fastForwarAction(); // to 110, the end
    s.run(0.25);
    EXPECT_FALSE(c.isPlaying());
    EXPECT_NEAR(s.slider(), 0, 0.01);
    EXPECT_EQ(ui::test::UiHarness::labelText(*c.startTimeLabel), "00:00");

    // Switches looping on; the same jump to the end must now restart playback.
    c.recycleAction();
    s.stopAt(95);
    c.fastForwarAction();
    s.run(0.25);
    EXPECT_TRUE(c.isPlaying()) << "the loop plays again from 0";
    EXPECT_NEAR(c.currentTimeOfPlay, 0, 1e-9);
    s.run(1.0);
    EXPECT_EQ(ui::test::UiHarness::labelText(*c.startTimeLabel).substr(0, 2), "1.");
}

TEST(SeparatorMixCard, ADragPausesAndTheDropPlaysFromThere)
{
    Card s;
    auto& c = s.card();
    ASSERT_TRUE(c.isPlaying());
    c.progressSlider->setValue(30);
    c.sliderValueChanging(*c.progressSlider, 30);
    EXPECT_FALSE(c.isPlaying());
    // The drag has to halt the engine too, not just change the card's state.
    EXPECT_FALSE(s.mixer->audioGraphCtrl->getInProgressing());
    c.sliderValueDidChange(*c.progressSlider, 30);
    EXPECT_TRUE(c.isPlaying());
    EXPECT_NEAR(c.currentTimeOfPlay, 30, 0.05);
}

TEST(SeparatorMixCard, AnEngineThatCannotStartLeavesTheCardStoppedWithAHint)
{
    MixerSession s;
    s.makeFiles(2);
    // With nothing to mix the engine gets no tracks, so the card must stay stopped and show the
    // error.
    s.open(4); // four names, two stems: nothing to mix
    EXPECT_FALSE(s.card().isPlaying());
    EXPECT_EQ(s.hint(), "文件错误，请返回上一页面重新分离");
}
