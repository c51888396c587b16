#pragma once

#include "Common/Widgets/VxSliderParameters.h"
#include "Engine/VxAudioGraphCtrl.h"
#include "Model/VxFileModel.h"

#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace fnd {
class Timer;
}
namespace ui {
class Button;
class ImageView;
class Label;
class ViewController;
} // namespace ui
class VxHorizonSliderView;

// The one-stem effect panel over the stems mixer: previews a working copy of one stem through
// its own engine, sets its volume, pan and playback rate, switches those changes on or off as
// a whole, and exports the stem alone through the mixer. The stem in the mix never changes.
// Make with ui::make<VxSeparatorFxView>(frame). Main thread only.
class VxSeparatorFxView : public ui::View, public VxSliderDelegate
{
public:
    using ui::View::View;
    ~VxSeparatorFxView() override;
    void setupViews() override;

    // Works on `stem` (a copy the caller made); the preview starts 0.3 s later from 0.
    void loadStem(VxFileModelPtr stem, const std::string& title);
    // Hides or shows; shown again, a held engine is stopped and dropped.
    void setPanelHidden(bool hidden);

    void playButtonClick();
    void radioAction();
    void closeAction();
    void exportAction();
    void forTimer();
    // A toggle: starts the preview from file position `x`, or stops a running one.
    void playPreview(double x);
    void stopPreview();
    bool isPreviewing() const;
    // The working copy takes the sliders' values when the switch is on, the loaded values
    // when it is off; a running preview hears them at once.
    void applySwitchState();
    // The played position (one decimal) and the labels; returns the position.
    double updateProgress();
    // The played length of the working copy.
    double playedLength() const;

    void sliderValueChanging(VxBaseSliderView& slider, double value) override;
    void sliderValueDidChange(VxBaseSliderView& slider, double value) override;

    VxFileModelPtr fileModel;
    VxFileModelPtr initFileModel;
    std::shared_ptr<VxHorizonSliderView> volumeSlider;
    std::shared_ptr<VxHorizonSliderView> lrSlider;
    std::shared_ptr<VxHorizonSliderView> subdivsionSlider;
    std::weak_ptr<ui::ViewController> parentController;
    std::shared_ptr<VxAudioGraphCtrl> audioGraphCtrl;
    std::shared_ptr<fnd::Timer> timer;
    double currentTimeOfPlay = 0;
    double startPlayTime = 0; // monotonic seconds
    std::shared_ptr<ui::ImageView> trackImageView;
    std::shared_ptr<ui::Label> trackTitleLabel;
    std::shared_ptr<VxHorizonSliderView> progressSlider;
    std::optional<std::string> trackType;
    std::shared_ptr<ui::View> bgFuncView;
    std::shared_ptr<ui::Button> closeBtn;
    std::shared_ptr<ui::Button> exportBtn;
    std::shared_ptr<ui::View> bgPlayView;
    std::shared_ptr<ui::Button> playButton;
    std::shared_ptr<ui::Label> timeLabel;
    std::shared_ptr<ui::Button> radioBgBtn;
    std::shared_ptr<ui::Label> radioTitleLabel;
    std::shared_ptr<ui::Label> subMinValueLabel;
    std::shared_ptr<ui::Label> subMaxValueLabel;
    std::shared_ptr<ui::Label> volumeValueLabel;
    std::shared_ptr<ui::Label> panValueLabel;
    std::shared_ptr<ui::Label> subdivisionValueLabel;

private:
    std::shared_ptr<VxHorizonSliderView> makeEffectSlider(const ui::Rect& frame, double min,
                                                          double max, double value);
    double addSection(const char* caption, double y, std::shared_ptr<ui::Label>& valueLabel);
    void showValues();
    void showTime(double position, double length);
    void startTimer();
    void restart();
    void switchOnForEffect();
};
