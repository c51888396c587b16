// The canvas's file edits of one clip, behind the loading overlay: noise reduction and
// reversal, which the session does.
#include "EditAudio/VxAudioEditView.h"

#include "EditAudio/VxAudioEditController.h"

#include "Common/Widgets/VxCommonHud.h"

namespace {

// Stops the editor's playback before a file edit.
void stopEditorPlayback(const std::shared_ptr<VxAudioEditController>& screen)
{
    // With no controller, no graph controller or nothing in progress, this does nothing, so
    // callers need not check first.
    if (screen && screen->audioGraphCtrl && screen->audioGraphCtrl->getInProgressing())
        screen->stopPlayback(false);
}

} // namespace

void VxAudioEditView::reduceClipNoise(const VxFileModelPtr& m)
{
    if (!m || !m->filePath) return;
    stopEditorPlayback(screen());
    // The overlay goes up before the session is called, because the callback is what takes it down
    // again. That callback hides it on both outcomes before it shows a hint.
    VxCommonHud::showLoading(std::string("降噪中，请等待"));
    session->reduceNoise(m, selectedTrackIndex(),
                         [](const VxEditorSession::FileEditResult& result) {
                             VxCommonHud::hideLoading();
                             if (result.done)
                                 VxCommonHud::showSucceedHint(std::string("降噪完成"), nullptr);
                             else
                                 VxCommonHud::showTipsHint(result.hint);
                         });
}

void VxAudioEditView::reverseAudio(const VxFileModelPtr& m)
{
    if (!m || !m->filePath) return;
    auto s = screen();
    stopEditorPlayback(s);
    VxCommonHud::showLoading(std::string("处理反转，请等待"));
    // The callback captures nothing, so it can still hide the overlay if the canvas has gone by
    // then. With no controller the session gets a null graph controller.
    session->reverseClip(m, selectedTrackIndex(), s ? s->audioGraphCtrl : nullptr, [](bool done) {
        VxCommonHud::hideLoading();
        if (!done) VxCommonHud::showTipsHint(std::string("反转失败，请联系客服人员"));
    });
}
