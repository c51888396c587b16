/*
 * Builds the distortion and delay sections and turns slider moves and button taps into callbacks.
 * Distortion shows a grid of presets above one mix row, and can reload from the first working clip
 * or reset its mix from the initial clips. Delay stacks three rows and finds the callback for a
 * moved slider by comparing addresses. In both, setupViews creates the controls that the other
 * methods use without checking, so it has to run first.
 */
#include "ScreenBase/VxDistortionSectionView.h"

#include "Common/Widgets/VxHorizonSliderView.h"

#include "ui/Button.h"

using ui::Rect;

VxDistortionSectionView::VxDistortionSectionView(const Rect& frame)
    : VxFxSectionView("Distortion", frame),
      btnTitles{"Drums Brush",      "Drums Beats",     "LoFi",
                "BrokenSpeaker",    "CellphoneConcert", "multiDecimated1"},
      btnTypes{0, 1, 2, 3, 4, 5}
{
}

void VxDistortionSectionView::setupViews()
{
    VxFxSectionView::setupViews();
    const double W = bounds().width();
    bgButtonsView = std::make_shared<ui::View>(Rect(0, titleHeight, W, 80));
    addSubview(bgButtonsView);
    // The mix row runs from 0 to 100 with 50 as its default, and starts 15 below the button area.
    drywetLineSettingView = vxMakeFxRow(
        "Dry Wet", std::dynamic_pointer_cast<VxSliderDelegate>(sharedFromThis()), 0, 100, 50,
        true, 60, Rect(0, bgButtonsView->frame().maxY() + 15, W, 50));
    drywetLineSettingView->resetClicked = [this] { resetDryWet(); };
    addSubview(drywetLineSettingView);
    // The width left over by three buttons of 106 makes four equal gaps: 430 gives (430 - 318) / 4
    // = 28, so the columns start at 28, 162 and 296.
    const int w = (static_cast<int>(W) - 318) / 4;
    for (size_t i = 0; i < btnTitles.size(); ++i) {
        const int col = static_cast<int>(i % 3), row = static_cast<int>(i / 3);
        auto b = makeOptionButton(
            btnTitles[i], btnTypes[i],
            [this](ui::Button& sender) { distortionButtonAction(sender); },
            Rect(w + col * (w + 106), 16 + row * 45, 106, 29));
        bgButtonsView->addSubview(b);
        btnArray.push_back(b);
    }
    btnArray.front()->setSelected(true);
}

void VxDistortionSectionView::distortionButtonAction(ui::Button& button)
{
    // The selection is stored and shown before the report, so a listener that reads
    // selectedDistortion sees the new preset.
    selectedDistortion = button.tag();
    vxSelectOnly(btnArray, button.tag());
    if (distortionChanged) distortionChanged(selectedDistortion);
}

void VxDistortionSectionView::reloadData()
{
    auto c = vxFirstClip(dataArray);
    if (!c) return;
    drywetLineSettingView->setValue(c->distortionDryWetMix);
    // When vxSelectOnly answers false, selectedDistortion keeps its earlier value. Reloading does
    // not call distortionChanged.
    if (vxSelectOnly(btnArray, static_cast<long>(c->distortion))) selectedDistortion = c->distortion;
}

void VxDistortionSectionView::resetDryWet()
{
    // An empty result leaves both the row and the listener untouched.
    const auto v = vxRestoreField(initDataArray, dataArray, &VxFileModel::distortionDryWetMix);
    if (!v) return;
    drywetLineSettingView->setValue(*v);
    if (drywetChanged) drywetChanged(*v);
}

void VxDistortionSectionView::sliderValueChanging(VxBaseSliderView& slider, double)
{
    auto* s = dynamic_cast<VxHorizonSliderView*>(&slider);
    if (!s) return;
    const double v = s->currentValue();
    drywetLineSettingView->setValue(v);
    if (drywetChanged) drywetChanged(v);
}

void VxDelaySectionView::setupViews()
{
    VxFxSectionView::setupViews();
    setupLineSettings();
}

void VxDelaySectionView::setupLineSettings()
{
    const double W = bounds().width();
    auto self = std::dynamic_pointer_cast<VxSliderDelegate>(sharedFromThis());
    double y = titleHeight + 8;
    // Captures y by reference: each call places a row and moves y to 2 below it, so the order of
    // the calls is the order on screen. With rows 40 high, they start 8, 50 and 92 below the
    // title.
    auto row = [&](const char* title, double max, double def) {
        auto r = vxMakeFxRow(title, self, 0, max, def, false, 70, Rect(0, y, W, 40));
        addSubview(r);
        y = r->frame().maxY() + 2;
        return r;
    };
    durationLineSettingView = row("Duration", 5, 1);
    feedbackLineSettingView = row("Feedback", 100, 50);
    mixLineSettingView = row("Dry Wet", 100, 50);
}

// Only shows the given values; it calls none of the three callbacks itself.
void VxDelaySectionView::setValues(float duration, float feedback, float dryWet)
{
    durationLineSettingView->setValue(duration);
    feedbackLineSettingView->setValue(feedback);
    mixLineSettingView->setValue(dryWet);
}

void VxDelaySectionView::sliderValueChanging(VxBaseSliderView& slider, double)
{
    auto* s = dynamic_cast<VxHorizonSliderView*>(&slider);
    if (!s) return;
    const double v = s->currentValue();
    // Points at the callback members rather than copying them. A new row needs an entry here, or
    // its moves are dropped.
    const std::pair<VxFxLineSettingView*, std::function<void(double)>*> rows[] = {
        {durationLineSettingView.get(), &durationChanged},
        {feedbackLineSettingView.get(), &feedbackChanged},
        {mixLineSettingView.get(), &drywetChanged},
    };
    for (auto [row, report] : rows) {
        if (row->horizonSliderView.get() != s) continue;
        row->setValue(v);
        // The row shows the value even when no callback is set.
        if (*report) (*report)(v);
        return;
    }
}
