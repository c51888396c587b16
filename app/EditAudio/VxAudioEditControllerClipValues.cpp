// The feature bar's commands on the focused clip's values and file.
#include "EditAudio/VxAudioEditController.h"

#include "Common/Widgets/VxCommonHud.h"
#include "ScreenBase/VxAnalyseTools.h"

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
            mixEditView->reduceClipNoise(clip, false);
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
