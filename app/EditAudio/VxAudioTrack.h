#pragma once

#include "Common/Widgets/VxPartCutBtn.h"
#include "EditAudio/AudioPartDelegate.h"
#include "EditAudio/VxAudioPart.h"

#include "Common/Widgets/VxBaseTableViewCell.h"

#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
class PanGestureRecognizer;
}

// One lane of the editor: holds a track's clip views, selects itself, focuses one clip, drags
// clips between their neighbours and trims the focused one with two handles, and reports
// each of these to its delegate. Clip views are matched to clips by id. Main thread only.
class VxAudioTrack : public ui::View, public AudioPartDelegate
{
public:
    // The frame's width is replaced by kMinimumWidth; the lane grows to hold its clips.
    explicit VxAudioTrack(const ui::Rect& frame);
    void setupViews() override;

    // Applies the current editor geometry.
    void relayoutTrack();
    // Forgets the focus, clears every clip view and empties the list.
    virtual void removeAllParts();
    // Tap on the lane outside its clips: toggles the selection.
    virtual void tapSelf();
    // A view for the clip (null gives null), appended.
    virtual std::shared_ptr<VxAudioPart> addPart(const VxFileModelPtr& clip);
    // Appends when the index is negative or not below the count.
    virtual void insertPart(const std::shared_ptr<VxAudioPart>& part, const VxFileModelPtr& clip,
                            long index);
    virtual void setSelected(bool s);
    virtual bool isSelected() const { return selected.value_or(false); }
    virtual void showFocus(const std::shared_ptr<VxAudioPart>& part);
    virtual void clearFocus();
    // Leftmost centre x of the left handle; 0 without a focused clip.
    virtual double leftCutMinX();
    // Rightmost centre x of the right handle; 0 without a focused clip.
    virtual double rightCutMaxX();
    // Rightmost x the view's right edge may reach when dragged (no limit without a neighbour).
    virtual double moveMaxX(const VxAudioPart& part) const;
    // Resets the clip's view from its times, on a later turn.
    virtual void updatePartFrame(const VxFileModelPtr& clip);
    virtual void leftSlide(ui::PanGestureRecognizer& g);
    virtual void rightSlide(ui::PanGestureRecognizer& g);
    virtual void partPanGesReg(ui::PanGestureRecognizer& g);
    virtual void movePart(VxAudioPart& part, double fingerX);

    // The handles lie half over the focused clip and are drawn above it: a touch anywhere on
    // one trims, except on the fade blocks the clip shows there.
    ui::View* hitTest(ui::Point p) override;

    void partFocused(const VxFileModelPtr& clip, bool focused) override;
    void partFadeChanged(const VxFileModelPtr& clip, const VxFileModelPtr& before) override;

    // The clip view showing the clip with this id, if any.
    std::shared_ptr<VxAudioPart> partForClip(int64_t id) const;

    std::optional<double> oneSecondWidth;
    std::vector<std::shared_ptr<VxAudioPart>> audioParts;
    std::shared_ptr<VxAudioPart> focusAudioPart;
    std::optional<bool> selected = false;
    std::weak_ptr<VxCellDelegate> delegate;
    std::optional<double> dragPartOriginX;
    std::optional<double> dragStartX;
    std::optional<double> dragInitPos;
    // The dragged or trimmed clip as it was when the drag began.
    VxFileModelPtr dragBefore;
    std::optional<double> leftCutStartX;
    std::optional<double> rightCutStartX;
    std::optional<double> slideStartX;
    std::optional<double> minX;
    std::optional<double> maxX;
    double rulerX = 0;
    static constexpr double CUT_BTN_WIDTH = 30;
    const std::shared_ptr<VxPartCutBtn>& leftCutBtn();
    const std::shared_ptr<VxPartCutBtn>& rightCutBtn();
    const std::shared_ptr<ui::View>& focusItemMaskView();
    std::shared_ptr<ui::PanGestureRecognizer> lPanGes;
    std::shared_ptr<ui::PanGestureRecognizer> rPanGes;

    static constexpr double kMinimumWidth = 6000;
    // Room kept right of the rightmost clip, so that it can be reached and dragged on.
    static constexpr double kTrailingMargin = 600;

private:
    void attachDrag(VxAudioPart& part);
    // Widens the lane to the rightmost clip plus the margin.
    void growToFit();
    // Fade lengths of the focused clip on the lane (points).
    double focusedFadeWidth() const;
    void placeHandles(const VxAudioPart& part);
    void setHandleCentre(VxPartCutBtn& handle, double x);
    std::shared_ptr<VxAudioPart> partOf(const ui::View* v) const;
    std::shared_ptr<VxCellDelegate> cellDelegate() const { return delegate.lock(); }

    std::shared_ptr<VxPartCutBtn> leftCut;
    std::shared_ptr<VxPartCutBtn> rightCut;
    std::shared_ptr<ui::View> focusMask;
};
