// The home screen's menus: the item menu's codes, and the choice of a source file for
// separation and the ringtone maker.
#include "Home/VxHomeViewController.h"

#include "Common/SystemUtils.h"
#include "Common/Widgets/VxCommonWidget.h"
#include "Common/Widgets/VxMenuController.h"
#include "Home/VxProjectListController.h"
#include "ScreenBase/Navigator.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "ScreenBase/VxDownloadAudioTools.h"
#include "ScreenBase/VxImportTools.h"
#include "Storage/VxCacheManager.h"

#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "ui/Clipboard.h"
#include "ui/controllers/NavigationController.h"
#include "ui/dialogs/StatusHud.h"

namespace {
// Handled in the same switch as the ImportSource codes, so both values must differ from all of
// those; two equal case labels do not compile.
constexpr int64_t shareCode = 48;
constexpr int64_t deleteCode = 2;
} // namespace

// Missing settings count as no success yet, so the tutorial is shown then too.
void VxHomeViewController::openSeparation()
{
    auto& setting = SystemUtils::shared().systemSetting;
    if (setting && setting->haveSepSuccess) {
        presentSeparatorImportMenu();
        return;
    }
    // The tutorial's callback may run after this screen is gone, so it holds it weakly. The menu
    // follows 0.2 s after the callback instead of inside it.
    std::weak_ptr<VxHomeViewController> weak = self();
    auto tutorial = navigator::open(route::SeparatorTutorial{[weak] {
        if (auto strong = weak.lock())
            strong->later(0.2, [](VxHomeViewController& s) { s.presentSeparatorImportMenu(); });
    }});
    tutorial->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    presentInNavigation(tutorial);
}

// Does not write `selectPageType`. functionClick sets that field before it gets here, and
// menuItemSelected and openToolWithFile later read the field, not the type passed here.
void VxHomeViewController::presentImportMenu(ImportPageType type)
{
    auto menu = navigator::open(route::ImportMenu{type, self()});
    menu->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    presentInNavigation(menu);
}

void VxHomeViewController::presentSeparatorImportMenu()
{
    presentImportMenu(ImportPageType::select_for_separator);
}

void VxHomeViewController::presentRingtoneImportMenu()
{
    presentImportMenu(ImportPageType::select_for_ringtone);
}

void VxHomeViewController::presentProjectList()
{
    presentInNavigation(std::make_shared<VxProjectListController>());
}

// One switch answers both the item menu and the source menus; a code it does not know falls to the
// default and does nothing.
void VxHomeViewController::menuItemSelected(int64_t code, const std::string&)
{
    // False while `selectPageType` is empty, because an empty optional equals no value.
    const bool forTool = selectPageType == ImportPageType::select_for_separator ||
                         selectPageType == ImportPageType::select_for_ringtone;
    switch (code) {
    case shareCode:
        shareLibraryItem();
        return;
    case deleteCode: {
        if (!currentItem()) return;
        // The alert's action runs only once the user confirms, so it reaches the screen through a
        // weak pointer and does nothing if the screen has gone.
        std::weak_ptr<VxHomeViewController> weak = self();
        present(VxCommonWidget::makeOkCancelAlert("确定删除", "",
                                                  [weak](const ui::AlertAction&) {
                                                      if (auto s = weak.lock())
                                                          s->deleteLibraryItem();
                                                  },
                                                  {}),
                true);
        return;
    }
    case ImportSource::mediaLibraryCode: {
        if (!forTool) return;
        VxAnalyseTools::eventTrace("separator_menu_choose_library");
        // Relies on the guard above: whatever is not separation becomes Ringtone here, so a new
        // tool type needs its own case.
        const auto type = selectPageType == ImportPageType::select_for_separator
                              ? MediaPageType::Separator
                              : MediaPageType::Ringtone;
        presentInNavigation(navigator::open(route::MediaPicker{type, std::nullopt, {}}));
        return;
    }
    case ImportSource::photoLibraryCode:
        VxAnalyseTools::eventTrace("separator_menu_choose_album");
        fileSelector->presentPicker(32);
        return;
    case ImportSource::musicLibraryCode:
        fileSelector->presentPicker(41);
        return;
    case ImportSource::filesCode:
        VxAnalyseTools::eventTrace("separator_menu_choose_files");
        fileSelector->presentPicker(34);
        return;
    case ImportSource::cloudDriveCode: {
        VxAnalyseTools::eventTrace("home_media_click_cloud_driver");
        std::weak_ptr<VxHomeViewController> weak = self();
        auto page = navigator::open(route::ImportFromWeb{[weak](const VxFileModelPtr& file) {
            if (auto s = weak.lock()) s->takeDownloadedFile(file);
        }});
        page->modalPresentationStyle = ui::PresentationStyle::FullScreen;
        present(page, true);
        return;
    }
    case ImportSource::clipboardLinkCode: {
        // An empty clipboard ends here with a message, before any import is started.
        const std::string text = ui::Clipboard::text();
        if (text.empty()) {
            ui::StatusHud::showError("There is no URL in the clipboard");
            return;
        }
        std::weak_ptr<VxHomeViewController> weak = self();
        // The HUD is dismissed first, so it goes away even when the screen is gone or no file
        // came. A file without a `filePath` is dropped.
        VxDownloadAudioTools::importFromLinkText(text, [weak](const VxFileModelPtr& file) {
            ui::StatusHud::dismiss();
            auto s = weak.lock();
            if (s && file && file->filePath) s->takeDownloadedFile(file);
        });
        return;
    }
    // No callback is passed, only a notification name. viewDidLoad observes that name and gives
    // the file it carries to SelectAudioFileForSeparator.
    case ImportSource::recordingCode:
        present(navigator::open(route::SimpleRecord{MenuControlType::Select_Simple_Record,
                                                    std::string(selectAudioFileNotification)}),
                true);
        return;
    default:
        return;
    }
}

void VxHomeViewController::takeDownloadedFile(const VxFileModelPtr& file)
{
    // Cloud and link files of the library's own import menu go into the library.
    if (selectPageType == ImportPageType::import_to_library_at_home) {
        VxImportTools::importIntoLibrary({file});
        return;
    }
    handOnLater(file, 0.3);
}

// Drops a null file at once. The step reads `selectPageType` when the delay ends, not when the
// file was chosen, so a change in between decides which tool opens.
void VxHomeViewController::handOnLater(const VxFileModelPtr& file, double seconds)
{
    if (!file) return;
    later(seconds, [file](VxHomeViewController& s) { s.openToolWithFile(file); });
}

void VxHomeViewController::fileSelected(const VxFileModelPtr& file)
{
    handOnLater(file, 0.3);
}

// Only the first file is used, since a tool page takes a single one; an empty list does nothing.
void VxHomeViewController::multiFileSelected(const VxFileModelList& files)
{
    if (!files.empty()) handOnLater(files.front(), 0.3);
}

void VxHomeViewController::SelectAudioFileForSeparator(const VxFileModelPtr& file)
{
    handOnLater(file, 0.2);
}

// An unset page type counts as separation. Any type other than the two tools, such as
// select_for_compose_video, opens nothing.
void VxHomeViewController::openToolWithFile(const VxFileModelPtr& file)
{
    if (!file) return;
    if (!selectPageType || selectPageType == ImportPageType::select_for_separator) {
        presentInNavigation(navigator::open(route::Separator{file}));
    } else if (selectPageType == ImportPageType::select_for_ringtone) {
        presentInNavigation(navigator::open(route::Ringtone{file}));
    }
}
