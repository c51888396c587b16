/*
 * Checks the effect section views, the player strip and the scene sheet without an audio engine.
 * The views are built at fixed frames, their action methods are called directly in place of taps,
 * and the outcome is read from labels, selected button tags and the closures or delegates they
 * report to. Clips come in through dataArray and are shared by pointer, so a section's reset
 * writes into the very clips the test holds. User actions report, while setters and reloads have
 * to stay silent; many tests count reports to keep the two apart.
 */
#include "Common/Widgets/VxEffectsSetting.h"
#include "ScreenBase/VxCommonSectionView.h"
#include "ScreenBase/VxDistortionSectionView.h"
#include "ScreenBase/VxEqualizerSectionView.h"
#include "ScreenBase/VxFxPlayerView.h"
#include "ScreenBase/VxFxSectionView.h"

#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxHorizonSliderView.h"
#include "Common/Widgets/VxVerticalSliderView.h"
#include "support/ui/UiHarness.h"

#include "ui/Button.h"
#include "ui/DecimalText.h"
#include "ui/Label.h"

#include <gtest/gtest.h>

using ui::Rect;
using ui::test::UiHarness;

namespace {

// Sets only the three time fields; effect fields keep the model's defaults unless a test changes
// them.
VxFileModelPtr clipWith(double pos, double start, double end)
{
    auto c = std::make_shared<VxFileModel>();
    c->posOnTrack = pos;
    c->startTime = start;
    c->endTime = end;
    return c;
}

std::vector<double> xs(const std::vector<std::shared_ptr<ui::Button>>& buttons)
{
    std::vector<double> out;
    for (const auto& b : buttons) out.push_back(b->frame().minX());
    return out;
}

// Returns tags and not indexes, since the two differ in some sections: the first reverb button has
// tag 11 and the first equalizer button tag 1. An empty list means that no button is selected.
std::vector<long> selectedTags(const std::vector<std::shared_ptr<ui::Button>>& buttons)
{
    std::vector<long> out;
    for (const auto& b : buttons)
        if (b->isSelected()) out.push_back(b->tag());
    return out;
}

} // namespace

// The title chooses the format. Pitch gets a plus sign above zero, Tempo two decimals, Duration
// one decimal and an S, and other titles or none are rounded to whole numbers, so 49.6 reads 50.
TEST(FxLineSetting, ValueTextsFollowTheRowTitle)
{
    // max matters for Dry Wet: with a maximum of 1 the value is a fraction and 0.5 reads 50%, with
    // a maximum of 100 it is shown as it stands, without the sign.
    struct Case
    {
        std::optional<std::string> title;
        double value, max;
        const char* text;
    } cases[] = {
        {"Pitch", 0, 2400, "0"},          {"Pitch", 1200, 2400, "+1200"},
        {"Pitch", -300, 2400, "-300"},    {"Tempo", 1, 32, "1.00"},
        {"Tempo", 2, 32, "2.00"},         {"Dry Wet", 0.5, 1, "50%"},
        {"Dry Wet", 50, 100, "50"},       {"Duration", 1, 5, "1.0S"},
        {"Duration", 3.5, 5, "3.5S"},     {"Feedback", 49.6, 100, "50"},
        {std::nullopt, 7.2, 100, "7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VxFxLineSettingView::valueText(c.title, c.value, c.max), c.text)
            << c.title.value_or("(none)") << " " << c.value;
}

// A null parameter pointer is allowed and yields a range of 0 to 100 with the value at 0.
TEST(FxLineSetting, RowWithoutParametersOrResetKeepsItsLayout)
{
    auto plain = ui::make<VxFxLineSettingView>(std::string("Gain"), nullptr, true, 50,
                                               Rect(0, 0, 359, 40));
    EXPECT_EQ(plain->sliderParameters->minValue, 0);
    EXPECT_EQ(plain->sliderParameters->maxValue, 100);
    EXPECT_EQ(UiHarness::labelText(*plain->valueLabel), "0");
    EXPECT_EQ(plain->resetBtn->superview(), plain.get());

    // The reset button object exists even when the row has none to show; only its missing
    // superview tells the difference. The slider takes over 10 points of the freed width and the
    // value label moves right by the same amount.
    auto noReset = ui::make<VxFxLineSettingView>(std::string("Gain"), nullptr, false, 50,
                                                 Rect(0, 0, 359, 40));
    EXPECT_EQ(noReset->resetBtn->superview(), nullptr);
    EXPECT_EQ(noReset->valueLabel->frame().minX(), plain->valueLabel->frame().minX() + 10);
    EXPECT_EQ(noReset->horizonSliderView->frame().width(),
              plain->horizonSliderView->frame().width() + 10);
}

// The button must flip before the closure runs, because a listener reads the new state from the
// button itself. The first action selects it, so the second one has to be seen as false.
TEST(FxSectionFrame, RadioTogglesAndReportsAfterShowingItsState)
{
    auto section = ui::make<VxFxSectionView>(std::string("Delay"), Rect(0, 0, 359, 172));
    section->radioButtonAction(*section->radioButton);
    EXPECT_TRUE(section->radioButton->isSelected()) << "without a closure it only toggles";
    std::vector<bool> seen;
    section->radioButtonChecked = [&] { seen.push_back(section->radioButton->isSelected()); };
    section->radioButtonAction(*section->radioButton);
    EXPECT_EQ(seen, std::vector<bool>{false});
}

// Pins positions for a dialog 375 wide, where sections are inset by 8 on both sides and so are 359
// wide. It also pins what a fresh section shows before it has been given clips.
TEST(FxSections, OptionButtonsAndColumnsSitWhereTheDialogOf375PutsThem)
{
    const Rect frame(8, 0, 375 - 16, 286);
    auto reverb = ui::make<VxReverbSectionView>(frame);
    EXPECT_EQ(reverb->btnArray.size(), 12u);
    for (size_t row = 0; row < 4; ++row) {
        for (size_t col = 0; col < 3; ++col) {
            const auto& f = reverb->btnArray[row * 3 + col]->frame();
            // Columns are 116 apart starting at 10, rows 45 apart starting at 16. The array runs
            // row by row, so index 4 is the middle button of the second row.
            EXPECT_EQ(f.minX(), (std::vector<double>{10, 126, 242})[col]);
            EXPECT_EQ(f.minY(), 16 + 45.0 * row);
        }
    }
    // A new reverb section starts on scene 11, which belongs to the first button and not to the
    // last.
    EXPECT_EQ(selectedTags(reverb->btnArray), std::vector<long>{11});

    auto distortion = ui::make<VxDistortionSectionView>(Rect(8, 0, 359, 190));
    EXPECT_EQ(xs(distortion->btnArray), (std::vector<double>{10, 126, 242, 10, 126, 242}));
    EXPECT_EQ(selectedTags(distortion->btnArray), std::vector<long>{0});
    EXPECT_EQ(UiHarness::labelText(*distortion->drywetLineSettingView->valueLabel), "50");

    auto eq = ui::make<VxEqualizerSectionView>(Rect(8, 0, 359, 320));
    EXPECT_EQ(xs(eq->btnArray), (std::vector<double>{13, 82, 151, 220, 289}));
    ASSERT_EQ(eq->colSettingViews.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(eq->colSettingViews[i]->frame().minX(), 5 + 35.0 * i);
        EXPECT_EQ(UiHarness::labelText(*eq->colSettingViews[i]->curValueLabel), "0.0");
    }
    EXPECT_TRUE(selectedTags(eq->btnArray).empty());

    auto delay = ui::make<VxDelaySectionView>(Rect(8, 0, 359, 172));
    EXPECT_EQ(UiHarness::labelText(*delay->durationLineSettingView->valueLabel), "1.0S");
    EXPECT_EQ(delay->feedbackLineSettingView->frame().minY(),
              delay->durationLineSettingView->frame().maxY() + 2);
    // The delay rows are built without a visible reset, so their values can only be changed by
    // slider or setter.
    for (auto* row : {delay->durationLineSettingView.get(), delay->feedbackLineSettingView.get(),
                      delay->mixLineSettingView.get()})
        EXPECT_EQ(row->resetBtn->superview(), nullptr);
}

// Gains and type go through two closures that write to one log, which makes their order visible:
// gains are reported before the type.
TEST(FxEqualizer, PresetColumnMoveAndResetReportInOrder)
{
    auto eq = ui::make<VxEqualizerSectionView>(Rect(8, 0, 359, 320));
    std::vector<std::string> log;
    // One decimal per band and a trailing space, so the expected strings below must end in a space
    // too.
    auto text = [](const std::vector<float>& g) {
        std::string s;
        for (float v : g) s += ui::decimalText(v, 1) + " ";
        return s;
    };
    eq->equalizerChanged = [&](const std::vector<float>& g) { log.push_back("gains " + text(g)); };
    eq->equalizerTypeChanged = [&](EqualizerType t, const std::vector<float>& g) {
        log.push_back("type " + std::to_string(int(t)) + " " + text(g));
    };
    const std::string bass = "4.9 4.0 0.0 -4.0 -3.3 0.0 4.9 6.6 6.6 5.7 ";
    // Button index 1 carries tag 2, which is also the number of the Bass type; tags start at 1
    // because 0 is the type without a preset.
    eq->equalizerButtonAction(*eq->btnArray[1]);
    EXPECT_EQ(log, (std::vector<std::string>{"gains " + bass, "type 2 " + bass}));
    EXPECT_EQ(selectedTags(eq->btnArray), std::vector<long>{2});
    EXPECT_EQ(UiHarness::labelText(*eq->colSettingViews[9]->curValueLabel), "5.7");
    EXPECT_EQ(eq->selectedtype, EqualizerType::Bass);

    log.clear();
    auto& col = *eq->colSettingViews[5];
    // setValue only moves the slider and reports nothing. The call after it stands for the drag,
    // which is why the log holds a single pair of entries.
    col.verticalSlider->setValue(2.0);
    eq->sliderValueChanging(*col.verticalSlider, 2.0);
    const std::string moved = "4.9 4.0 0.0 -4.0 -3.3 2.0 4.9 6.6 6.6 5.7 ";
    // Only the sixth band changes, from 0.0 to 2.0, and the other nine keep their Bass gains. The
    // curve is no longer a preset, so the type becomes 0 and the button is deselected.
    EXPECT_EQ(log, (std::vector<std::string>{"gains " + moved, "type 0 " + moved}));
    EXPECT_EQ(UiHarness::labelText(*col.curValueLabel), "2.0");
    EXPECT_TRUE(selectedTags(eq->btnArray).empty());
    EXPECT_EQ(eq->selectedtype, EqualizerType::None);

    eq->equalizerButtonAction(*eq->btnArray[0]);
    log.clear();
    eq->resetAction(*eq->resetBtn);
    // Reset flattens the ten gains but sends no type report. The Pop button therefore stays
    // selected over a curve of zeros.
    EXPECT_EQ(log, (std::vector<std::string>{"gains 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 "}));
    EXPECT_EQ(selectedTags(eq->btnArray), std::vector<long>{1}) << "reset keeps the preset";
    EXPECT_EQ(eq->selectedtype, EqualizerType::Pop);
}

// This is the way in for stored clip data, whose gain list may have any length. It must not
// report, or showing a clip would count as an edit.
TEST(FxEqualizer, SetEqualizerShowsAClipsStateSilentlyWhateverTheListLength)
{
    auto eq = ui::make<VxEqualizerSectionView>(Rect(8, 0, 359, 320));
    int reports = 0;
    eq->equalizerChanged = [&](const std::vector<float>&) { ++reports; };
    eq->setEqualizer(EqualizerType::Pop, std::vector<float>(10, 1.0f));
    EXPECT_EQ(selectedTags(eq->btnArray), std::vector<long>{1});
    // A short list fills the first bands and sets the rest to 0, so the third band drops from 1.0
    // to 0.0 and keeps nothing of the previous call.
    eq->setEqualizer(EqualizerType::None, {3, -2});
    EXPECT_EQ(selectedTags(eq->btnArray), std::vector<long>{1}) << "None keeps the buttons";
    EXPECT_EQ(UiHarness::labelText(*eq->colSettingViews[1]->curValueLabel), "-2.0");
    EXPECT_EQ(UiHarness::labelText(*eq->colSettingViews[2]->curValueLabel), "0.0");
    // Four gains more than there are columns; the surplus is ignored.
    eq->setEqualizer(EqualizerType::None, std::vector<float>(14, 6.0f));
    EXPECT_EQ(UiHarness::labelText(*eq->colSettingViews[9]->curValueLabel), "6.0");
    EXPECT_EQ(reports, 0);
}

// Reset takes its values from the clips as they were on opening, pairing them with the working
// clips by track and position. When the two lists differ in shape there is no such pairing, and
// nothing may be changed or reported.
TEST(FxSections, RowResetsRestoreFromTheOpeningClipsOnlyWhenTheShapesMatch)
{
    auto a1 = clipWith(0, 0, 1), a2 = clipWith(1, 0, 1), b1 = clipWith(0, 0, 1);
    a1->pitch = 100;
    a2->pitch = 200;
    b1->pitch = 300;
    a1->distortionDryWetMix = 10;
    a2->distortionDryWetMix = 20;
    b1->distortionDryWetMix = 30;
    const VxTrackList initial{{a1, a2}, {b1}};
    // Deep copies are needed here. Copying the list alone would share the clips, and the loop
    // below would overwrite the opening values that reset has to bring back.
    VxTrackList working{{a1->deepCopy(), a2->deepCopy()}, {b1->deepCopy()}};
    vxForEachClip(working, [](VxFileModel& c) {
        c.pitch = 0;
        c.distortionDryWetMix = 99;
    });

    auto common = ui::make<VxCommonSectionView>(std::string("Common"), Rect(8, 12, 359, 134));
    common->dataArray = working;
    std::vector<double> reported;
    common->pitchChanged = [&](double v) { reported.push_back(v); };
    VxTrackList given = {{a1, a2}};
    // The closure is asked at the moment of the reset and captures given by reference, so
    // assigning given changes what the next reset finds.
    common->getInitDataArray = [&] { return given; };
    common->pitchLineSettingView->resetAction(*common->pitchLineSettingView->resetBtn);
    EXPECT_TRUE(reported.empty()) << "one track against two changes nothing";
    EXPECT_EQ(working[0][0]->pitch, 0);
    given = {};
    common->pitchLineSettingView->resetAction(*common->pitchLineSettingView->resetBtn);
    EXPECT_TRUE(reported.empty());

    given = initial;
    common->pitchLineSettingView->resetAction(*common->pitchLineSettingView->resetBtn);
    // There is one report for three clips and it carries the last clip's value, 300. The clips
    // themselves get back their own 100 and 200, and the label follows the report.
    EXPECT_EQ(reported, std::vector<double>{300});
    EXPECT_EQ(working[0][0]->pitch, 100);
    EXPECT_EQ(working[0][1]->pitch, 200);
    EXPECT_EQ(UiHarness::labelText(*common->pitchLineSettingView->valueLabel), "+300");

    auto distortion = ui::make<VxDistortionSectionView>(Rect(8, 0, 359, 190));
    // This section holds the opening clips in a field and not behind a closure, but follows the
    // same rule: one report with the last value, and separate values for the clips.
    distortion->initDataArray = initial;
    distortion->dataArray = working;
    std::vector<double> dw;
    distortion->drywetChanged = [&](double v) { dw.push_back(v); };
    distortion->resetDryWet();
    EXPECT_EQ(dw, std::vector<double>{30});
    EXPECT_EQ(working[0][1]->distortionDryWetMix, 20);
}

// Reload copies the first clip into the controls and never the other way round, so a scene without
// a button has to survive in the clip unchanged.
TEST(FxSections, ReloadShowsTheFirstClipAndNoButtonForAnUnknownScene)
{
    auto c = clipWith(0, 0, 1);
    c->scene = 12;
    c->reverbsDryWetMix = 0.3;
    c->distortion = 4;
    c->distortionDryWetMix = 30;
    auto reverb = ui::make<VxReverbSectionView>(Rect(8, 0, 359, 286));
    // Index 3 is scene 2, as the first button is scene 11 and the others follow from 0. It is
    // selected before the clips are assigned, so the clip's scene 12 is not overwritten.
    reverb->selectScene(*reverb->btnArray[3]);
    reverb->dataArray = {{c}};
    reverb->reloadData();
    EXPECT_TRUE(selectedTags(reverb->btnArray).empty());
    EXPECT_EQ(reverb->selectedScene, 2) << "kept from before";
    EXPECT_EQ(c->scene, 12);
    // Reverb stores its mix as a fraction, so 0.3 reads 30%, while distortion stores 0 to 100 and
    // shows 30 without a sign.
    EXPECT_EQ(UiHarness::labelText(*reverb->dryWetLineSettingView->valueLabel), "30%");

    auto distortion = ui::make<VxDistortionSectionView>(Rect(8, 0, 359, 190));
    int reports = 0;
    distortion->distortionChanged = [&](int64_t) { ++reports; };
    distortion->dataArray = {{c}};
    distortion->reloadData();
    EXPECT_EQ(selectedTags(distortion->btnArray), std::vector<long>{4});
    EXPECT_EQ(UiHarness::labelText(*distortion->drywetLineSettingView->valueLabel), "30");
    EXPECT_EQ(reports, 0);
    // The same selection made by a tap does report, once, in contrast to the reload above.
    distortion->distortionButtonAction(*distortion->btnArray[2]);
    EXPECT_EQ(selectedTags(distortion->btnArray), std::vector<long>{2});
    EXPECT_EQ(reports, 1);
}

TEST(FxDelay, EachRowReportsThroughItsOwnClosure)
{
    auto delay = ui::make<VxDelaySectionView>(Rect(8, 0, 359, 172));
    std::vector<std::string> log;
    delay->durationChanged = [&](double) { log.push_back("duration"); };
    delay->feedbackChanged = [&](double v) { log.push_back("feedback " + ui::decimalText(v, 0)); };
    delay->drywetChanged = [&](double) { log.push_back("drywet"); };
    auto& slider = *delay->feedbackLineSettingView->horizonSliderView;
    slider.setValue(70);
    // The section recognises the row by the slider object it is handed, so the slider must be the
    // row's own for the right closure to run.
    delay->sliderValueChanging(slider, 70);
    EXPECT_EQ(log, std::vector<std::string>{"feedback 70"});
    // Setting all three values updates the labels without reaching a closure, so the log stays at
    // one entry.
    delay->setValues(3.5f, 20, 40);
    EXPECT_EQ(UiHarness::labelText(*delay->durationLineSettingView->valueLabel), "3.5S");
    EXPECT_EQ(log.size(), 1u);
}

// A clip ends at its position plus its trimmed length divided by its speed. At pitchRate 2 that is
// 5 + 10 / 2 = 10, and at rate 0.5 it is 5 + 10 / 0.5 = 25. Without clips the total is 0.
TEST(FxPlayerView, TotalIsTheLatestClipEnd)
{
    struct Case
    {
        double pos, start, end, pitchRate, rate, total;
    } cases[] = {
        {0, 0, 83.4, 1, 1, 83.4},
        {5, 0, 10, 2, 1, 10},
        {5, 0, 10, 1, 0.5, 25},
    };
    for (const auto& c : cases) {
        auto clip = clipWith(c.pos, c.start, c.end);
        clip->pitchRate = c.pitchRate;
        clip->rateEffectItem->rate = c.rate;
        EXPECT_DOUBLE_EQ(VxFxPlayerView::totalTime({{clip}}), c.total);
    }
    EXPECT_EQ(VxFxPlayerView::totalTime({}), 0);
}

namespace {

// Keeps the on flag of play events in order. The pointer form of any_cast gives null for another
// type, so foreign events are skipped without an exception.
struct Events : VxFxDelegate
{
    std::vector<bool> plays;
    void transfer(const std::any& e) override
    {
        if (auto* ev = std::any_cast<VxFxEvent>(&e)) plays.push_back(ev->on);
    }
};

} // namespace

// The strip runs on the harness clock alone. At the end of the clip it reports a stop and a new
// start, and with a total of 0 it must stop for good, since restarting would loop without end.
TEST(FxPlayerView, PlaysRestartsAtTheEndAndStopsOnAnEmptyTotal)
{
    UiHarness h;
    auto strip = ui::make<VxFxPlayerView>("#434343", "#FFFFFF", 4, Rect(0, 70, 375, 60));
    h.show(strip);
    auto events = std::make_shared<Events>();
    strip->delegate = events;
    strip->dataArray = {{clipWith(0, 0, 83.4)}};
    strip->resetProgress();
    // Seconds are cut and not rounded: 83.4 is one minute and 23 seconds.
    EXPECT_EQ(UiHarness::labelText(*strip->timeLabel), "00:00/01:23");
    EXPECT_DOUBLE_EQ(*strip->playProgress->parameters->maxValue, 83.4);

    strip->playBtnAction(*strip->playBtn);
    h.runClock(2.3);
    EXPECT_EQ(UiHarness::labelText(*strip->timeLabel), "00:02/01:23");
    // 2.3 + 82 = 84.3 seconds, which is 0.9 past the end at 83.4. That explains the false and true
    // in the log and a position below 1.
    h.runClock(82);
    EXPECT_EQ(events->plays, (std::vector<bool>{true, false, true}));
    EXPECT_LT(strip->playProgress->currentValue(), 1.0);
    // The strip is still playing after its restart; this tap pauses it before the clips are
    // exchanged.
    strip->playBtnAction(*strip->playBtn);

    events->plays.clear();
    strip->dataArray = {{clipWith(0, 0, 0)}};
    strip->resetProgress();
    strip->playBtnAction(*strip->playBtn);
    h.runClock(1);
    // Play is reported before the empty total is noticed, so the stop follows as a second event
    // and the timer is released.
    EXPECT_EQ(events->plays, (std::vector<bool>{true, false}));
    EXPECT_FALSE(strip->playBtn->isSelected());
    EXPECT_FALSE(strip->timer);
}

namespace {

struct SheetListener : EffectsSettingDelegate
{
    std::vector<int64_t> scenes;
    int closes = 0;
    void sceneChecked(int64_t scene) override { scenes.push_back(scene); }
    void closeEffectsSetting() override { ++closes; }
};

// Returns the tag of the one red button, -1 if there is none and -2 if there are several. A
// highlight left behind by an earlier choice thus fails the test even when the new one is right.
long redButton(const VxEffectsSetting& sheet)
{
    long tag = -1;
    int count = 0;
    for (const auto& b : sheet.btnArray) {
        if (b->backgroundColor() == colorFromHex("#FF0000")) {
            tag = b->tag();
            ++count;
        }
    }
    return count == 1 ? tag : (count == 0 ? -1 : -2);
}

} // namespace

// Scenes set from outside stay silent. Taps report only when the scene really changes, and closing
// keeps the choice.
TEST(EffectsSettingSheet, ChoosesScenesAndReportsOnlyChanges)
{
    auto sheet = ui::make<VxEffectsSetting>(Rect(0, 0, 375, 812));
    auto listener = std::make_shared<SheetListener>();
    sheet->delegate = listener;
    ASSERT_EQ(sheet->btnArray.size(), 12u);
    EXPECT_EQ(redButton(*sheet), 11);
    EXPECT_EQ(sheet->bgView->frame(), Rect(0, 400, 375, 412));

    sheet->setDefaultScene(4);
    EXPECT_EQ(redButton(*sheet), 4);
    // No button has tag 10, so the highlight disappears, but selectScene keeps the last scene that
    // had one.
    sheet->setDefaultScene(10);
    EXPECT_EQ(redButton(*sheet), -1);
    EXPECT_EQ(sheet->selectScene, 4);
    EXPECT_TRUE(listener->scenes.empty());

    auto tap = [&](long tag) {
        for (const auto& b : sheet->btnArray)
            if (b->tag() == tag) sheet->buttonAction(*b);
    };
    tap(5);
    // Tapping the current scene again is no change, so three taps give two reports.
    tap(5);
    tap(11);
    EXPECT_EQ(listener->scenes, (std::vector<int64_t>{5, 11}));
    EXPECT_EQ(redButton(*sheet), 11);
    sheet->closeAction(*sheet->closeBtn);
    EXPECT_EQ(listener->closes, 1);
    EXPECT_EQ(sheet->selectScene, 11);
}
