/*
 * Lays clip views along one lane, moves the focus between them and turns finger drags into new
 * clip positions. Track seconds become points as rulerX + seconds x oneSecondWidth, so addPart,
 * the trim limits and the drags have no effect until that width is set. A drag runs in three
 * phases: its start stores limits and a deep copy of the clip, its changes clamp against those
 * limits, and its stop hands the clip and the copy to the delegate. Moving and both trims share
 * minX, maxX and dragBefore, so they rely on one drag running at a time.
 */
#include "EditAudio/VxAudioTrack.h"

#include "Document/ClipRate.h"

#include "Common/SystemUtils.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxMediaViewTools.h"

#include "ui/Deferred.h"
#include "ui/gestures/PanGestureRecognizer.h"
#include "ui/gestures/TapGestureRecognizer.h"

#include <algorithm>

namespace {

// Dereferenced without a check, so the editor geometry must be set before the first lane is built:
// the constructor already reads it.
const EditPageProperty& geometry()
{
    return *SystemUtils::shared().editPageProperty;
}

bool dragBegan(const ui::GestureRecognizer& g)
{
    return g.state() == ui::GestureState::Began;
}

bool dragChanged(const ui::GestureRecognizer& g)
{
    return g.state() == ui::GestureState::Changed;
}

// A drag that stopped, whether lifted or taken away: what it changed is reported.
bool dragStopped(const ui::GestureRecognizer& g)
{
    return g.state() == ui::GestureState::Ended || g.state() == ui::GestureState::Cancelled;
}

} // namespace

// rulerX is taken from the geometry once, here; relayoutTrack later applies heights and leaves it
// as it is.
VxAudioTrack::VxAudioTrack(const ui::Rect& frame)
    : View(ui::Rect(frame.x(), frame.y(), kMinimumWidth, frame.height())),
      rulerX(double(geometry().rulerLeftMargin))
{
}

void VxAudioTrack::setupViews()
{
    setBackgroundColor(ui::Color::clear());
    // The callbacks hold the lane weakly because the lane owns the recognizers, partly through its
    // handles; a strong capture would form a cycle and keep the lane alive. sharedFromThis also
    // needs a shared owner, so this work can't be done in the constructor.
    std::weak_ptr<VxAudioTrack> weak = std::static_pointer_cast<VxAudioTrack>(sharedFromThis());
    addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto t = weak.lock()) t->tapSelf();
    }));
    // Builds one recognizer for either trim method. The downcast holds because the callback is
    // installed on nothing but a PanGestureRecognizer.
    auto pan = [weak](void (VxAudioTrack::*slide)(ui::PanGestureRecognizer&)) {
        return std::make_shared<ui::PanGestureRecognizer>([weak, slide](ui::GestureRecognizer& g) {
            if (auto t = weak.lock()) ((*t).*slide)(static_cast<ui::PanGestureRecognizer&>(g));
        });
    };
    lPanGes = pan(&VxAudioTrack::leftSlide);
    rPanGes = pan(&VxAudioTrack::rightSlide);
    leftCutBtn()->addGestureRecognizer(lPanGes);
    rightCutBtn()->addGestureRecognizer(rPanGes);
    addSubview(leftCutBtn());
    addSubview(rightCutBtn());
}

// Created on first use and hidden until showFocus. With a trackHeight of 60 the handle is 54 high,
// starting 5 points down.
const std::shared_ptr<VxPartCutBtn>& VxAudioTrack::leftCutBtn()
{
    if (!leftCut) {
        leftCut = ui::make<VxPartCutBtn>(
            ui::Rect(0, 5, CUT_BTN_WIDTH, double(geometry().trackHeight) - 6));
        leftCut->setHidden(true);
    }
    return leftCut;
}

const std::shared_ptr<VxPartCutBtn>& VxAudioTrack::rightCutBtn()
{
    if (!rightCut) {
        rightCut = ui::make<VxPartCutBtn>(
            ui::Rect(0, 5, CUT_BTN_WIDTH, double(geometry().trackHeight) - 6));
        rightCut->setHidden(true);
    }
    return rightCut;
}

// A translucent overlay with a border, not a clipping mask. Its z position of 600 keeps it below
// the handles, which showFocus puts at 999.
const std::shared_ptr<ui::View>& VxAudioTrack::focusItemMaskView()
{
    if (!focusMask) {
        focusMask = std::make_shared<ui::View>();
        focusMask->setBackgroundColor(colorFromHex("#EAEDF2", 0.3));
        focusMask->layer().setBorderWidth(1);
        focusMask->layer().setBorderColor(colorFromHex("#3E688C", 1));
        focusMask->layer().setCornerRadius(5);
        focusMask->layer().setZPosition(600);
        focusMask->setHidden(true);
    }
    return focusMask;
}

// Changes heights and leaves every x and width alone, so clip times stay valid. The height
// formulas for the handles must match those used where they are created.
void VxAudioTrack::relayoutTrack()
{
    const auto& g = geometry();
    ui::Rect f = frame();
    setFrame({f.x(), f.y(), f.width(), double(g.trackHeight)});
    for (auto* handle : {leftCutBtn().get(), rightCutBtn().get()}) {
        const ui::Rect h = handle->frame();
        handle->setFrame({h.x(), h.y(), h.width(), double(g.trackHeight) - 6});
    }
    const ui::Rect m = focusItemMaskView()->frame();
    focusItemMaskView()->setFrame({m.x(), m.y(), m.width(), double(g.partHeight) - 10});
    for (auto& part : audioParts)
        part->applyPartHeight(double(g.partHeight));
}

void VxAudioTrack::removeAllParts()
{
    focusAudioPart.reset();
    for (auto& part : audioParts)
        part->clearViews();
    audioParts.clear();
}

// With rulerX 20, 50 points per second, a clip at second 3 and a totalTime of 4, the view starts
// at 20 + 150 = 170 and is 200 wide. A missing posOnTrack counts as 0. Returns null when the lane
// has no scale yet.
std::shared_ptr<VxAudioPart> VxAudioTrack::addPart(const VxFileModelPtr& clip)
{
    if (!clip || !oneSecondWidth) return nullptr;
    const double osw = *oneSecondWidth;
    auto part =
        ui::make<VxAudioPart>(ui::Rect(rulerX + clip->posOnTrack.value_or(0) * osw, 0,
                                       clip->totalTime * osw, double(geometry().partHeight)),
                              oneSecondWidth);
    audioParts.push_back(part);
    addSubview(part);
    part->delegate = std::static_pointer_cast<VxAudioTrack>(sharedFromThis());
    part->setData(clip);
    attachDrag(*part);
    setNeedsLayout();
    growToFit();
    return part;
}

// The view keeps the frame it arrives with; no position is worked out here. The index orders
// audioParts alone: with two parts, 1 inserts between them and 2 appends.
void VxAudioTrack::insertPart(const std::shared_ptr<VxAudioPart>& part, const VxFileModelPtr& clip,
                              long index)
{
    if (!part) return;
    if (index < 0 || size_t(index) >= audioParts.size())
        audioParts.push_back(part);
    else
        audioParts.insert(audioParts.begin() + index, part);
    addSubview(part);
    attachDrag(*part);
    part->delegate = std::static_pointer_cast<VxAudioTrack>(sharedFromThis());
    part->setData(clip);
    growToFit();
}

// The recognizer sits on the clip view but reports to the lane, which finds the part again through
// the recognizer's view. Nothing captures the part, so it doesn't keep itself alive.
void VxAudioTrack::attachDrag(VxAudioPart& part)
{
    std::weak_ptr<VxAudioTrack> weak = std::static_pointer_cast<VxAudioTrack>(sharedFromThis());
    part.addGestureRecognizer(
        std::make_shared<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& g) {
            if (auto t = weak.lock()) t->partPanGesReg(static_cast<ui::PanGestureRecognizer&>(g));
        }));
}

// The current width is one of the candidates, so the lane widens and never shrinks here. A
// rightmost edge at 5800 gives 6400; moving that clip back to 3000 leaves 6400, which keeps the
// lane steady during a drag.
void VxAudioTrack::growToFit()
{
    double right = 0;
    for (auto& part : audioParts)
        right = std::max(right, part->frame().maxX());
    const ui::Rect f = frame();
    const double width = std::max({f.width(), kMinimumWidth, right + kTrailingMargin});
    if (width != f.width()) setFrame({f.x(), f.y(), width, f.height()});
}

void VxAudioTrack::setSelected(bool s)
{
    selected = s;
    setBackgroundColor(s ? colorFromHex("#343436") : ui::Color::clear());
}

// Comparing ids rather than pointers lets a copy of a clip find its view. Parts without a clip are
// skipped.
std::shared_ptr<VxAudioPart> VxAudioTrack::partForClip(int64_t id) const
{
    for (auto& part : audioParts)
        if (part->fileItem && part->fileItem->id == id) return part;
    return nullptr;
}

// Turns a recognizer's raw view pointer into shared ownership, so the part outlives the gesture
// handler. Gives null for a view that isn't a part of this lane.
std::shared_ptr<VxAudioPart> VxAudioTrack::partOf(const ui::View* v) const
{
    for (auto& part : audioParts)
        if (part.get() == v) return part;
    return nullptr;
}

void VxAudioTrack::setHandleCentre(VxPartCutBtn& handle, double x)
{
    handle.setCenter({x, handle.center().y});
}

// Handle centres stand for the clip's edges, and the trims read widths back from them. For a clip
// starting at 100, the 30 point wide left handle covers 85 to 115.
void VxAudioTrack::placeHandles(const VxAudioPart& part)
{
    setHandleCentre(*leftCutBtn(), part.frame().minX());
    setHandleCentre(*rightCutBtn(), part.frame().maxX());
}

// Positions the focus decorations but doesn't set the part's isFocus, which is left to the
// callers.
void VxAudioTrack::showFocus(const std::shared_ptr<VxAudioPart>& part)
{
    if (!part) return;
    focusAudioPart = part;
    placeHandles(*part);
    for (auto& handle : {leftCutBtn(), rightCutBtn()}) {
        handle->setHidden(false);
        handle->removeFromSuperview();
        addSubview(handle);
        handle->layer().setZPosition(999);
    }
    focusItemMaskView()->removeFromSuperview();
    focusItemMaskView()->setFrame(part->focusFrame());
    addSubview(focusItemMaskView());
    focusItemMaskView()->setHidden(false);
    // This puts the clip in front of its neighbours. The handles and overlay still draw above it
    // through their z positions, while touches on the handles depend on the order in hitTest.
    bringSubviewToFront(part.get());
}

// isFocus has to be false before updateFadeBlocks, which reads it to decide whether to hide the
// blocks. Selection is untouched and the delegate isn't told; without a focused part this just
// hides the decorations.
void VxAudioTrack::clearFocus()
{
    if (focusAudioPart) {
        focusAudioPart->isFocus = false;
        focusAudioPart->updateFadeBlocks();
    }
    focusAudioPart.reset();
    leftCutBtn()->setHidden(true);
    rightCutBtn()->setHidden(true);
    focusItemMaskView()->setHidden(true);
}

// Fade blocks are asked first, then the handles, then the ordinary search. On a clip from 100 to
// 120 the handles cover 85 to 115 and 105 to 135; the right one is asked first, so it wins the
// overlap.
ui::View* VxAudioTrack::hitTest(ui::Point p)
{
    if (!acceptsTouches() || !pointInside(p)) return nullptr;
    if (focusAudioPart) {
        for (auto* block : {focusAudioPart->fadeInBlock.get(), focusAudioPart->fadeOutBlock.get()})
            if (block)
                if (auto* hit = block->hitTest(block->convertPointFrom(p, this))) return hit;
        for (auto* handle : {rightCutBtn().get(), leftCutBtn().get()})
            if (auto* hit = handle->hitTest(handle->convertPointFrom(p, this))) return hit;
    }
    return View::hitTest(p);
}

void VxAudioTrack::partFocused(const VxFileModelPtr& clip, bool focused)
{
    if (!focused) {
        clearFocus();
        setSelected(false);
        if (auto d = cellDelegate()) d->itemFocusedWithFileMode(clip, false);
        return;
    }
    // Looping over a copy keeps the iteration valid and the views alive should a call inside
    // change audioParts.
    for (auto& part : std::vector(audioParts)) {
        if (clip && part->fileItem && part->fileItem->id == clip->id) {
            setSelected(true);
            showFocus(part);
            bringSubviewToFront(part.get());
        } else {
            part->isFocus = false;
            if (part->fadeInBlock) part->fadeInBlock->setHidden(true);
            if (part->fadeOutBlock) part->fadeOutBlock->setHidden(true);
            part->setNeedsLayout();
        }
    }
    if (auto d = cellDelegate()) d->itemFocusedWithFileMode(clip, true);
}

void VxAudioTrack::partFadeChanged(const VxFileModelPtr& clip, const VxFileModelPtr& before)
{
    if (auto d = cellDelegate()) d->fadeWithFileMode(clip, before);
}

// Also called when a clip drag starts on an unselected lane. Clips losing focus are collected
// first and reported after the lane's own state is cleared, so the delegate sees a lane without
// focus.
void VxAudioTrack::tapSelf()
{
    bool nowSelected = false;
    if (isSelected()) {
        setSelected(false);
        std::vector<VxFileModelPtr> unfocused;
        for (auto& part : audioParts)
            if (part->isFocused()) {
                part->isFocus = false;
                part->updateFadeBlocks();
                part->setNeedsLayout();
                unfocused.push_back(part->fileItem);
            }
        if (focusAudioPart) focusAudioPart->isFocus = false;
        focusAudioPart.reset();
        leftCutBtn()->setHidden(true);
        rightCutBtn()->setHidden(true);
        focusItemMaskView()->setHidden(true);
        if (auto d = cellDelegate())
            for (auto& clip : unfocused)
                d->itemFocusedWithFileMode(clip, false);
    } else {
        // A null clip with true announces that the focus goes to no clip in particular. It is sent
        // before this lane becomes selected, so the delegate still sees it unselected during that
        // call.
        if (auto d = cellDelegate()) d->itemFocusedWithFileMode(nullptr, true);
        setSelected(true);
        nowSelected = true;
    }
    if (auto d = cellDelegate()) d->trackSelectWithTrack(sharedFromThis(), nowSelected);
    setNeedsLayout();
    setNeedsDisplay();
}

// Limits

double VxAudioTrack::leftCutMinX()
{
    if (!focusAudioPart || !focusAudioPart->fileItem || !oneSecondWidth) return 0;
    const VxAudioPart& focused = *focusAudioPart;
    const VxFileModel& clip = *focused.fileItem;
    // At initPosOnTrack the clip's startTime equals its initStartTime, so the edge can't go
    // further left. With rulerX 20, 50 points per second and an initial position of 2, that is x =
    // 120.
    double limit =
        rulerX + *oneSecondWidth * clip.initPosOnTrack.value_or(clip.posOnTrack.value_or(0));
    for (auto& part : audioParts) {
        if (part->fileItem && part->fileItem->id == clip.id) continue;
        const double right = part->frame().maxX();
        // Counts neighbours lying wholly to the left, including one that touches. If one ends at
        // 150 and the limit was 120, the limit becomes 150.
        if (right <= focused.frame().minX() && right >= limit) limit = right;
    }
    return std::max(limit, rulerX);
}

// Not a pure query: it fills in missing initial times on the clip and stores the effective rate in
// rateEffectItem, which must exist.
double VxAudioTrack::rightCutMaxX()
{
    if (!focusAudioPart || !focusAudioPart->fileItem || !oneSecondWidth) return 0;
    const VxAudioPart& focused = *focusAudioPart;
    VxFileModel& clip = *focused.fileItem;
    if (!clip.initPosOnTrack) clip.initPosOnTrack = 0;
    if (!clip.initEndTime) clip.initEndTime = clip.endTime.value_or(0);
    if (!clip.initStartTime) clip.initStartTime = clip.startTime.value_or(0);
    const double rate = effectiveRate(clip);
    clip.rateEffectItem->rate = rate;
    // The untrimmed length shrinks with speed. An initial position of 2 and times 0 to 10 at rate
    // 2 end at second 2 + 5 = 7, so x = 370 with rulerX 20 and 50 points per second.
    double limit = rulerX + *oneSecondWidth * (*clip.initPosOnTrack +
                                               (*clip.initEndTime - *clip.initStartTime) / rate);
    for (auto& part : audioParts) {
        if (part->fileItem && part->fileItem->id == clip.id) continue;
        const double left = part->frame().minX();
        if (left >= focused.frame().maxX() && left <= limit) limit = left;
    }
    return limit;
}

double VxAudioTrack::moveMaxX(const VxAudioPart& moving) const
{
    double limit = std::numeric_limits<double>::infinity(); // the lane grows as the clip goes
    for (auto& part : audioParts) {
        if (part.get() == &moving) continue;
        const double left = part->frame().minX();
        if (left >= moving.frame().maxX() && left <= limit) limit = left;
    }
    return limit;
}

double VxAudioTrack::focusedFadeWidth() const
{
    if (!focusAudioPart || !focusAudioPart->fileItem || !oneSecondWidth) return 0;
    const VxFileModel& clip = *focusAudioPart->fileItem;
    // Fade lengths are divided by the rate like clip times, and negative ones count as 0. Fades of
    // 1 and 2 seconds at rate 1.5 and 50 points per second take 100 points. Both fade items must
    // exist.
    const double fades = std::max(clip.fadeInEffectItem->duration, 0.0) +
                         std::max(clip.fadeOutEffectItem->duration, 0.0);
    return fades * *oneSecondWidth / effectiveRate(clip);
}

// Drags

void VxAudioTrack::partPanGesReg(ui::PanGestureRecognizer& g)
{
    auto part = partOf(g.view());
    if (!part || !part->fileItem || !oneSecondWidth) return;
    const double x = g.locationIn(this).x;
    if (dragBegan(g)) {
        VxMediaViewTools::playHapticFeedback();
        dragPartOriginX = part->frame().minX();
        dragStartX = x;
        dragInitPos = part->fileItem->initPosOnTrack;
        // movePart writes into the clip itself, so the earlier state has to be copied before the
        // first change.
        dragBefore = part->fileItem->deepCopy();
        double lower = rulerX;
        // The limits are found once per drag, because the neighbours stay put while this clip
        // moves.
        for (auto& other : audioParts)
            if (other != part && other->frame().maxX() <= part->frame().minX())
                lower = std::max(lower, other->frame().maxX());
        minX = lower;
        maxX = moveMaxX(*part);
        // tapSelf toggles, so it may run only on an unselected lane; otherwise it would deselect
        // the lane and drop the focus.
        if (!isSelected()) tapSelf();
        part->isFocus = true;
        part->updateFadeBlocks();
        part->setNeedsLayout();
        showFocus(part);
        if (auto d = cellDelegate()) d->stopPlay();
    } else if (dragChanged(g)) {
        movePart(*part, x);
    } else if (dragStopped(g)) {
        growToFit();
        if (auto d = cellDelegate()) d->moveWithTrack(sharedFromThis(), part->fileItem, dragBefore);
    }
}

void VxAudioTrack::movePart(VxAudioPart& part, double fingerX)
{
    if (!part.fileItem || !oneSecondWidth || !dragPartOriginX || !dragStartX || !minX || !maxX)
        return;
    const double width = part.frame().width();
    // Measured from the drag's start rather than the previous event, so clamping leaves no drift.
    // Origin 170 and a finger going from 200 to 260 give 230; at width 200 and maxX 400 the clip
    // stops at 200.
    const double candidate = *dragPartOriginX + (fingerX - *dragStartX);
    double p = 0;
    if (*minX <= candidate && candidate + width <= *maxX)
        p = candidate;
    else if (candidate <= *minX)
        p = *minX;
    else if (candidate + width >= *maxX)
        p = *maxX - width;
    else
        return;
    const ui::Rect f = part.frame();
    part.setFrame({p, f.y(), f.width(), f.height()});
    VxFileModel& clip = *part.fileItem;
    const double newPos = (p - rulerX) / *oneSecondWidth;
    // The initial position shifts by the same amount as the position, so their difference, and
    // with it startTime, is unchanged by a move. Position 3 with initial 2, moved to 5, gives
    // initial 4. This must run before posOnTrack is overwritten.
    clip.initPosOnTrack = clip.initPosOnTrack.value_or(clip.posOnTrack.value_or(0)) + newPos -
                          clip.posOnTrack.value_or(0);
    clip.posOnTrack = newPos;
    if (part.isFocused()) {
        placeHandles(part);
        focusItemMaskView()->setFrame(part.focusFrame());
    }
    growToFit();
}

void VxAudioTrack::leftSlide(ui::PanGestureRecognizer& g)
{
    auto part = focusAudioPart;
    if (!part || !part->fileItem || !oneSecondWidth) return;
    const double x = g.locationIn(this).x;
    const double osw = *oneSecondWidth;
    if (dragBegan(g)) {
        leftCutStartX = leftCutBtn()->center().x;
        dragBefore = part->fileItem->deepCopy();
        slideStartX = x;
        minX = leftCutMinX();
        maxX = rightCutMaxX();
        const double reserve = focusedFadeWidth();
        const ui::Rect f = part->frame();
        // Keeps the fades and one block's width inside the clip. For a clip from 100 to 400 with
        // 60 points of fades, a limit beyond 340 becomes 340 - 21 = 319.
        if (reserve > 0 && *maxX > f.minX() + f.width() - reserve)
            maxX = f.minX() + f.width() - reserve - VxAudioPart::kBlockSize;
        maxX = std::max(*maxX, *minX); // fades filling the clip: the handle stays
        if (auto d = cellDelegate()) d->stopPlay();
    } else if (dragChanged(g)) {
        if (!leftCutStartX || !slideStartX || !minX || !maxX) return;
        if (*maxX == 0) maxX = rightCutMaxX();
        // Adding the finger's travel to the handle's starting centre keeps the grip offset, so the
        // edge doesn't jump when the handle is grabbed off centre.
        const double w = *leftCutStartX + (x - *slideStartX);
        // Leaves at least one second of track width. A position beyond this that no clamp catches
        // is ignored, and the handle keeps its last place.
        const double floor = part->frame().maxX() - osw;
        double to = 0;
        if (*minX <= w && w <= *maxX && w < floor)
            to = w;
        else if (w < *minX)
            to = *minX;
        else if (w > *maxX && *maxX < floor)
            to = *maxX;
        else
            return;
        setHandleCentre(*leftCutBtn(), to);
        const ui::Rect f = part->frame();
        // The view's x moves first with its old width, since cutLeft expects the new x. The new
        // width is the distance between the handles: with centres at 150 and 400 it is 250.
        part->setFrame({to, f.y(), f.width(), f.height()});
        part->cutLeft(rightCutBtn()->center().x - leftCutBtn()->center().x);
        focusItemMaskView()->setFrame(part->focusFrame());
    } else if (dragStopped(g)) {
        if (auto d = cellDelegate()) d->resizeWithFileMode(part->fileItem, dragBefore);
    }
}

void VxAudioTrack::rightSlide(ui::PanGestureRecognizer& g)
{
    auto part = focusAudioPart;
    if (!part || !part->fileItem || !oneSecondWidth) return;
    const double x = g.locationIn(this).x;
    const double osw = *oneSecondWidth;
    if (dragBegan(g)) {
        rightCutStartX = x;
        dragBefore = part->fileItem->deepCopy();
        minX = leftCutMinX();
        maxX = rightCutMaxX();
        const double reserve = focusedFadeWidth();
        const ui::Rect f = part->frame();
        // Mirrors the reserve of the left trim: a clip starting at 100 with 60 points of fades
        // can't end before 100 + 60 + 21 = 181.
        if (reserve > 0 && *minX < f.minX() + reserve)
            minX = f.minX() + reserve + VxAudioPart::kBlockSize;
        // When the fades need more room than the right limit allows, the range collapses to that
        // limit instead of turning inside out.
        minX = std::min(*minX, *maxX);
        if (auto d = cellDelegate()) d->stopPlay();
    } else if (dragChanged(g)) {
        if (!minX || !maxX) return;
        if (*maxX == 0) maxX = rightCutMaxX();
        const double floor = part->frame().minX() + osw;
        double to = 0;
        // The edge takes the finger's own x, with no offset from the handle's centre.
        if (*minX <= x && x <= *maxX && x > floor)
            to = x;
        else if (x<*minX&& * minX> floor)
            to = *minX;
        else if (x > *maxX)
            to = *maxX;
        else
            return;
        setHandleCentre(*rightCutBtn(), to);
        part->cutRight(rightCutBtn()->center().x - leftCutBtn()->center().x);
        focusItemMaskView()->setFrame(part->focusFrame());
        // Extending the last clip can push it towards the lane's end, so the trailing margin is
        // restored as it grows.
        growToFit();
    } else if (dragStopped(g)) {
        if (auto d = cellDelegate()) d->resizeWithFileMode(part->fileItem, dragBefore);
    }
}

void VxAudioTrack::updatePartFrame(const VxFileModelPtr& clip)
{
    if (!clip) return;
    ui::runLater<VxAudioTrack>(
        std::static_pointer_cast<VxAudioTrack>(sharedFromThis()), [clip](VxAudioTrack& lane) {
            // The part is looked up when the deferred call runs, as it may have been removed by
            // then. The times are also read then, so later changes to the same clip object are
            // included.
            auto part = lane.partForClip(clip->id);
            if (!part || !lane.oneSecondWidth || !clip->posOnTrack || !clip->startTime ||
                !clip->endTime)
                return;
            const double osw = *lane.oneSecondWidth;
            const ui::Rect f = part->frame();
            // Position 3, times 1 to 9 at rate 2, rulerX 20 and 50 points per second give x = 170
            // and a width of 50 x 8 / 2 = 200.
            part->setFrame({*clip->posOnTrack * osw + lane.rulerX, f.y(),
                            osw * (*clip->endTime - *clip->startTime) / effectiveRate(*clip),
                            f.height()});
            // Needs the new frame in place, because it derives the clip's times from it.
            part->updateStartTime();
            if (part == lane.focusAudioPart) lane.placeHandles(*part);
            lane.growToFit();
        });
}
