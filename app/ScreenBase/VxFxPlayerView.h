#pragma once

#include "Common/Widgets/VxSliderParameters.h"
#include "ScreenBase/VxFxEvent.h"
#include "Engine/VxAudioGraphCtrl.h"

#include "foundation/Timer.h"
#include "ui/Control.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
class Label;
} // namespace ui
class VxHorizonSliderView;

// The preview strip: play/stop, a position slider in seconds and "position/total". It plays
// nothing itself: it asks its delegate to start or stop, and while playing moves the slider
// by the wall clock every 0.2 s, starting again at 0 at the end. Main thread only.
class VxFxPlayerView : public ui::View, public VxSliderDelegate
{
public:
    VxFxPlayerView(std::optional<std::string> maskColorStr, std::optional<std::string> bgColorStr,
                   int barHeight, const ui::Rect& frame);
    ~VxFxPlayerView() override;
    void setupViews() override;

    void resetProgress();
    void startProgressTimer();
    // Stops the tick without telling the delegate.
    void stopProgressTimer();
    void playBtnAction(ui::Control& sender);
    void foTimer();

    void sliderValueChanging(VxBaseSliderView& slider, double value) override;
    void sliderValueDidChange(VxBaseSliderView& slider, double value) override;
    void sliderWillChange(VxBaseSliderView& slider) override;

    // The largest clip end on any track, at least 0.
    static double totalTime(const VxTrackList& tracks);

    std::shared_ptr<ui::Button> playBtn;
    std::shared_ptr<VxHorizonSliderView> playProgress;
    std::shared_ptr<ui::Label> timeLabel;
    std::weak_ptr<VxFxDelegate> delegate;
    std::shared_ptr<fnd::Timer> timer;
    double startPlayTime = 0; // fnd::now() seconds
    double currentTimeOfPlay = 0;
    VxTrackList dataArray;
    std::optional<std::string> maskColorStr;
    std::optional<std::string> bgColorStr;
    int barHeight = 4;
    bool isPlayWhenDragBegan = false;

private:
    void showTime(double position, double total);
    void report(bool play);
};
