#pragma once

#include "EditAudio/AudioPartDelegate.h"
#include "EditAudio/VxFadeMask.h"

#include "Common/Widgets/VxWavePlotView.h"
#include "Model/VxFileModel.h"

#include "ui/ImageView.h"
#include "ui/Label.h"

#include <memory>
#include <optional>

namespace ui {
class PanGestureRecognizer;
}

// One clip on a lane: its waveform, name, fade masks and, while focused, the drag blocks of
// its fades. Keeps the clip's times in step with its frame:
// startTime = initStartTime + (posOnTrack - initPosOnTrack) x rate. Main thread only.
class VxAudioPart : public ui::View
{
public:
    // The frame and the width of one second of track time (initWithOneSecondWidth).
    VxAudioPart(const ui::Rect& frame, std::optional<double> oneSecondWidth);
    void setupViews() override;

    // Clears the plot, removes the wave view, removes and drops the masks and blocks.
    virtual void clearViews();
    virtual void setupFadeViews();
    // Shows the clip (null is ignored): measures its file, reads its waveform on a later turn.
    virtual void setData(const VxFileModelPtr& clip);
    // Rereads the waveform (the file changed in place), then refits times and masks.
    virtual void loadWaveform();
    virtual void updateFadeViews();
    // Frame, wave view and name from the clip's times (after zoom, speed change, undo).
    virtual void relayoutViews();
    // A trim of the left edge; the lane has already moved the view's x.
    virtual void cutLeft(double width);
    virtual void updateWidth(const VxFileModelPtr& clip);
    virtual void cutRight(double width);
    virtual void layoutFadeMasks();
    // The clip's times from the view's frame.
    virtual void updateStartTime();
    virtual bool isFocused() const { return isFocus; }
    // Toggles the focus and reports it.
    virtual void tapAudio();
    virtual const std::shared_ptr<VxWavePlotView>& waveView();
    virtual const std::shared_ptr<ui::Label>& nameLabel();
    virtual void fadeBlockPanGesReg(ui::PanGestureRecognizer& g);
    virtual double fadeBlockMinX(const ui::View& block) const;
    virtual double fadeBlockMaxX(const ui::View& block) const;
    // Sizes the block's mask and stores the fade length (one decimal).
    virtual void applyFadeBlock(const ui::View& block);

    // Rereads the waveform on a later turn and redraws it; times and masks stay.
    void reloadWaveform();
    // Focused: shows the blocks of the fades longer than 0; else hides both.
    void updateFadeBlocks();
    // The lane's height preset: the view, its wave view and its masks.
    void applyPartHeight(double partHeight);
    // The lane's focus frame over this view.
    ui::Rect focusFrame() const;

    std::optional<double> oneSecondWidth;
    double rulerX = 0;
    bool isFocus = false;
    std::shared_ptr<VxFadeMask> fadeInMask;
    std::shared_ptr<VxFadeMask> fadeOutMask;
    std::shared_ptr<ui::ImageView> fadeInBlock;
    std::shared_ptr<ui::ImageView> fadeOutBlock;
    double blockInitX = 0;
    double dragInitOffsetX = 0;
    VxFileModelPtr fileItem;
    std::weak_ptr<AudioPartDelegate> delegate;
    double waveLeft = 0;
    double totalSecond = 0;

    static constexpr double kBlockSize = 21;

private:
    enum class AfterLoad
    {
        redrawOnly,
        refitTimes
    };
    void requestWaveform(AfterLoad after);
    void setWaveFrame(const ui::Rect& frame);
    double rate() const;
    double partHeight() const;

    std::shared_ptr<VxWavePlotView> wave;
    std::shared_ptr<ui::Label> label;
    uint64_t waveRequest = 0; // only the latest read is shown
    VxFileModelPtr fadeDragBefore;
};
