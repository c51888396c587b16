/*
 * Lays out two mirrored meters with a record button between them and passes taps to a weakly held
 * delegate; the gains are left for the owner to write.
 */
#include "Recording/VxRecordingWaveView.h"

#include "Common/Widgets/VxMediaViewTools.h"

#include "ui/Image.h"

VxRecordingWaveView::VxRecordingWaveView(const ui::Rect& frame) : ui::View(frame)
{
    setBackgroundColor(ui::Color::clear());
}

void VxRecordingWaveView::setupViews()
{
    const double w = frame().width();
    // For width 370 each meter is 180 square, at x 0 and 190. The button spans y 144.5 to 215.5,
    // and being added last it lies over both meters.
    const double h = (w - 10) / 2;
    leftWaveView =
        std::make_shared<VxRecordingSingleWaveView>(WaveSide::left, ui::Rect(0, 0, h, h));
    rightWaveView =
        std::make_shared<VxRecordingSingleWaveView>(WaveSide::right, ui::Rect(h + 10, 0, h, h));
    addSubview(leftWaveView);
    addSubview(rightWaveView);

    playBtn = std::make_shared<ui::Button>(ui::Rect(w / 2 - 35.5, h - 35.5, 71, 71));
    playBtn->setImage(ui::Image::named("rec_start"), ui::StateNormal);
    playBtn->setImage(ui::Image::named("rec_stop"), ui::StateSelected);
    std::weak_ptr<ui::View> weak = sharedFromThis();
    playBtn->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto v = weak.lock()) static_cast<VxRecordingWaveView&>(*v).playButtonAction();
    });
    addSubview(playBtn);
}

void VxRecordingWaveView::playButtonAction()
{
    // The state flips before the delegate is told, so the delegate reads the new state: selected
    // means start.
    VxMediaViewTools::playHapticFeedback();
    playBtn->setSelected(!playBtn->isSelected());
    if (auto d = delegate.lock()) d->recordButtonTapped(*playBtn);
}
