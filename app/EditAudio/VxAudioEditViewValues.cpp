// The canvas's clip value editors: fades, speed, volume and pan of the focused clip.
#include "EditAudio/VxAudioEditView.h"

#include "EditAudio/ClipRate.h"
#include "EditAudio/VxAudioEditController.h"
#include "EditAudio/VxEditView.h"
#include "EditAudio/VxUpdateView.h"

#include "audio/nodes/FilePlayerNode.h"
#include "audio/nodes/MixerNode.h"
#include "audio/nodes/PannerNode.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "ui/Deferred.h"

#include <cmath>

std::shared_ptr<VxAudioEditController> VxAudioEditView::screen() const
{
    return parentController.lock();
}

bool VxAudioEditView::isPlaying() const
{
    auto s = screen();
    return s && s->timer && s->audioGraphCtrl;
}

std::shared_ptr<VxEditView> VxAudioEditView::showEditView(EditViewType mode, double value,
                                                          double secondValue, double anchorX,
                                                          double anchorY, double clipLength,
                                                          std::weak_ptr<EditAudioDelegate> target)
{
    if (target.expired()) target = std::static_pointer_cast<VxAudioEditView>(sharedFromThis());
    return VxEditView::show(mode, value, secondValue, {anchorX, anchorY}, clipLength,
                            std::move(target));
}

void VxAudioEditView::showPartFadeEdit()
{
    auto c = focusedClip();
    if (!c || !c->startTime || !c->endTime) return;
    showEditView(EditViewType::fade, c->fadeInEffectItem->duration, c->fadeOutEffectItem->duration,
                 0, 0, *c->endTime - *c->startTime);
}

void VxAudioEditView::showPartVolumeEdit()
{
    volumeDragBefore.clear();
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

void VxAudioEditView::showPartUpdateView(EditViewType type)
{
    if (auto d = delegate.lock()) d->stopPlayback(false);
    auto s = screen();
    auto c = focusedClip();
    if (!s || !c || selectedTrackIndex() < 0) return;
    std::weak_ptr<VxAudioEditView> weak =
        std::static_pointer_cast<VxAudioEditView>(sharedFromThis());
    const bool volume = type == EditViewType::volum;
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
    auto popUp = VxUpdateView::show(*s, c->deepCopy(), closure, type, playLineTime());
    (volume ? volumeEditView : panEditView) = popUp;
}

void VxAudioEditView::pushFocusedPartCmd(EditCmdType type, const VxFileModelPtr& before)
{
    auto c = focusedClip();
    if (!c) return;
    auto cmd = VxEditCmd::make(type, c->deepCopy());
    cmd->parentIndex = selectedTrackIndex();
    cmd->initFileModel = before;
    recordCmd(cmd);
}

void VxAudioEditView::applyPartFade(double fadeIn, double fadeOut)
{
    auto part = focusedPart();
    if (!part || !part->fileItem) return;
    auto& c = *part->fileItem;
    auto before = c.deepCopy();
    c.fadeInEffectItem->duration = fadeIn;
    c.fadeOutEffectItem->duration = fadeOut;
    pushFocusedPartCmd(EditCmdType::fade, before);
    part->updateFadeViews();
}

void VxAudioEditView::applyPartSpeed(double r)
{
    auto part = focusedPart();
    const int64_t k = selectedTrackIndex();
    auto lane = laneAt(k);
    if (!part || !part->fileItem || !lane) return;
    // Below 0.2 the clip would grow without bound; such a value is no speed.
    if (!std::isfinite(r) || r < 0.2) {
        fnd::log("applyPartSpeed refused " + fnd::shortestText(r));
        return;
    }
    auto c = part->fileItem;
    auto before = c->deepCopy();
    const double old = effectiveRate(*c);
    const VxFileModelList rowBefore = rowCopies(size_t(k));
    c->rateEffectItem->rate = r;
    c->rateEffectItem->endTime = c->endTime.value_or(0) / r;
    // The same stretch of the file, slower or faster: its start stays where the trim put it.
    placeAt(*c, c->posOnTrack.value_or(0));
    part->oneSecondWidth = oneSecondWidth();
    part->relayoutViews();
    part->updateFadeViews();
    // A longer clip pushes the clips after it, in order of position; the pushes are undone
    // with the speed.
    if (r < old) relayoutTrackParts(*lane);

    auto cmd = VxEditCmd::make(EditCmdType::rate, c->deepCopy());
    cmd->initFileModel = before;
    cmd->parentIndex = k;
    noteShifted(*cmd, size_t(k), rowBefore);
    recordCmd(cmd);

    lane->partFocused(c, true);
    if (isPlaying()) screen()->refreshPlayback();
}

void VxAudioEditView::setLiveVolume(int64_t row, const VxFileModel& clip, double volume)
{
    if (!isPlaying() || !clip.index) return;
    auto& engine = *screen()->audioGraphCtrl;
    if (!engine.trackDataArray || row < 0 || row >= int64_t(engine.trackDataArray->size())) return;
    for (auto& e : (*engine.trackDataArray)[size_t(row)]) {
        if (!e || e->index != clip.index || e->mute != 0) continue;
        if (const ClipNodes* n = engine.nodesFor(*e)) {
            n->player->setVolume(float(volume));
            n->subMixer->setVolume(float(volume));
        }
    }
}

void VxAudioEditView::setLivePan(int64_t row, const VxFileModel& clip, double pan)
{
    if (!isPlaying() || !clip.index) return;
    auto& engine = *screen()->audioGraphCtrl;
    if (!engine.trackDataArray || row < 0 || row >= int64_t(engine.trackDataArray->size())) return;
    for (auto& e : (*engine.trackDataArray)[size_t(row)]) {
        if (!e || e->index != clip.index || e->mute != 0) continue;
        e->pan = pan;
        if (const ClipNodes* n = engine.nodesFor(*e); n && n->panner) n->panner->setPan(float(pan));
    }
}

void VxAudioEditView::previewPartVolume(double x)
{
    auto c = focusedClip();
    const int64_t m = selectedTrackIndex();
    if (!c || m < 0) return;
    if (volumeDragBefore.empty()) volumeDragBefore.push_back(c->deepCopy());
    c->volumeEffectItem->volume = x;
    setLiveVolume(m, *c, x);
}

void VxAudioEditView::applyPartVolume(double x)
{
    auto c = focusedClip();
    const int64_t m = selectedTrackIndex();
    if (!c || m < 0) {
        volumeDragBefore.clear();
        return;
    }
    // A drag is one edit: recorded from the state before its first move.
    VxFileModelPtr before = volumeDragBefore.size() == 1 && volumeDragBefore[0]->id == c->id
                                ? volumeDragBefore[0]
                                : c->deepCopy();
    volumeDragBefore.clear();
    c->volumeEffectItem->volume = x;
    c->volumeEffectItem->endTime = c->endTime.value_or(0);
    pushFocusedPartCmd(EditCmdType::volume, before);
    setLiveVolume(m, *c, x);
}

void VxAudioEditView::previewPartPan(double x)
{
    auto c = focusedClip();
    const int64_t a = selectedTrackIndex();
    if (!c || a < 0) return;
    c->pan = x;
    setLivePan(a, *c, x);
}

void VxAudioEditView::applyPartPan(double x)
{
    previewPartPan(x);
    // Not recorded, but kept: the autosave holds it should the editor be interrupted.
    if (focusedClip() && selectedTrackIndex() >= 0) saveAfterCmd(nullptr);
}
