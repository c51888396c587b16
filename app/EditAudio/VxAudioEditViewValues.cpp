// The canvas's clip value editors: fades, speed, volume and pan of the focused clip.
#include "EditAudio/VxAudioEditView.h"

#include "EditAudio/VxAudioEditController.h"
#include "EditAudio/VxEditView.h"
#include "EditAudio/VxUpdateView.h"

#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "ui/Deferred.h"

#include <algorithm>

// Null once the controller is gone, so each caller tests the result before using it.
std::shared_ptr<VxAudioEditController> VxAudioEditView::screen() const
{
    return parentController.lock();
}

std::shared_ptr<VxEditView> VxAudioEditView::showEditView(EditViewType mode, double value,
                                                          double secondValue, double anchorX,
                                                          double anchorY, double clipLength,
                                                          std::weak_ptr<EditAudioDelegate> target)
{
    // Without a live target the values go to the canvas itself, which applies them to the focused
    // clip. The lane editors pass their own target to avoid this.
    if (target.expired()) target = std::static_pointer_cast<VxAudioEditView>(sharedFromThis());
    return VxEditView::show(mode, value, secondValue, {anchorX, anchorY}, clipLength,
                            std::move(target));
}

void VxAudioEditView::showPartFadeEdit()
{
    auto c = focusedClip();
    // Both times are needed, as their difference is the clip length handed to the editor: a clip
    // from 2 to 12 seconds passes 10.
    if (!c || !c->startTime || !c->endTime) return;
    showEditView(EditViewType::fade, c->fadeInEffectItem->duration, c->fadeOutEffectItem->duration,
                 0, 0, *c->endTime - *c->startTime);
}

void VxAudioEditView::showPartVolumeEdit()
{
    // Forgotten even when no clip is focused, so that no old drag state is left for the next
    // volume edit.
    session->forgetVolumeDrag();
    if (auto c = focusedClip())
        showEditView(EditViewType::volum, c->volumeEffectItem->volume, 0, 0, 0, 0);
}

void VxAudioEditView::showPartSpeedEdit()
{
    if (auto c = focusedClip())
        showEditView(EditViewType::speed, c->rateEffectItem->rate, 0, 0, 0, 0);
}

void VxAudioEditView::showPartVolumeUpdate()
{
    ui::runLater<VxAudioEditView>(
        std::static_pointer_cast<VxAudioEditView>(sharedFromThis()),
        [](VxAudioEditView& v) { v.showPartUpdateView(EditViewType::volum); });
}

void VxAudioEditView::showPartPanUpdate()
{
    ui::runLater<VxAudioEditView>(
        std::static_pointer_cast<VxAudioEditView>(sharedFromThis()),
        [](VxAudioEditView& v) { v.showPartUpdateView(EditViewType::pan); });
}

// Opens the pop-up for the focused clip's volume or pan. Playback is stopped first, even if it
// then turns out that no clip is focused and nothing opens.
void VxAudioEditView::showPartUpdateView(EditViewType type)
{
    if (auto d = delegate.lock()) d->stopPlayback(false);
    auto s = screen();
    auto c = focusedClip();
    if (!s || !c || selectedTrackIndex() < 0) return;
    std::weak_ptr<VxAudioEditView> weak =
        std::static_pointer_cast<VxAudioEditView>(sharedFromThis());
    const bool volume = type == EditViewType::volum;
    // The closure holds the canvas weakly and names no clip: the value goes to whichever clip is
    // focused when it arrives.
    auto closure = [weak, volume](double value) {
        auto v = weak.lock();
        if (!v) return;
        if (volume) {
            fnd::log("VxUpdateVolumeView update volume = " + fnd::shortestText(value));
            v->applyPartVolume(value);
        } else {
            fnd::log("updateFocusPartPan update pan = " + fnd::shortestText(value));
            v->applyPartPan(value);
        }
    };
    // The pop-up gets a deep copy, so nothing it does to the clip touches the document. Changes
    // come back only through the closure and then the session.
    auto popUp = VxUpdateView::show(*s, c->deepCopy(), closure, type, playLineTime());
    (volume ? volumeEditView : panEditView) = popUp;
}

void VxAudioEditView::applyPartFade(double fadeIn, double fadeOut)
{
    auto part = focusedPart();
    if (!part || !part->fileItem) return;
    // A selection index of -1 is raised to 0, because converted to size_t it would become a huge
    // row number.
    session->setClipFades(size_t(std::max<int64_t>(selectedTrackIndex(), 0)), part->fileItem,
                          fadeIn, fadeOut);
}

void VxAudioEditView::applyPartSpeed(double r)
{
    auto part = focusedPart();
    const int64_t k = selectedTrackIndex();
    auto lane = laneAt(k);
    if (!part || !part->fileItem || !lane) return;
    auto c = part->fileItem;
    // If the session turns the speed down, focus and playback stay as they are.
    if (!session->setClipSpeed(size_t(k), c, r)) return;
    // The focus is announced again after the change, so that what depends on the focused clip sees
    // its new rate.
    lane->partFocused(c, true);
    // Refreshed only while playing; a stopped editor is not started by a speed change.
    if (auto s = screen(); s && s->isPlaying()) s->refreshPlayback();
}

// Called while the value is still moving; applyPartVolume below finishes the edit. Without a
// focused clip or a selected lane the value is dropped.
void VxAudioEditView::previewPartVolume(double x)
{
    auto c = focusedClip();
    const int64_t m = selectedTrackIndex();
    if (!c || m < 0) return;
    session->previewClipVolume(size_t(m), c, x);
}

void VxAudioEditView::applyPartVolume(double x)
{
    auto c = focusedClip();
    const int64_t m = selectedTrackIndex();
    if (!c || m < 0) {
        // The edit ends here even when there is no clip to apply it to, so the drag state is
        // dropped and cannot leak into the next edit.
        session->forgetVolumeDrag();
        return;
    }
    session->setClipVolume(size_t(m), c, x);
}

void VxAudioEditView::previewPartPan(double x)
{
    auto c = focusedClip();
    const int64_t a = selectedTrackIndex();
    if (!c || a < 0) return;
    session->previewClipPan(size_t(a), c, x);
}

// The counterpart of applyPartVolume, but with no drag state to forget when there is nothing to
// apply to.
void VxAudioEditView::applyPartPan(double x)
{
    auto c = focusedClip();
    const int64_t a = selectedTrackIndex();
    if (!c || a < 0) return;
    session->setClipPan(size_t(a), c, x);
}
