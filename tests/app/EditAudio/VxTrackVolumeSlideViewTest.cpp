/*
 * Checks one stem's volume fader from both ends: levels set in code, and drags and taps on its
 * slider. Each test builds the fader through the fixture, acts on it, then compares what must
 * agree: the block's position, the shown number and the values the delegate received. The on/off
 * icon is followed alongside, since drags and taps can switch it while setVolume leaves it alone.
 * The last test draws a row of faders to a picture.
 */
#include "Common/Widgets/VxTrackVolumeSlideView.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxDarkUtils.h"

#include "support/LocalizedTexts.h"
#include "support/TempHome.h"
#include "support/ui/UiHarness.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using ui::Point;
using ui::Rect;

namespace {

// Records the delegate calls in order, repeats included, so a test can tell one report from two
// and can also see that none came.
struct Mixer : VxVolumeChangeDelegate
{
    std::vector<std::pair<std::string, double>> changes;
    std::vector<std::string> fx;
    void trackVolumeChanged(const std::string& title, double v) override
    {
        changes.emplace_back(title, v);
    }
    void showTrackFx(const std::string& title) override { fx.push_back(title); }
    std::vector<double> volumes() const
    {
        std::vector<double> out;
        for (auto& c : changes)
            out.push_back(c.second);
        return out;
    }
};

// A fader 80 x 500 at the origin: its slider area lies at (20, 64), 40 x 356; the block
// (24 high) travels with its centre from 12 (200) to 344 (0).
struct Fader : ::testing::Test
{
    TempHome home;
    ui::test::UiHarness h;
    std::shared_ptr<Mixer> mixer = std::make_shared<Mixer>();
    std::shared_ptr<VxTrackVolumeSlideView> f;

    // Replaces the fader on each call, so a test may call it in a loop; views taken from the
    // earlier fader no longer belong to the one under test.
    void make(std::optional<std::string> title = "Vocals")
    {
        f = ui::make<VxTrackVolumeSlideView>(title, Rect(0, 0, 80, 500));
        f->delegate = mixer;
        h.show(f);
    }
    // The travel is 356 - 24 = 332 and runs downwards as the volume falls: 150 gives 332 * 50 /
    // 200 + 12 = 95, and 100 gives 178.
    static double centreFor(double v) { return 332 * (200 - v) / 200 + 12; }
    double blockCentre() const { return f->sliderBlockImageView->center().y; }
    std::string label() const { return ui::test::UiHarness::labelText(*f->volumeLabel); }
    // The block's centre is measured inside the slider area, so the area's top, 64, is added to
    // get a point that can be touched.
    Point block() const { return {40, 64 + blockCentre()}; }
};

} // namespace

TEST_F(Fader, StartsAtTheMiddleShowingOneHundredWithTheStemOn)
{
    make();
    // The travel's ends at 12 and 344 rest on this 24 point image; another size would shift the
    // expected positions.
    EXPECT_EQ(ui::Image::named("slider_block")->size(), (ui::Size{24, 24}));
    EXPECT_EQ(ui::Image::named("ic_vocals")->size(), (ui::Size{24, 24}));
    EXPECT_EQ(f->sliderAreaBgView->frame(), Rect(20, 64, 40, 356));
    EXPECT_EQ(f->trackTypeImageBtn->frame(), Rect(28, 456, 24, 24));
    EXPECT_EQ(f->titleLabel->frame(), Rect(0, 480, 80, 20));
    EXPECT_DOUBLE_EQ(blockCentre(), 178);
    EXPECT_DOUBLE_EQ(f->sliderMaskView->frame().height(), 178);
    EXPECT_DOUBLE_EQ(f->sliderBgImageView->center().x, 20);
    EXPECT_EQ(label(), "100");
    EXPECT_TRUE(f->trackTypeImageBtn->isSelected());
    EXPECT_TRUE(f->volumeValueBgView->isHidden());
    // Placing the block at its starting level sends no report.
    EXPECT_TRUE(mixer->changes.empty());
}

TEST_F(Fader, SetVolumeMovesTheBlockAndReportsWithoutTouchingTheSwitch)
{
    make();
    for (double v : {0.0, 37.0, 100.0, 150.0, 200.0}) {
        f->setVolume(v);
        EXPECT_DOUBLE_EQ(blockCentre(), centreFor(v)) << v;
        EXPECT_DOUBLE_EQ(f->sliderMaskView->frame().height(), centreFor(v));
        EXPECT_EQ(label(), std::to_string(int(v)));
    }
    EXPECT_EQ(mixer->volumes(), (std::vector<double>{0, 37, 100, 150, 200}));
    EXPECT_EQ(mixer->changes.front().first, "Vocals");
    EXPECT_TRUE(f->trackTypeImageBtn->isSelected());
    // setVolume does not write the remembered level, which still has its initial 0.
    EXPECT_EQ(f->last_volume, 0);
}

TEST_F(Fader, DragsReportWholeNumbersFromTopToBottom)
{
    make();
    h.drag(block(), {40, 0}, 12);
    EXPECT_EQ(mixer->volumes().back(), 200);
    EXPECT_EQ(label(), "200");
    EXPECT_TRUE(f->volumeValueBgView->isHidden()); // shown only while dragging
    EXPECT_TRUE(f->trackTypeImageBtn->isSelected());

    h.drag(block(), {40, 499}, 12);
    EXPECT_EQ(mixer->volumes().back(), 0);
    EXPECT_EQ(label(), "0");
    EXPECT_FALSE(f->trackTypeImageBtn->isSelected()); // at 0 the stem shows as off

    // From 0, a move of 77 up is 77 * 200 / 332 = 46.4, which is not whole, so the loop below
    // would catch an unrounded report.
    h.drag(block(), block() + Point{0, -77}, 7);
    EXPECT_TRUE(f->trackTypeImageBtn->isSelected());
    for (double v : mixer->volumes())
        EXPECT_EQ(v, std::round(v));
    EXPECT_EQ(f->last_volume, mixer->volumes().back());
}

TEST_F(Fader, TheBubbleShowsWhileDragging)
{
    make();
    h.touchDown(block());
    h.touchMove(block() + Point{0, -30});
    EXPECT_FALSE(f->volumeValueBgView->isHidden());
    // block() is worked out after the move, so the finger lifts where the block is now.
    h.touchUp(block());
    EXPECT_TRUE(f->volumeValueBgView->isHidden());
}

TEST_F(Fader, TapsPutTheBlockWithinItsTravel)
{
    make();
    struct Case
    {
        double areaY;
        double centre;
        double sent;
    };
    // Touches at 2 and 354 lie closer to the area's ends than half a block, so the centre stops at
    // 12 and 344. The touch at 100 is 88 into the travel: 200 - 88 * 200 / 332 = 146.99, reported
    // as 147.
    for (auto c : {Case{2, 12, 200}, Case{354, 344, 0}, Case{100, 100, 147}}) {
        h.tap({40, 64 + c.areaY});
        EXPECT_DOUBLE_EQ(blockCentre(), c.centre) << c.areaY;
        EXPECT_EQ(mixer->volumes().back(), c.sent);
        EXPECT_EQ(f->trackTypeImageBtn->isSelected(), c.sent > 0);
    }
    // The report is the shown number; the switch remembers the unrounded level.
    EXPECT_DOUBLE_EQ(f->last_volume, 200 - 88 * 200 / 332.0);
}

TEST_F(Fader, TheIconSwitchesTheStemOffAndBackToItsLevel)
{
    make();
    f->setVolume(150);
    h.tap(*f->trackTypeImageBtn);
    EXPECT_FALSE(f->trackTypeImageBtn->isSelected());
    EXPECT_EQ(mixer->volumes().back(), 0);
    // The tap has to store 150 before the level drops to 0, or the next tap would have only 0 to
    // go back to.
    EXPECT_EQ(f->last_volume, 150);
    EXPECT_DOUBLE_EQ(blockCentre(), centreFor(0));
    h.tap(*f->trackTypeImageBtn);
    EXPECT_TRUE(f->trackTypeImageBtn->isSelected());
    EXPECT_EQ(mixer->volumes().back(), 150);
    EXPECT_DOUBLE_EQ(blockCentre(), centreFor(150));
}

TEST_F(Fader, MoreButtonAsksForTheStemsEffects)
{
    make("Drums");
    h.tap(*f->moreBtnView);
    EXPECT_EQ(mixer->fx, std::vector<std::string>{"Drums"});
    EXPECT_TRUE(mixer->changes.empty());
}

TEST_F(Fader, IconsFollowTheStemTitle)
{
    struct Case
    {
        const char *title, *off, *on;
    };
    for (auto c : {Case{"Vocals", "ic_vocals_gray", "ic_vocals"},
                   Case{"Guitar", "ic_Guitar_gray", "ic_Guitar"},
                   Case{"Other", "ic_instruments_gray", "ic_instruments"}}) {
        make(c.title);
        EXPECT_EQ(f->trackTypeImageBtn->image(ui::StateNormal), ui::Image::named(c.off)) << c.title;
        EXPECT_EQ(f->trackTypeImageBtn->image(ui::StateSelected), ui::Image::named(c.on));
        EXPECT_EQ(ui::test::UiHarness::labelText(*f->titleLabel), c.title);
    }
    make("Theremin");
    EXPECT_FALSE(f->trackTypeImageBtn->image(ui::StateNormal));
    EXPECT_FALSE(f->trackTypeImageBtn->image(ui::StateSelected));
}

// The stems mixer's row of faders at scale 2 (into $TEMBRIX_KEEP_PNG when set, to look at).
TEST_F(Fader, RendersAMixerRow)
{
    LocalizedTexts localized;
    auto bg = std::make_shared<ui::View>(Rect(0, 0, 375, 812));
    bg->setBackgroundColor(colorFromHex("#1C1C1C"));
    h.show(bg);
    const char* titles[] = {"Vocals", "Bass", "Drums", "Piano"};
    for (int i = 0; i < 4; ++i) {
        auto fader = ui::make<VxTrackVolumeSlideView>(titles[i], Rect(i * 80, 0, 80, 400));
        bg->addSubview(fader);
        fader->setVolume(40.0 + 50 * i);
    }
    // The second fader's block is being dragged.
    h.touchDown({120, 204});
    // The finger stays down until the picture is saved, since the bubble is hidden again on
    // release.
    h.touchMove({120, 170});
    h.window().setScale(2);
    std::filesystem::path dir = home.path;
    if (const char* keep = std::getenv("TEMBRIX_KEEP_PNG")) dir = keep;
    ASSERT_TRUE(h.savePng(dir / "stem-faders.png"));
    h.touchUp({120, 170});
}
