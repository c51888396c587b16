/*
 * Drives the panel that changes one stem's effects apart from the mix. Panel opens the mixer on
 * two two-second stems and brings up the panel for "Vocals"; the tests then move virtual time or
 * call the panel's handlers directly, and compare its model, its audio graph and its labels. An
 * export passes the edited stem back through the mixer's oneTrackData.
 */
#include "app/Separator/MixerSession.h"

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Render.h"

#include <cairo.h>

#include <cmath>
#include <vector>

namespace {

struct Panel : MixerSession
{
    VxSeparatorFxView* panel = nullptr;

    Panel()
    {
        makeFiles(2, 2);
        open(2);
        mixer->showTrackFx("Vocals");
        panel = mixer->trackFxView.get();
    }
    std::string time() { return ui::test::UiHarness::labelText(*panel->timeLabel); }
    float previewVolume()
    {
        // The stem must already have nodes in the graph, so tests read this after the preview has
        // started.
        return panel->audioGraphCtrl->nodesFor(*panel->fileModel)->player->volume();
    }
    float previewRate()
    {
        const auto* nodes = panel->audioGraphCtrl->nodesFor(*panel->fileModel);
        // Without a time-pitch node the result is -1, which matches no expected rate and fails the
        // comparison.
        return nodes && nodes->timePitch ? nodes->timePitch->rate() : -1;
    }
};

} // namespace

TEST(SeparatorFxPanel, ThePreviewStartsAfterLoadingAndCountsInTenths)
{
    Panel s;
    ASSERT_TRUE(s.panel);
    // The preview has to begin between 0.25 s and 0.35 s after the fixture is built.
    s.ui.runClock(0.25);
    EXPECT_FALSE(s.panel->isPreviewing());
    s.ui.runClock(0.1);
    ASSERT_TRUE(s.panel->isPreviewing());
    EXPECT_EQ(s.time().substr(0, 4), "0.00");
    std::vector<double> seen;
    for (int i = 0; i < 8; ++i) {
        s.ui.runClock(0.1);
        seen.push_back(std::stod(s.time()));
    }
    for (size_t i = 0; i < seen.size(); ++i) {
        // Ten times a reading must be whole: 0.3 passes, while 0.35 gives 3.5 and fails.
        EXPECT_NEAR(seen[i] * 10, std::round(seen[i] * 10), 1e-9) << seen[i];
        if (i) EXPECT_GE(seen[i], seen[i - 1]);
    }
    EXPECT_GT(seen.back(), 0.5);
    EXPECT_EQ(s.time().substr(4), "/2.00");

    // At the end of the stem it starts again from 0 and keeps playing.
    s.ui.runClock(1.3);
    // By now 2.1 to 2.2 s have passed since the start, so the two-second stem has wrapped once.
    EXPECT_TRUE(s.panel->isPreviewing());
    EXPECT_EQ(s.panel->currentTimeOfPlay, 0);
    EXPECT_LT(std::stod(s.time()), 0.5) << s.time();
}

TEST(SeparatorFxPanel, TheSwitchLooksDifferentOnAndOff)
{
    Panel s;
    auto& radio = *s.panel->radioBgBtn;
    auto pixels = [&] {
        cairo_surface_t* r = ui::renderView(radio);
        cairo_surface_flush(r);
        const unsigned char* d = cairo_image_surface_get_data(r);
        // The bytes are copied out before the surface is destroyed; stride times height covers
        // whole rows including padding.
        std::vector<unsigned char> out(d, d + size_t(cairo_image_surface_get_stride(r)) *
                                                  cairo_image_surface_get_height(r));
        cairo_surface_destroy(r);
        return out;
    };
    const auto off = pixels();
    s.ui.tap(radio);
    ASSERT_TRUE(radio.isSelected());
    EXPECT_NE(pixels(), off);
    s.ui.tap(radio);
    ASSERT_FALSE(radio.isSelected());
    EXPECT_EQ(pixels(), off);
}

TEST(SeparatorFxPanel, AnEffectSliderSwitchesTheEffectsOnLiveAndOffRestores)
{
    Panel s;
    s.run(0.4);
    ASSERT_TRUE(s.panel->isPreviewing());
    auto& p = *s.panel;
    ASSERT_FALSE(p.radioBgBtn->isSelected());
    // The test sets the slider and calls its handler with the same number; 50 percent becomes 0.5
    // in the model and in the playing node.
    p.volumeSlider->setValue(50);
    p.sliderValueChanging(*p.volumeSlider, 50);
    EXPECT_TRUE(p.radioBgBtn->isSelected());
    EXPECT_DOUBLE_EQ(p.fileModel->volumeEffectItem->volume, 0.5);
    EXPECT_FLOAT_EQ(s.previewVolume(), 0.5f);
    EXPECT_DOUBLE_EQ(s.mixer->realDataArray[0]->volumeEffectItem->volume, 1.0)
        << "the stem in the mix stays";

    p.subdivsionSlider->setValue(2);
    p.sliderValueChanging(*p.subdivsionSlider, 2);
    EXPECT_FLOAT_EQ(s.previewRate(), 2.0f);
    // The sliders have already switched the effects on, so this one toggle turns them off.
    p.radioAction(); // off
    EXPECT_FALSE(p.radioBgBtn->isSelected());
    EXPECT_DOUBLE_EQ(p.fileModel->volumeEffectItem->volume, 1.0);
    EXPECT_DOUBLE_EQ(p.fileModel->pitchRate, 1.0);
    EXPECT_FLOAT_EQ(s.previewVolume(), 1.0f);
    EXPECT_FLOAT_EQ(s.previewRate(), 1.0f);

    // Export after switching off hands over the loaded values.
    p.exportAction();
    ASSERT_TRUE(s.mixer->oneTrackData);
    EXPECT_DOUBLE_EQ(s.mixer->oneTrackData->volumeEffectItem->volume, 1.0);
    EXPECT_DOUBLE_EQ(s.mixer->oneTrackData->pitchRate, 1.0);
    EXPECT_TRUE(p.isHidden());
    EXPECT_FALSE(p.isPreviewing());
}

TEST(SeparatorFxPanel, ARateChangeWhilePausedKeepsTheSameFractionOfTheStem)
{
    Panel s;
    s.run(0.4);
    auto& p = *s.panel;
    p.stopPreview();
    EXPECT_NEAR(p.progressSlider->parameters->maxValue.value_or(0), 2, 1e-9);
    // Second 1 of 2 is the halfway point; at rate 2 the stem lasts 1 s, so halfway becomes 0.5.
    p.progressSlider->setValue(1);
    p.subdivsionSlider->setValue(2);
    p.sliderValueChanging(*p.subdivsionSlider, 2);
    EXPECT_NEAR(p.progressSlider->parameters->maxValue.value_or(0), 1, 1e-9);
    EXPECT_NEAR(p.progressSlider->currentValue(), 0.5, 0.01);
    EXPECT_EQ(s.time(), "0.50/1.00");
}
