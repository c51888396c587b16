#pragma once

#include "Effects/EffectsDelegate.h"
#include "Model/VxFileModel.h"

#include "foundation/Timer.h"
#include "ui/Control.h"
#include "ui/View.h"

#include <memory>

namespace ui {
class Button;
class Label;
} // namespace ui
class VxBaseViewController;
class VxWavePlotView;

// The audio tools page's player bar: plays the untreated file with the shared single-file
// player, with its waveform, a moving play line and "position/length". The position lives in
// the waveform's current play time: a pause keeps it, the end resets it. Main thread only.
class VxEffectsPlayView : public ui::View
{
public:
    VxEffectsPlayView(VxFileModelPtr fileModel, const ui::Rect& frame);
    ~VxEffectsPlayView() override;
    void setupViews() override;

    // The play button: starts (stopping every item first) or stops.
    void playAction(ui::Control& sender);
    void foTimer();
    // Stops the shared player and the timer and clears the now-playing information; the
    // position and the label stay.
    void stopPlay();
    // Stops the shared player and the timer without touching the now-playing information
    // (the page's remote stop hooks).
    void stopSound();
    // Reads the waveform of the file and draws it; without one the bar plays all the same.
    void loadWaveform();
    // The play line at x within the bar.
    void movePlayLine(double x);

    VxFileModelPtr fileModel;
    double startPlayTime = 0; // fnd::now() seconds
    double currentTimeOfPlay = 0;
    std::weak_ptr<EffectsDelegate> delegate;
    std::weak_ptr<VxBaseViewController> parentController;
    std::shared_ptr<fnd::Timer> timer;

    std::shared_ptr<ui::Button> playBtn;
    std::shared_ptr<ui::Label> playTime;
    std::shared_ptr<VxWavePlotView> waveView;
    std::shared_ptr<ui::View> playLineView;
};
