// The canvas follows its session: lanes and clip views come, go and move with the rows.
#include "EditAudio/VxAudioEditView.h"

#include "Common/SystemUtils.h"

#include "foundation/Log.h"
#include "foundation/NumberText.h"

#include <algorithm>
#include <cmath>

using ui::Rect;

// Fills a lane from row k of the data. Null clips are skipped, and a k beyond the rows leaves the
// lane empty.
void VxAudioEditView::addParts(VxAudioTrack& lane, size_t k)
{
    if (k >= dataArray.size()) return;
    for (auto& clip : dataArray[k])
        if (clip) lane.addPart(clip);
}

// Makes a lane for every row, even one without clips, so that lane indices and row indices stay
// the same.
void VxAudioEditView::projectLoaded()
{
    for (size_t i = 0; i < dataArray.size(); ++i) {
        auto lane = makeTrack(i);
        for (auto& clip : dataArray[i]) {
            if (!clip) continue;
            fnd::log("partData endTime = " + fnd::shortestText(clip->endTime.value_or(0)) +
                     ", totalTime = " + fnd::shortestText(clip->totalTime) +
                     ", duration = " + clip->duration.value_or("") +
                     ", oneSecondWidth = " + fnd::shortestText(lane->oneSecondWidth.value_or(0)) +
                     ", width = " + fnd::shortestText(lane->frame().width()));
            lane->addPart(clip);
        }
    }
}

// Expects the session to have put row k into dataArray already; the view only catches up. k may
// equal the number of lanes, which appends, but a larger k is ignored.
void VxAudioEditView::laneInserted(size_t k, bool focus)
{
    if (k > audioTrackArray.size() || k >= dataArray.size()) return;
    const double h = trackHeight(), m = trackMargin();
    if (focus && k == audioTrackArray.size()) {
        // A new last lane below the others, its clip focused and the lane selected.
        double y = kRulerHeight + (h + m) * double(dataArray.size() - 1);
        // The real bottom of the last lane wins over the computed slot. It is read before newLane,
        // which puts the new lane at the end of the array, so back() is still the old last one.
        if (dataArray.size() > 1 && !audioTrackArray.empty())
            y = audioTrackArray.back()->frame().maxY() + m;
        auto lane = newLane(y);
        addParts(*lane, k);
        Rect f = trackScrollView()->frame();
        trackScrollView()->setFrame({f.x(), 0, f.width(), bounds().height()});
        trackScrollView()->setContentSize({0, trackContentHeight()});
        // Any earlier selection is dropped before the new lane takes it. The part is unfocused
        // before clearFocus, while the lane still knows which one it is. The loop stops at the
        // first selected lane it finds.
        for (auto& other : audioTrackArray) {
            if (other == lane || !other->isSelected()) continue;
            if (other->focusAudioPart) unfocus(*other->focusAudioPart);
            other->clearFocus();
            break;
        }
        // A row without clips still gets its lane selected; there is just no part to focus.
        if (!lane->audioParts.empty()) focusPart(*lane, lane->audioParts.front());
        trackSelectWithTrack(lane, true);
        addTrackToolbars(*lane);
        updatePlayLineHeight();
        fitTimelineToPlayLine();
        return;
    }
    // A lane back in its place, with its toolbars beside it.
    auto lane = newLane(kRulerHeight + double(k) * (h + m));
    // newLane appended the lane, so the last element is turned into place k and the others keep
    // their order. With A, B, C and new lane D at k = 1, the array A B C D becomes A D B C.
    std::rotate(audioTrackArray.begin() + long(k), audioTrackArray.end() - 1,
                audioTrackArray.end());
    Rect f = trackScrollView()->frame();
    trackScrollView()->setFrame({f.x(), 0, f.width(), bounds().height()});
    trackScrollView()->setContentSize({0, trackContentHeight()});
    addTrackToolbars(*lane);
    // The new toolbars were appended as well and need the same turn, or each toolbar from k on
    // would stand for the wrong lane. It has to happen before relayoutTracks, which works on the
    // arrays in their final order.
    for (auto* bars : {&leftToolbarViewArray, &rightToolbarViewArray})
        std::rotate(bars->begin() + long(k), bars->end() - 1, bars->end());
    updatePlayLineHeight();
    relayoutTracks();
    fitTimelineToPlayLine();
    addParts(*lane, k);
    trackScrollView()->setNeedsDisplay();
    trackScrollView()->setNeedsLayout();
}

void VxAudioEditView::laneRemoved(size_t k)
{
    if (k >= audioTrackArray.size()) return;
    // A copy of the pointer, not a reference, since the element is erased below while the lane is
    // still being taken apart.
    auto lane = audioTrackArray[k];
    // The selection is cleared while the lane is still in the array, so the index it refers to is
    // still valid.
    if (lane->isSelected()) clearTrackSelection();
    lane->removeFromSuperview();
    lane->removeAllParts();
    // Left and right toolbars come in pairs, one pair per lane, so the size of the left array
    // stands for both.
    if (k < leftToolbarViewArray.size()) {
        leftToolbarViewArray[k]->removeFromSuperview();
        rightToolbarViewArray[k]->removeFromSuperview();
        leftToolbarViewArray.erase(leftToolbarViewArray.begin() + long(k));
        rightToolbarViewArray.erase(rightToolbarViewArray.begin() + long(k));
    }
    audioTrackArray.erase(audioTrackArray.begin() + long(k));
    relayoutTracks();
}

void VxAudioEditView::clipInserted(size_t k, const VxFileModelPtr& clip, std::optional<size_t> at,
                                   bool focus)
{
    auto lane = laneAt(int64_t(k));
    if (!lane) return;
    auto part = lane->addPart(clip);
    if (!part) return;
    // addPart put the part last; here it moves to its wanted place. With three parts before and at
    // = 1, the fourth is popped and inserted at index 1. No index, or one at the end, leaves it
    // last.
    if (at && *at < lane->audioParts.size() - 1) {
        lane->audioParts.pop_back();
        lane->audioParts.insert(lane->audioParts.begin() + long(*at), part);
    }
    if (!focus) return;
    if (lane->focusAudioPart && lane->focusAudioPart != part) unfocus(*lane->focusAudioPart);
    focusPart(*lane, part);
}

void VxAudioEditView::clipRemoved(size_t k, const VxFileModelPtr& clip)
{
    if (k >= audioTrackArray.size()) return;
    auto& lane = *audioTrackArray[k];
    auto part = partOf(lane, clip);
    if (!part) return;
    // Focus is dropped before the part goes, so the lane does not keep pointing at a part that is
    // no longer shown.
    if (part->isFocused() || lane.focusAudioPart == part) lane.clearFocus();
    part->removeFromSuperview();
    // Also outdates a waveform read still running for this part.
    part->clearViews();
    lane.audioParts.erase(std::find(lane.audioParts.begin(), lane.audioParts.end(), part));
}

// The left half keeps the existing part and its model, which the session has already shortened;
// only the right half gets a new part.
void VxAudioEditView::clipSplit(size_t k, const VxFileModelPtr& left, const VxFileModelPtr& right)
{
    auto lane = laneAt(int64_t(k));
    auto oldPart = lane ? partOf(*lane, left) : nullptr;
    if (!oldPart || !right) return;
    oldPart->updateWidth(left);
    lane->clearFocus();
    const double osw = oneSecondWidth();
    auto part =
        ui::make<VxAudioPart>(Rect(xAtTime(right->posOnTrack.value_or(0)), 0,
                                   VxEditorSession::trackLength(*right) * osw, trackHeight()),
                              osw);
    part->isFocus = false;
    part->updateFadeBlocks();
    const auto index = std::find(lane->audioParts.begin(), lane->audioParts.end(), oldPart) -
                       lane->audioParts.begin();
    // Right behind the old part, so that the order of the parts matches the order in time.
    lane->insertPart(part, right, long(index + 1));
    // The narrowing above only repositions masks. This call also hides those whose fade is now
    // zero.
    oldPart->updateFadeViews();
    part->updateFadeViews();
    lane->setNeedsDisplay();
    lane->setNeedsLayout();
}

void VxAudioEditView::clipChanged(size_t k, const VxFileModelPtr& clip, VxClipChange change)
{
    auto lane = laneAt(int64_t(k));
    if (!lane) return;
    switch (change) {
    case VxClipChange::fades:
        if (auto part = partOf(*lane, clip)) part->updateFadeViews();
        break;
    case VxClipChange::file:
        // The read runs in the background and only redraws when it is done, so refitPart sets the
        // geometry without waiting for it.
        if (auto part = partOf(*lane, clip)) part->reloadWaveform();
        refitPart(*lane, clip);
        break;
    case VxClipChange::layout:
        refitPart(*lane, clip);
        break;
    }
}

void VxAudioEditView::soloMuteChanged()
{
    showSoloMute();
}

void VxAudioEditView::historyChanged()
{
    showHideToolBar(true);
}
