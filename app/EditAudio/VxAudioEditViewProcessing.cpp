// The canvas's file edits of one clip: noise reduction and reversal.
#include "EditAudio/VxAudioEditView.h"

#include "EditAudio/ClipRate.h"
#include "EditAudio/VxAudioEditController.h"

#include "Common/VxAESUtilsDuration.h"
#include "Common/VxTools.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Engine/VxAudioGraphCtrl.h"
#include "Engine/VxFfmpegUtils.h"
#include "Storage/VxFilePathManager.h"

#include "audio/SampleSource.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "ui/Deferred.h"

#include <filesystem>

namespace {

// Stops the editor's playback before a file edit.
void stopEditorPlayback(const std::shared_ptr<VxAudioEditController>& screen)
{
    if (screen && screen->audioGraphCtrl && screen->audioGraphCtrl->getInProgressing())
        screen->stopPlayback(false);
}

std::string documentsPath(const std::string& name)
{
    return VxFilePathManager::documentsDir() + "/" + name;
}

} // namespace

std::string VxAudioEditView::noiseReductionWavPath()
{
    // Milliseconds, and the next free name should two runs share one.
    return VxAudioUtils::getUnrepeatedFileName(
        documentsPath("__Soundtrack_" + VxTools::makeTimestampName() + ".wav"));
}

void VxAudioEditView::reduceClipNoise(const VxFileModelPtr& m, bool replaying)
{
    if (!m || !m->filePath) return;
    stopEditorPlayback(screen());
    VxCommonHud::showLoading(std::string("降噪中，请等待"));
    fromCmdQueue = replaying;
    const std::string input =
        documentsPath(std::filesystem::path(*m->filePath).filename().string());
    const std::string wav = noiseReductionWavPath();
    std::weak_ptr<VxAudioEditView> weak =
        std::static_pointer_cast<VxAudioEditView>(sharedFromThis());
    // A failed conversion hides the overlay and shows its own hint.
    VxFfmpegUtils::convertMusicToWaveFile(
        input, wav, [weak, m, wav](bool ok, const std::string& message) {
            auto v = weak.lock();
            if (!v) return;
            if (!ok) {
                VxCommonHud::hideLoading();
                VxCommonHud::showTipsHint(message);
                return;
            }
            v->convertedFilePath = VxAudioUtils::getUnrepeatedFileName(wav);
            if (!VxFfmpegUtils::reduceNoise(wav, *v->convertedFilePath, 300, 2500)) {
                VxCommonHud::hideLoading();
                VxCommonHud::showTipsHint(std::string("Denoise Failed"));
                return;
            }
            auto before = m->deepCopy();
            m->filePath = v->convertedFilePath;
            if (!v->fromCmdQueue) {
                int64_t lane = v->selectedTrackIndex();
                for (size_t k = 0; k < v->audioTrackArray.size(); ++k)
                    for (auto& part : v->audioTrackArray[k]->audioParts)
                        if (part->fileItem == m) lane = int64_t(k);
                auto cmd = VxEditCmd::make(EditCmdType::reduceNoise, m->deepCopy());
                cmd->initFileModel = before;
                cmd->parentIndex = lane;
                v->recordCmd(cmd);
            }
            VxCommonHud::hideLoading();
            VxCommonHud::showSucceedHint(std::string("降噪完成"), nullptr);
        });
}

void VxAudioEditView::reverseAudio(const VxFileModelPtr& m)
{
    if (!m || !m->filePath) return;
    stopEditorPlayback(screen());
    VxCommonHud::showLoading(std::string("处理反转，请等待"));
    ui::runLater<VxAudioEditView>(
        std::static_pointer_cast<VxAudioEditView>(sharedFromThis()), [m](VxAudioEditView& v) {
            auto fail = [] {
                VxCommonHud::hideLoading();
                VxCommonHud::showTipsHint(std::string("反转失败，请联系客服人员"));
            };
            // The whole file, backwards and plain: the clip's own position, trim, speed and effects
            // still apply when it plays.
            auto source = audio::openFileSource(*m->filePath);
            if (!source || source.value()->frames() <= 0) return fail();
            const double length =
                double(source.value()->frames()) / source.value()->format().sampleRate;
            source.value().reset();
            auto plain = VxFileModel::make();
            plain->filePath = m->filePath;
            plain->startTime = plain->initStartTime = 0;
            plain->endTime = plain->initEndTime = length;
            plain->posOnTrack = plain->initPosOnTrack = 0;
            plain->totalTime = length;

            const std::string output = VxAudioUtils::getUnrepeatedFileName(
                documentsPath(VxTools::makeTimestampName() + ".m4a"));
            auto s = v.screen();
            auto engine =
                s && s->audioGraphCtrl ? s->audioGraphCtrl : std::make_shared<VxAudioGraphCtrl>();
            bool done = false, failed = false;
            engine->mixSave(
                output, {{plain}},
                [&](double p) {
                    fnd::log("reverseAudio progressValue = " + fnd::shortestText(p));
                    if (p < 0) failed = true;
                    if (p == 1) done = true;
                },
                true, false);
            if (failed || !done) return fail();

            auto before = m->deepCopy();
            m->filePath = output;
            // The same sound, now at the mirrored place in the file.
            const double s0 = m->startTime.value_or(0), e0 = m->endTime.value_or(length);
            const double is0 = m->initStartTime.value_or(s0), ie0 = m->initEndTime.value_or(e0);
            m->startTime = length - e0;
            m->endTime = length - s0;
            m->initStartTime = length - ie0;
            m->initEndTime = length - is0;
            m->initPosOnTrack =
                m->posOnTrack.value_or(0) - (*m->startTime - *m->initStartTime) / effectiveRate(*m);
            int64_t lane = v.selectedTrackIndex();
            for (size_t k = 0; k < v.audioTrackArray.size(); ++k)
                if (auto part = v.audioTrackArray[k]->partForClip(m->id);
                    part && part->fileItem == m) {
                    lane = int64_t(k);
                    part->reloadWaveform();
                    v.refitPart(*v.audioTrackArray[k], m);
                }
            auto cmd = VxEditCmd::make(EditCmdType::reverse, m->deepCopy());
            cmd->initFileModel = before;
            cmd->parentIndex = lane;
            v.recordCmd(cmd);
            VxCommonHud::hideLoading();
        });
}
