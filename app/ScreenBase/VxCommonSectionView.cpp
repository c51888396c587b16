/*
 * Builds the pitch and tempo section and the reverb section, and carries values between their
 * controls and the outside. A moved slider arrives in sliderValueChanging, which updates the row
 * and then calls the matching callback; the pitch and tempo section first writes the value into
 * its working clips. Resets take the value from the initial clips and follow the same path out.
 * setupViews must run before the other methods, since they use the rows and buttons it creates.
 */
#include "ScreenBase/VxCommonSectionView.h"

#include "Common/Widgets/VxHorizonSliderView.h"

#include "foundation/Log.h"
#include "ui/Button.h"

#include <cmath>

using ui::Rect;

void VxCommonSectionView::setupViews()
{
    VxFxSectionView::setupViews();
    setupPitchRow();
    setupTempoRow();
    // The section is its own effect delegate, and transfer below receives the events.
    // sharedFromThis needs an object already held by a shared pointer, so this cannot move into a
    // constructor.
    delegate = std::dynamic_pointer_cast<VxFxDelegate>(sharedFromThis());
    pitchLineSettingView->resetClicked = [this] {
        resetRow(&VxFileModel::pitch, *pitchLineSettingView, pitchChanged);
    };
    tempoLineSettingView->resetClicked = [this] {
        resetRow(&VxFileModel::pitchRate, *tempoLineSettingView, tempoChanged);
    };
}

void VxCommonSectionView::setupPitchRow()
{
    const double W = bounds().width(), h = (bounds().height() - titleHeight) / 2;
    // The two rows split the height under the title: if the section were 200 high and the title
    // 40, each row would get 80.
    pitchLineSettingView =
        vxMakeFxRow("Pitch", std::dynamic_pointer_cast<VxSliderDelegate>(sharedFromThis()),
                    -2400, 2400, 0, true, 50, Rect(0, titleHeight, W, h));
    addSubview(pitchLineSettingView);
}

void VxCommonSectionView::setupTempoRow()
{
    const double W = bounds().width(), h = (bounds().height() - titleHeight) / 2;
    tempoLineSettingView =
        vxMakeFxRow("Tempo", std::dynamic_pointer_cast<VxSliderDelegate>(sharedFromThis()),
                    0.03125, 32, 1, true, 50,
                    Rect(0, pitchLineSettingView->frame().maxY(), W, h));
    addSubview(tempoLineSettingView);
}

void VxCommonSectionView::reloadData()
{
    if (auto c = vxFirstClip(dataArray)) pitchLineSettingView->setValue(c->pitch);
}

void VxCommonSectionView::sliderValueChanging(VxBaseSliderView& slider, double)
{
    auto* s = dynamic_cast<VxHorizonSliderView*>(&slider);
    if (!s) return;
    const double v = s->currentValue();
    // The row is recognised by comparing slider addresses; a slider belonging to neither row is
    // ignored.
    const bool pitch = s == pitchLineSettingView->horizonSliderView.get();
    if (!pitch && s != tempoLineSettingView->horizonSliderView.get()) return;
    // The conditional picks the member itself, not a copy, so the assignment lands in the clip.
    // Clips are written before the report, so a listener that reads them finds the new value.
    vxForEachClip(dataArray, [&](VxFileModel& c) { (pitch ? c.pitch : c.pitchRate) = v; });
    (pitch ? pitchLineSettingView : tempoLineSettingView)->setValue(v);
    const auto& report = pitch ? pitchChanged : tempoChanged;
    if (report) report(v);
}

void VxCommonSectionView::transfer(const std::any& event)
{
    // The pointer form of any_cast gives null on another type instead of throwing, so unknown
    // events reach the log line.
    if (std::any_cast<VxFxEvent>(&event)) return;
    fnd::log(std::string("VxCommonSectionView transfer unmatch=") + event.type().name());
}

// The member pointer lets pitch and tempo share this code. Without a source of initial clips, or
// when no value comes back, the row stays as it is and nothing is reported.
void VxCommonSectionView::resetRow(double VxFileModel::*field, VxFxLineSettingView& row,
                                   const std::function<void(double)>& report)
{
    if (!getInitDataArray) return;
    const auto v = vxRestoreField(getInitDataArray(), dataArray, field);
    if (!v) return;
    row.setValue(*v);
    if (report) report(*v);
}

VxReverbSectionView::VxReverbSectionView(const Rect& frame)
    : VxFxSectionView("Reverb", frame),
      btnTitles{"Disable",     "Small Room",     "Medium Room",   "Large Room",
                "Medium Hall", "Large Hall",     "Plate",         "Medium Chamber",
                "Large Chamber", "Cathedral",    "Large Room 2",  "Medium Hall 2"},
      btnTypes{11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}
{
}

void VxReverbSectionView::setupViews()
{
    VxFxSectionView::setupViews();
    const double W = bounds().width();
    bgButtonsView = std::make_shared<ui::View>(Rect(0, 40, W, 180));
    addSubview(bgButtonsView);
    dryWetLineSettingView =
        vxMakeFxRow("Dry Wet", std::dynamic_pointer_cast<VxSliderDelegate>(sharedFromThis()), 0,
                    1, 0.5, true, 60, Rect(0, 220, W, 60));
    dryWetLineSettingView->resetClicked = [this] { resetDryWet(); };
    addSubview(dryWetLineSettingView);
    // Three buttons of 106 take 318, and the rest is split into four equal gaps. A width of 390
    // gives a gap of 18 and left edges at 18, 142 and 266. The fourth row starts at 151 and ends
    // at 180, the container's height.
    const int g = (static_cast<int>(std::trunc(W)) - 318) / 4;
    for (size_t i = 0; i < btnTitles.size(); ++i) {
        const int col = static_cast<int>(i % 3), row = static_cast<int>(i / 3);
        auto b = makeOptionButton(
            btnTitles[i], btnTypes[i],
            [this](ui::Button& sender) { reverbButtonAction(sender); },
            Rect(g + col * (g + 106), 16 + row * 45, 106, 29));
        bgButtonsView->addSubview(b);
        btnArray.push_back(b);
    }
    // The first button is "Disable" with type 11, which matches the initial selectedScene.
    btnArray.front()->setSelected(true);
}

void VxReverbSectionView::selectScene(ui::Button& button)
{
    selectedScene = button.tag();
    vxSelectOnly(btnArray, button.tag());
    if (sceneChanged) sceneChanged(selectedScene);
}

void VxReverbSectionView::reloadData()
{
    auto c = vxFirstClip(dataArray);
    if (!c) return;
    dryWetLineSettingView->setValue(c->reverbsDryWetMix);
    // selectedScene follows the clip only when vxSelectOnly answers true. Unlike a tap, a reload
    // does not call sceneChanged.
    if (vxSelectOnly(btnArray, static_cast<long>(c->scene))) selectedScene = c->scene;
}

void VxReverbSectionView::resetDryWet()
{
    if (!getInitDataArray) return;
    const auto v = vxRestoreField(getInitDataArray(), dataArray, &VxFileModel::reverbsDryWetMix);
    if (!v) return;
    dryWetLineSettingView->setValue(*v);
    if (drywetChanged) drywetChanged(*v);
}

void VxReverbSectionView::sliderValueChanging(VxBaseSliderView& slider, double)
{
    auto* s = dynamic_cast<VxHorizonSliderView*>(&slider);
    if (!s) return;
    // This section has a single row, so the slider needs no further matching.
    const double v = s->currentValue();
    dryWetLineSettingView->setValue(v);
    if (drywetChanged) drywetChanged(v);
}
