// Sharing, the ringtone hand-off and outside links of the base screen.
#include "ScreenBase/VxBaseViewController.h"

#include "Common/VxTools.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxMenuController.h"
#include "Engine/VxAudioGraphPlayer.h"
#include "Engine/VxAudioPlayer.h"
#include "Engine/VxEditAudioTool.h"
#include "Engine/VxFfmpegUtils.h"
#include "ScreenBase/ShellLinks.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "ScreenBase/VxBandConfigure.h"
#include "Storage/VxFilePathManager.h"

#include "audio/device/AudioPlayer.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "foundation/Timer.h"
#include "ui/Screen.h"
#include "ui/app/Application.h"
#include "ui/dialogs/DocumentPicker.h"
#include "ui/dialogs/ShareSheet.h"
#include "ui/dialogs/StatusHud.h"

namespace {

// The activity types the ringtone sheet leaves out.
const std::vector<std::string> ringtoneExcludedActivities = {
    "postToTencentWeibo", ui::activity::airDrop, "openInIBooks",
    "postToVimeo",        "postToFlickr",        "addToReadingList",
    "saveToCameraRoll",   "assignToContact",     ui::activity::copyToPasteboard,
    ui::activity::print,  ui::activity::mail,
};

} // namespace

// The ringtone, file and store-page sheets go through here, so the tablet presentation is decided
// in one place. Other devices keep the sheet's own presentation style.
void VxBaseViewController::presentShareSheet(std::shared_ptr<ui::ShareSheetController> sheet,
                                             ui::Completion presented)
{
    if (ui::Screen::main().isTablet()) {
        auto b = view().bounds();
        sheet->modalPresentationStyle = ui::PresentationStyle::Popover;
        // The anchor is the middle half of the width and the top third of the height: a 1000 x 900
        // view gives x 250, width 500 and height 300. It is worked out once, from the bounds at
        // this moment.
        sheet->popoverSourceRect = ui::Rect(b.width() * 0.25, 0, b.width() * 0.5, b.height() / 3);
    }
    present(std::move(sheet), true, std::move(presented));
}

void VxBaseViewController::shareFiles(const std::string& path)
{
    presentShareSheet(std::make_shared<ui::ShareSheetController>(
        std::vector<ui::ShareItem>{ui::ShareItem::file(path)}));
}

// Works in three steps, each needing the one before: the source becomes an AIFF file in Documents,
// the template project is copied under the plain name, and the sound is copied into it. A failed
// copy of the template or of the sound also returns nothing. On success the project stays on disk
// for the caller to share.
std::optional<std::string> VxBaseViewController::makeRingtoneBand(const std::string& name,
                                                                  const std::string& source)
{
    std::string plain = plainFileName(name);
    // Names that reduce to nothing all become "ringtone", so they share one project path and a
    // later one replaces an earlier one.
    if (plain.empty()) plain = "ringtone";
    std::string aiffPath = (fnd::Paths::documents() / (plain + "_ringtone.aiff")).string();
    // Usually absent; one that cannot go makes the conversion below fail and say so.
    (void)fnd::FileManager::removeItem(aiffPath);
    // The sound only passes through Documents on its way into the project.
    struct RemoveAfterUse
    {
        // Holds a reference, so this guard must be declared after aiffPath: it is then destroyed
        // first, while the string still exists. Its destructor runs on each return below, failures
        // included.
        const std::string& path;
        ~RemoveAfterUse() { (void)fnd::FileManager::removeItem(path); }
    } aiffAfterUse{aiffPath};
    // The second converter runs only when the first fails, and the method gives up only when both
    // have failed.
    if (!VxFfmpegUtils::audioFormatConvert(source, aiffPath, "aiff") &&
        !VxEditAudioTool::convertAudioFromFile(source, aiffPath, "aiff")) {
        fnd::log("exportRingtoneBand convert failed: " + source);
        return std::nullopt;
    }

    const auto& band = VxBandConfigure::sharedVxBandConfigure();
    // The name "Tune" gives "Tune.band" here and "Tune_ringtone.aiff" in Documents.
    std::string bandPath = band->bandfolderDirectory() + "/" + plain + ".band";
    // A project of the same name from an earlier hand-off gives way to the new one.
    if (fnd::FileManager::exists(bandPath)) {
        // A failed removal is only logged; the result of the copy that follows decides whether the
        // hand-off goes on.
        if (auto r = fnd::FileManager::removeItem(bandPath); !r) fnd::log("error " + r.message());
    }
    // The template has to be in place before the sound, which goes into the project's Media
    // folder.
    if (auto s = fnd::FileManager::copyItem(band->bandfolder(), bandPath); !s) {
        fnd::log("error " + s.message());
        return std::nullopt;
    }
    if (auto c = fnd::FileManager::copyItem(aiffPath, bandPath + "/Media/ringtone.aiff"); !c) {
        fnd::log("error " + c.message());
        return std::nullopt;
    }
    return bandPath;
}

void VxBaseViewController::exportRingtoneBand(const std::string& name, const std::string& source)
{
    auto bandPath = makeRingtoneBand(name, source);
    // Both converters failing and either copy failing end in the same message; the log tells them
    // apart.
    if (!bandPath) {
        ui::StatusHud::showError("铃声导出失败");
        return;
    }
    auto sheet = std::make_shared<ui::ShareSheetController>(
        std::vector<ui::ShareItem>{ui::ShareItem::file(*bandPath)});
    sheet->excludedActivityTypes = ringtoneExcludedActivities;
    presentShareSheet(std::move(sheet));
}

// An address that is not configured is logged, and nothing opens.
static bool configured(const std::string& url, const char* what)
{
    if (url.empty())
        fnd::log(std::string("no address for ") + what + " in " + ShellLinks::path().string());
    return !url.empty();
}

void VxBaseViewController::openOutside(const std::string& url)
{
    // The handler captures nothing, so it does not depend on any screen still being alive when the
    // answer comes.
    ui::Application::shared().openUrl(url, [](bool opened) {
        if (!opened) VxCommonHud::showTipsHint(std::string(cannotOpenPageHint));
    });
}

static void openConfigured(const std::string& url, const char* what)
{
    if (configured(url, what)) VxBaseViewController::openOutside(url);
}

void VxBaseViewController::shareApp()
{
    const std::string page = ShellLinks::appStorePage();
    if (!configured(page, "the store page")) return;
    auto sheet = std::make_shared<ui::ShareSheetController>(
        std::vector<ui::ShareItem>{ui::ShareItem::plain(page)});
    sheet->subject = ShellLinks::shareSubject;
    presentShareSheet(std::move(sheet), [] { fnd::log("present complete..."); });
}

void VxBaseViewController::openWriteReview()
{
    const std::string page = ShellLinks::appStorePage();
    // The query is appended as it stands, so the configured page address must not carry a query of
    // its own.
    if (configured(page, "the store page")) openOutside(page + "?action=write-review");
}

void VxBaseViewController::openHelpChannel()
{
    auto& app = ui::Application::shared();
    // The channel's own app comes first; the web page is used only when the system cannot open the
    // app's address.
    if (app.canOpenUrl(ShellLinks::helpChannelApp))
        app.openUrl(ShellLinks::helpChannelApp);
    else
        openConfigured(ShellLinks::helpChannelPage(), "the help page");
}

// Opens the other app directly when the system can, else its configured page. The traced event
// records which of the two branches was taken, not whether a page really opened.
static void openSibling(const ShellLinks::SiblingApp& sibling)
{
    auto& app = ui::Application::shared();
    if (app.canOpenUrl(sibling.url)) {
        app.openUrl(sibling.url);
        VxAnalyseTools::eventTrace(sibling.openedEvent);
    } else {
        openConfigured(ShellLinks::value(sibling.pageKey), sibling.pageKey);
        VxAnalyseTools::eventTrace(sibling.storeEvent);
    }
}

void VxBaseViewController::openPellumoApp()
{
    openSibling(ShellLinks::pellumo);
}
void VxBaseViewController::openQuorellApp()
{
    openSibling(ShellLinks::quorell);
}

void VxBaseViewController::stopSharedPlayers()
{
    auto& holder = VxAudioPlayer::shared();
    if (holder.player) holder.player->pause();
    if (holder.timer) {
        holder.timer->invalidate();
        // Cleared after being invalidated, so a second call finds no timer and skips this block.
        // The player is only paused and stays in the holder.
        holder.timer.reset();
    }
    VxAudioGraphPlayer::shared().stop();
}

void VxBaseViewController::presentExportShareMenu(const std::string& path,
                                                  std::function<void()> opening,
                                                  std::function<void(bool picked)> ended)
{
    auto menu = std::make_shared<VxMenuController>();
    menu->modalPresentationStyle = ui::PresentationStyle::OverCurrentContext;
    menu->type = MenuControlType::ShareTypeMenu;
    // A weak reference, so the menu's handler does not keep the screen alive. The path and both
    // callbacks are copied into the handler, because it runs after this method has returned.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    menu->shareTypeSelected = [weak, path, opening, ended](ShareType type) {
        auto s = std::static_pointer_cast<VxBaseViewController>(weak.lock());
        switch (type) {
        case ShareType::Share_To_Files: {
            // With the screen gone nothing can present the picker, so the export is deleted and
            // neither `opening` nor `ended` is called.
            if (!s) return VxTools::deleteFile(path);
            if (opening) opening();
            // The picker hands out copies, so the export itself stays at `path` after either
            // answer. A caller that wants it removed can do so in `ended`, which also hears of a
            // cancelled picker.
            auto picker = std::make_shared<ui::DocumentPickerController>(
                ui::DocumentPickerController::exportCopies({path}));
            picker->onPick = [ended](const std::vector<std::string>&) {
                if (ended) ended(true);
            };
            picker->onCancel = [ended] {
                if (ended) ended(false);
            };
            picker->modalPresentationStyle = ui::PresentationStyle::FormSheet;
            s->present(picker, true);
            return;
        }
        case ShareType::Share_By:
            // The file is left in place after the share sheet. If the screen is gone, this choice
            // does nothing.
            if (s) s->shareFiles(path);
            return;
        case ShareType::Cancel:
            // Needs no screen, so the file is deleted even when the screen has gone.
            VxTools::deleteFile(path);
            return;
        }
    };
    present(menu, true);
}
