#pragma once

#include "Common/Widgets/VxSliderParameters.h"
#include "Model/VxFileModel.h"
#include "Separator/VxSeparatorPlayCard.h"

#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
class Label;
} // namespace ui
class VxBaseViewController;
class VxHorizonSliderView;
class VxSeparatorMixController;

// The stems mixer's player card: a position slider in seconds with the elapsed and total times,
// and FX, rewind 15 s, play/stop, fast-forward 15 s and loop. It plays the owner's mix through
// the owner's engine. Make with ui::make<VxSeparatorPlayViewV2>(fileModel, type, frame).
// Main thread only.
class VxSeparatorPlayViewV2 : public VxSeparatorPlayCard, public VxSliderDelegate
{
public:
    static constexpr double seekStep = 15;

    VxSeparatorPlayViewV2(VxFileModelPtr fileModel, std::optional<SeparatorType> separatorType,
                          const ui::Rect& frame);
    void setupViews() override;

    // The play/stop toggle; `keepNowPlaying` leaves the system's now-playing text on a stop.
    void playButtonClick(bool keepNowPlaying);
    void stopPlay();
    bool isPlaying() const;
    void foTimer() override;
    void updateTime(double position, double total);
    void fxAction();
    void recycleAction();
    void fastForwarAction() { seek(seekStep); }
    void rewindQuicklyAction() { seek(-seekStep); }
    // Moves by `step` seconds and plays from there: past the end it continues from the start
    // plus the excess; before the start it starts at 0.
    void seek(double step);
    void playPause();
    void playerFinished();

    void sliderValueChanging(VxBaseSliderView& slider, double value) override;
    void sliderValueDidChange(VxBaseSliderView& slider, double value) override;

    bool initPlay = false;

    std::shared_ptr<VxHorizonSliderView> progressSlider;
    std::shared_ptr<ui::Label> startTimeLabel;
    std::shared_ptr<ui::Label> endTimeLabel;
    std::shared_ptr<ui::View> playBgView;
    std::shared_ptr<ui::Button> playButton;
    std::shared_ptr<ui::Button> fxBtn;
    std::shared_ptr<ui::Button> recycleBtn;
    std::shared_ptr<ui::Button> fastForwardBtn;
    std::shared_ptr<ui::Button> rewindQuicklyBtn;

private:
    VxSeparatorMixController* mixOwner() const;
    void showElapsed(double seconds);
};
