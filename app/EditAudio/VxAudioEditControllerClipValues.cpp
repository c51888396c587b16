// The feature bar's commands on the focused clip's values and file, and the values the
// session changes heard at once while the project plays.
#include "EditAudio/VxAudioEditController.h"

#include "Common/Widgets/VxCommonHud.h"
#include "Engine/VxClipChain.h"
#include "ScreenBase/VxAnalyseTools.h"

#include "audio/nodes/FilePlayerNode.h"
#include "audio/nodes/MixerNode.h"
#include "audio/nodes/PannerNode.h"

// Fade, speed, noise reduction and reverse need a focused clip and show a hint without one. Volume
// and pan go straight to the view with no such test. The event is traced even when only the hint
// was shown.
void VxAudioEditController::runClipValueCommand(VxEditType type)
{
    if (!mixEditView) return;
    auto clip = mixEditView->focusedClip();
    auto noFocus = [] { VxCommonHud::showTipsHint(std::string("请先选择音频片段")); };
    switch (type) {
    case VxEditType::fade:
        if (!clip) {
            noFocus();
        } else if (clip->endTime.value_or(0) - clip->startTime.value_or(0) <= 1) {
            // The clip must last more than 1: from 2.0 to 3.0 is refused, from 2.0 to 3.5 is
            // accepted. A missing start or end counts as 0, so a clip with no end is refused too.
            VxCommonHud::showTipsHint(std::string("时长太短，不能设置淡化"));
            return; // no event
        } else {
            stopPlayback(false);
            mixEditView->showPartFadeEdit();
        }
        VxAnalyseTools::eventTrace("edit_click_fade");
        break;
    case VxEditType::speed:
        if (clip)
            mixEditView->showPartSpeedEdit();
        else
            noFocus();
        VxAnalyseTools::eventTrace("edit_click_rate");
        break;
    case VxEditType::reduceNoise:
        if (clip) {
            stopPlayback(false);
            mixEditView->reduceClipNoise(clip);
        } else {
            noFocus();
        }
        VxAnalyseTools::eventTrace("edit_click_denoise");
        break;
    case VxEditType::reverse:
        if (clip) {
            stopPlayback(false);
            mixEditView->reverseAudio(clip);
        } else {
            noFocus();
        }
        VxAnalyseTools::eventTrace("edit_click_reverse");
        break;
    case VxEditType::vol:
        mixEditView->showPartVolumeUpdate();
        VxAnalyseTools::eventTrace("edit_click_vol");
        break;
    case VxEditType::pan:
        mixEditView->showPartPanUpdate();
        VxAnalyseTools::eventTrace("edit_click_pan");
        break;
    default:
        break;
    }
}

// Both are needed. The graph alone does not mean playing, since export renders with it after
// playback was stopped. Callers here dereference the graph once this returns true.
bool VxAudioEditController::isPlaying() const
{
    return timer && audioGraphCtrl;
}

void VxAudioEditController::soloMuteChanged()
{
    // Every clip's nodes at its own volume, muted clips at 0; the graph stays.
    if (!isPlaying() || !audioGraphCtrl->trackDataArray) return;
    for (auto& row : *audioGraphCtrl->trackDataArray)
        for (auto& c : row) {
            // A slot may be null and a clip may have no nodes; both are skipped.
            const ClipNodes* n = c ? audioGraphCtrl->nodesFor(*c) : nullptr;
            if (!n) continue;
            n->player->setVolume(vxClipVolume(*c));
            n->subMixer->setVolume(vxClipVolume(*c));
        }
}

// The graph plays its own row data, so the edited clip is matched by index within row k. Copies
// with a nonzero mute are skipped, so a volume change cannot make a muted clip heard. The nodes
// passed to fn may be null.
void VxAudioEditController::forPlayingCopies(
    size_t k, const VxFileModel& clip,
    const std::function<void(VxFileModel& copy, const ClipNodes* nodes)>& fn)
{
    if (!isPlaying() || !clip.index || !audioGraphCtrl->trackDataArray) return;
    auto& rows = *audioGraphCtrl->trackDataArray;
    if (k >= rows.size()) return;
    for (auto& e : rows[k])
        if (e && e->index == clip.index && e->mute == 0) fn(*e, audioGraphCtrl->nodesFor(*e));
}

// The clip must have a volumeEffectItem, as it is read unchecked. Player and submixer get the same
// value, as in soloMuteChanged().
void VxAudioEditController::clipVolumeChanged(size_t k, const VxFileModel& clip)
{
    forPlayingCopies(k, clip, [&](VxFileModel&, const ClipNodes* n) {
        if (!n) return;
        const auto volume = float(clip.volumeEffectItem->volume);
        n->player->setVolume(volume);
        n->subMixer->setVolume(volume);
    });
}

// The copy's pan is updated even when it has no nodes or no panner to change.
void VxAudioEditController::clipPanChanged(size_t k, const VxFileModel& clip)
{
    forPlayingCopies(k, clip, [&](VxFileModel& copy, const ClipNodes* n) {
        copy.pan = clip.pan;
        if (n && n->panner) n->panner->setPan(float(clip.pan));
    });
}

// The command itself is ignored: whatever was replayed, playback is refreshed as a whole instead
// of single nodes being adjusted.
void VxAudioEditController::commandReplayed(const VxEditCmd&)
{
    refreshPlayback();
}
