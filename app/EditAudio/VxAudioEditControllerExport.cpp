// Export of the mix: the export dialog, the render and conversion, the library item or the
// share menu.
#include "EditAudio/VxAudioEditController.h"

#include "EditAudio/VxProjectNameEditView.h"
#include "Engine/VxMixExport.h"

#include "Common/VxTools.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/BottomMenuView.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxExportView.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "ScreenBase/VxFxSettingView.h"

#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"

namespace {

constexpr const char* exportFailedHint = "保存失败，请联系客服人员";

// Hides the loading hint that startExport() put up before showing the error, so each failing step
// can simply return through here.
void exportFailed()
{
    VxCommonHud::hideLoading();
    VxCommonHud::showFailedHint(std::string(exportFailedHint), nullptr);
}

} // namespace

void VxAudioEditController::saveAction()
{
    showExportView();
}

// Does nothing while the dialog is already on screen. Otherwise an open effects panel is applied
// first, then the empty mix is refused, and only then is playback stopped and a fresh dialog built
// in place of the old one.
void VxAudioEditController::showExportView()
{
    if (exportEditView && !exportEditView->isHidden() && exportEditView->superview()) return;
    if (mixEditView && mixEditView->fxSettingView && !mixEditView->fxSettingView->isHidden() &&
        mixEditView->fxSettingView->superview())
        mixEditView->fxSettingView->applyEffects();
    if (projectSettingMenu && !projectSettingMenu->isHidden()) projectSettingMenu->setHidden(true);
    if (!mixEditView || mixEditView->dataArray.empty()) {
        VxCommonHud::showFailedHint(std::string("请先添加音频"), nullptr);
        return;
    }
    stopPlayback(false);
    if (exportEditView) exportEditView->removeFromSuperview();
    exportEditView =
        ui::make<VxExportView>(ui::Rect(0, 0, screenWidth(), view().bounds().height()));
    auto self = std::static_pointer_cast<VxAudioEditController>(shared_from_this());
    exportEditView->parentController = self;
    exportEditView->delegate = self;
    view().addSubview(exportEditView);
    // One below the add menu's 1000, so that menu would lie above this dialog.
    exportEditView->layer().setZPosition(999);
    exportEditView->setDefaultFileName("Edit");
    exportEditView->setHidden(false);
    VxAnalyseTools::eventTrace("edit_click_export");
}

// The format is stored before startExport(), whose delayed step reads it from the member.
void VxAudioEditController::makeFile(const std::string& name, const std::string& format)
{
    saveFormat = format;
    startExport(name, false);
}

void VxAudioEditController::shareFile(const std::string& name, const std::string& format)
{
    saveFormat = format;
    startExport(name, true);
}

// Sets no format, so the one last stored by makeFile() or shareFile() applies, or m4a if none was
// chosen yet.
void VxAudioEditController::shareMix()
{
    startExport(VxTools::makeDatedTitle("Edit"), true);
}

// The loading hint goes up first and the work follows in a delayed step. From there every path
// must end in exportFailed() or finishExport(), since those take the hint down.
void VxAudioEditController::startExport(const std::string& name, bool share)
{
    VxCommonHud::showLoading(std::string("音频处理中..."));
    after(0.1, [name, share](VxAudioEditController& s) {
        // One plain file name: the typed text never leaves Documents.
        const auto plain = VxMixExport::plainExportName(name);
        if (!plain || !s.mixEditView || !s.audioGraphCtrl) return exportFailed();
        // Lowercased so that "M4A" also matches the comparison below and skips the conversion.
        const std::string format = VxTools::lowercased(s.saveFormat.value_or("m4a"));
        const auto rendered = VxMixExport::render(
            *s.audioGraphCtrl, s.mixEditView->dataArray, *plain,
            [](double v) {
                // Negative progress values are left out of the log.
                if (v >= 0) fnd::log("doExportFile progressValue = " + std::to_string(v));
            },
            format);
        VxAnalyseTools::eventTrace("edit_do_export");
        if (!rendered) return exportFailed();
        if (format == "m4a") return s.finishExport(*plain, *rendered, share);
        // Other formats take a second delayed step: the mix is rendered, then converted. Name,
        // path and format are captured by value because this block's locals are gone by the time
        // it runs.
        s.after(0.1,
                [plain = *plain, rendered = *rendered, format, share](VxAudioEditController& e) {
                    const auto target = VxMixExport::convert(rendered, plain, format);
                    if (!target) return exportFailed();
                    e.finishExport(plain, *target, share);
                });
    });
}

// Sharing opens the share menu on the file and adds nothing to the library. Otherwise the file
// becomes a library item.
void VxAudioEditController::finishExport(const std::string& name, const std::string& path,
                                         bool share)
{
    if (share) {
        VxCommonHud::hideLoading();
        VxAnalyseTools::eventTrace("edit_share");
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        // The first callback records the path in the member that documentPickerFinished() uses to
        // delete the file, so it has to run before the second one. Both do nothing once the
        // controller has gone.
        presentExportShareMenu(
            path,
            [weak, path] {
                if (auto e = weak.lock())
                    static_cast<VxAudioEditController&>(*e).saveToLocalDocumentFilePath = path;
            },
            [weak](bool picked) {
                if (auto e = weak.lock())
                    static_cast<VxAudioEditController&>(*e).documentPickerFinished(picked);
            });
        return;
    }
    auto item = VxMixExport::addToLibrary(name, path);
    if (!item) {
        // Without a library item nothing would refer to the file, so it is removed before the
        // failure is shown.
        VxTools::deleteFile(path);
        return exportFailed();
    }
    // Posted after the item was added, so a listener that reloads can find it.
    fnd::NotificationCenter::defaultCenter().post("VxReloadLibraryNotification");
    VxCommonHud::hideLoading();
    VxCommonHud::showTipsHint(std::string("导出文件成功"));
}

// The exported file is deleted whether the picker saved or was cancelled. Clearing the path
// afterwards makes a repeated call delete nothing.
void VxAudioEditController::documentPickerFinished(bool picked)
{
    if (picked)
        VxCommonHud::showSucceedHint(std::string("Save Successful"), nullptr);
    else
        fnd::log("documentPickerWasCancelled");
    if (saveToLocalDocumentFilePath) VxTools::deleteFile(saveToLocalDocumentFilePath);
    saveToLocalDocumentFilePath.reset();
}
