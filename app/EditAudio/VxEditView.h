#pragma once

#include "EditAudio/EditAudioDelegate.h"
#include "EditAudio/EditViewType.h"

#include "ui/View.h"

#include <memory>
#include <optional>

namespace ui {
class Button;
class Control;
class GestureRecognizer;
class ImageView;
class Label;
} // namespace ui

class VxSlideFadeView;

// The clip panel: laid over the whole window, it edits one value of a clip or a track. Fade and
// speed show a bottom sheet whose confirm button hands the result to the delegate; volume and
// pan show a small floating control at an anchor point that reports every change at once. A
// tap on the dimmed area closes the panel. Open panels with VxEditView::show. Main thread only.
class VxEditView : public ui::View
{
public:
    // Builds a panel of the mode and adds it to the key window above everything: value is the
    // fade-in length, volume, speed or pan; secondValue the fade-out length; clipLength the
    // clip's end minus start time (fade). Gives null and adds nothing for `blank` or without a
    // key window.
    static std::shared_ptr<VxEditView> show(EditViewType mode, double value, double secondValue,
                                            ui::Point anchor, double clipLength,
                                            std::weak_ptr<EditAudioDelegate> delegate);

    // Builds the controls of the mode; frame is the whole screen. Use show() to open a panel.
    VxEditView(EditViewType mode, std::optional<double> value, const ui::Rect& frame,
               double secondValue, ui::Point anchor, double clipLength);
    void setupViews() override;

    EditViewType editType() const { return mode; }
    std::optional<double> editValue;
    std::weak_ptr<EditAudioDelegate> delegate;

    double totalTime = 0;
    double fadeInValue = 0;
    double fadeOutValue = 0;
    double speedValue = 1.1;
    double volumValue = 1;
    double panValue = 0;

    // Speed mode: writes editValue into the tip text.
    void updateValueDisplay();
    // Confirm: closes the panel, then hands the mode's result to the delegate.
    void sure();
    // Closes the panel without a result.
    void hide();

    // The dim layer and the bottom sheet.
    std::shared_ptr<ui::View> dimBackgroundView;
    std::shared_ptr<ui::View> contentView;
    std::shared_ptr<ui::Label> titleLabeL;
    std::shared_ptr<ui::Button> sureBtn;
    std::shared_ptr<ui::View> splitLine;
    // Fade mode.
    std::shared_ptr<VxSlideFadeView> fadeInView;
    std::shared_ptr<VxSlideFadeView> fadeOutView;
    // Speed mode.
    std::shared_ptr<ui::Label> tipLabel;
    std::shared_ptr<ui::ImageView> progressImageV;
    std::shared_ptr<ui::ImageView> pointView;
    // Volume mode: the column, its track, fill, knob's touch area, knob and label.
    std::shared_ptr<ui::View> volumeSlideViewBg;
    std::shared_ptr<ui::View> volumeSlideView;
    std::shared_ptr<ui::View> volumeSlideMask;
    std::shared_ptr<ui::View> volumeSlideBlockBg;
    std::shared_ptr<ui::View> volumeSlideBlockView;
    std::shared_ptr<ui::Label> volumelabel;
    // Pan mode: the track, its knob and label.
    std::shared_ptr<ui::View> panSlideView;
    std::shared_ptr<ui::View> panSlideBlockView;
    std::shared_ptr<ui::Label> panlabel;

private:
    void dimTapped(ui::GestureRecognizer& g);
    void sureTapped(ui::Control& sender);
    void setupSheetViews();
    void setupFadeSliders();
    void setupSpeedViews();
    void setupVolumeViews();
    void setupPanViews();

    // Speed knob.
    double knobLeftMin() const;
    double knobLeftMax() const;
    void placeSpeedKnob(double left);
    void panGes(ui::GestureRecognizer& g);
    void rateTapRecognizer(ui::GestureRecognizer& g);
    // Volume column.
    void placeVolumeBlock(double y);
    // A drag's moves are previews; a tap or the drag's end applies.
    void updateVolumeValue(bool dragging);
    void updateVolumeLabel();
    void volumeSlideBlockGes(ui::GestureRecognizer& g);
    void volumeTapRecognizer(ui::GestureRecognizer& g);
    // Pan track.
    void placePanBlock(double x);
    void updatePanValue(bool dragging);
    void updatePanLabel();
    void sendPan(bool dragging);
    void panSlideBlockGes(ui::GestureRecognizer& g);
    void panTapRecognizer(ui::GestureRecognizer& g);

    EditViewType mode = EditViewType::volum;
    std::optional<double> openingValue;
    double openingSecondValue = 0;
    ui::Point anchor;
    double panSlideBlockInitX = 0;
    double volumeSlideBlockInitY = 0;
};
