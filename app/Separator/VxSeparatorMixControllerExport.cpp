// Export of the mix or of one stem: the export dialog, the render and conversion, the library
// item or the share menu.
#include "Separator/VxSeparatorMixController.h"

#include "Separator/VxSeparatorPlayViewV2.h"

#include "Engine/VxMixExport.h"

#include "Common/VxTools.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxExportView.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "ScreenBase/VxFxSettingView.h"

#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

// Ends an export that startExport has begun: the loading view goes first, so the hint is not shown
// beneath a spinner that nothing else would remove.
void exportFailed()
{
    VxCommonHud::hideLoading();
    VxCommonHud::showFailedHint(std::string("保存失败，请联系客服人员"), nullptr);
}

// Names a file's format for the hint in finishExport: "/x/Sep.m4a" gives "M4A", and a path with no
// extension gives an empty string.
std::string upperExtension(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char can hold.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return ext;
}

} // namespace

// Starts an export of the whole mix. Effects in a visible panel are applied before anything else,
// even when the dialog turns out to be open already.
void VxSeparatorMixController::exportAction()
{
    if (fxSettingView && !fxSettingView->isHidden() && fxSettingView->superview())
        fxSettingView->applyEffects();
    if (exportView && !exportView->isHidden() && exportView->superview()) return;
    VxAnalyseTools::eventTrace("separator_click_export");
    // An empty oneTrackData means the mix, not one stem; finishExport reads it again for the stem
    // count. An already open dialog returned above, so its choice is kept.
    oneTrackData.reset();
    showExportView();
}

// Playback stops first because the render uses the same audioGraphCtrl. The dialog is built once,
// then only hidden and shown again.
void VxSeparatorMixController::showExportView()
{
    if (audioGraphCtrl && audioGraphCtrl->getInProgressing()) audioGraphCtrl->stop();
    if (playView) playView->stopPlay();
    if (!exportView) {
        exportView =
            ui::make<VxExportView>(ui::Rect(0, 0, screenWidth(), view().bounds().height()));
        auto self = std::static_pointer_cast<VxSeparatorMixController>(shared_from_this());
        exportView->parentController = self;
        exportView->delegate = self;
        exportView->layer().setZPosition(500);
        exportView->setDefaultFileName("Sep");
        view().addSubview(exportView);
    }
    exportView->setHidden(false);
}

// The format is stored before startExport because the delayed steps read saveFormat, not an
// argument.
void VxSeparatorMixController::makeFile(const std::string& name, const std::string& format)
{
    VxAnalyseTools::eventTrace("separator_do_export");
    saveFormat = format;
    startExport(name, false);
}

void VxSeparatorMixController::shareFile(const std::string& name, const std::string& format)
{
    VxAnalyseTools::eventTrace("separator_share");
    saveFormat = format;
    startExport(name, true);
}

// Runs in up to two delayed steps: render, then convert unless the format is m4a. The tracks are
// taken now, at the call, while the format is read after the render. Each way out goes through
// exportFailed or finishExport, which take the loading view down.
void VxSeparatorMixController::startExport(const std::string& name, bool share)
{
    VxCommonHud::showLoading(std::string("音频处理中..."));
    // render hands back its result directly, so the short delay gives the loading view a chance to
    // appear before the work begins.
    after(0.1, [name, share, tracks = mixTracks()](VxSeparatorMixController& s) {
        // One plain file name: the typed text never leaves Documents.
        const auto plain = VxMixExport::plainExportName(name);
        if (!plain || !s.audioGraphCtrl || tracks.empty()) return exportFailed();
        const auto rendered = VxMixExport::render(*s.audioGraphCtrl, tracks, *plain, [](double v) {
            if (v >= 0) fnd::log("doExportFile progressValue = " + std::to_string(v));
        });
        if (!rendered) return exportFailed();
        VxAnalyseTools::eventTrace("separator_do_export");
        const std::string format = VxTools::lowercased(s.saveFormat.value_or("m4a"));
        if (format == "m4a") return s.finishExport(*plain, *rendered, share);
        // Name and path are captured by value, since this step runs after the enclosing one has
        // returned and its locals are gone.
        s.after(0.1,
                [plain = *plain, rendered = *rendered, format, share](VxSeparatorMixController& e) {
                    const auto result = VxMixExport::convertOrKeep(rendered, plain, format);
                    if (result.converted)
                        e.finishExport(plain, result.path, share);
                    else
                        e.finishExport(plain, result.path, share, upperExtension(result.path));
                });
    });
}

// A shared file gets no library item and no format hint; only the library branch uses
// unconvertedFormat.
void VxSeparatorMixController::finishExport(const std::string& name, const std::string& path,
                                            bool share,
                                            std::optional<std::string> unconvertedFormat)
{
    if (share) {
        VxCommonHud::hideLoading();
        // The menu can outlast the controller, so its callbacks hold a weak pointer and do nothing
        // once the controller is gone.
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        presentExportShareMenu(
            path,
            [weak, path] {
                if (auto e = weak.lock())
                    static_cast<VxSeparatorMixController&>(*e).saveToLocalDocumentFilePath = path;
            },
            [weak](bool picked) {
                if (auto e = weak.lock())
                    static_cast<VxSeparatorMixController&>(*e).documentPickerFinished(picked);
            });
        return;
    }
    // One stem counts as 1; a mix uses trackNum, or 2 when that is unset.
    const int64_t stems = oneTrackData ? 1 : trackNum.value_or(2);
    auto item = VxMixExport::addToLibrary(name, path, VxDataSource::Separator, stems);
    if (!item) {
        // Without a library item nothing would list the file, so it is removed.
        VxTools::deleteFile(path);
        return exportFailed();
    }
    fnd::NotificationCenter::defaultCenter().post("VxReloadLibraryNotification");
    VxCommonHud::hideLoading();
    if (unconvertedFormat)
        VxCommonHud::showTipsHint(localizedString("格式转换失败，文件已保存为") + " " +
                                  *unconvertedFormat);
    else
        VxCommonHud::showTipsHint(std::string("导出文件成功"));
}
