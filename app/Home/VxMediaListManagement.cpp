// The media list's management mode: the import menu, the per-row action menu and what their
// codes do.
#include "Home/VxMediaListController.h"

#include "Home/VxWorksListController.h"

#include "Common/VxAESUtilsDuration.h"
#include "Common/VxTools.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxCommonWidget.h"
#include "Common/Widgets/VxMenuController.h"
#include "Engine/VxAudioTools.h"
#include "Engine/VxEditAudioTool.h"
#include "Engine/VxMediaDuration.h"
#include "ScreenBase/Navigator.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/Dispatch.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/controllers/NavigationController.h"
#include "ui/dialogs/DocumentPicker.h"
#include "ui/dialogs/MediaPickers.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

std::shared_ptr<BtnData> textRow(const char* name, int64_t code)
{
    // Only the name and code are filled in. The code comes back through menuItemSelected(), so it
    // must match a case there for the row to do anything.
    auto b = std::make_shared<BtnData>();
    b->name = name;
    b->code = code;
    return b;
}

std::string lastComponent(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// Documents/<name>, or the first free name(1).ext, name(2).ext ... beside it; empty when the
// outside name reduces to nothing.
std::string freeDocumentPath(const std::string& outsideName)
{
    // Callers must test for an empty result before copying, as both imports do. Because the name
    // is a free one, an import does not land on a file that is already in the folder.
    const std::string name = plainFileName(outsideName);
    if (name.empty()) return {};
    return VxAudioUtils::getUnrepeatedFileName(VxFilePathManager::documentsDir() + "/" + name);
}

VxFileModelPtr importedItem(const std::string& title, const std::string& path)
{
    // Duration and size are both taken from the file at `path`, so the file has to be in place
    // before this runs. The document import calls it after its copy and the video import after the
    // sound has been extracted.
    auto item =
        VxFileModel::make(title, path, VxAESUtils::audioDurationFromUrl(path, 1.0),
                          VxTools::fileSizeText(path), VxTools::dateText(), {}, false, false);
    item->dataSource = VxDataSource::dsImport;
    return item;
}

// The menus are laid out for a screen whose view runs from the top of the screen; this list's
// view may start below the navigation bar and end above the tab bar. Puts the panel's bottom
// edge on the host's.
void placeAtBottom(BottomMenuView& menu, const ui::View& host)
{
    auto f = menu.frame();
    // With a screen of 800, a bar of 88 and a host 600 high, y is 600 - 712 = -112, so what the
    // menu draws at 712 lands on the host's bottom edge at 600. The origin is set rather than
    // shifted, so repeated calls do not add up.
    f.origin.y = host.bounds().height() - (screenHeight() - navigationBarHeight());
    menu.setFrame(f);
}

void postLibraryReload()
{
    fnd::NotificationCenter::defaultCenter().post(VxMediaListController::reloadLibraryNotification);
}

} // namespace

std::shared_ptr<BottomMenuView> VxMediaListController::makeItemMoreMenuForMediaList(
    const std::shared_ptr<VxMediaListController>& list, bool belowNavigationBar)
{
    // The menu is returned hidden and outside any view. The caller has to add it to one, and
    // showRowMenu() then places and shows it.
    auto menu = ui::make<BottomMenuView>(VxMenuController::itemMoreMenuRows(), belowNavigationBar);
    menu->setHidden(true);
    menu->delegate = list;
    return menu;
}

void VxMediaListController::setupImportMenu()
{
    // The codes 25, 27, 28 and 46 are handled in menuItemSelected() before any row is looked at.
    // Code 99 has no import case there; the menu is already hidden by the time the code is
    // examined.
    bottomMenu = ui::make<BottomMenuView>(BtnDataList{textRow("相册音频", 25), textRow("文件", 27),
                                                      textRow("作品集", 28), textRow("录音", 46),
                                                      textRow("取消", 99)},
                                          true);
    bottomMenu->setHidden(true);
    bottomMenu->delegate = self();
    // A transparent button behind the panel catches taps outside it and closes the menu. It also
    // serves as the panel's parent view while the menu is open.
    menuBackBtnView = ui::make<ui::Button>(ui::Rect(0, 0, screenWidth(), screenHeight()));
    menuBackBtnView->setBackgroundColor(ui::Color::clear());
    menuBackBtnView->setHidden(true);
    // The list owns the button and the button owns this handler, so a strong pointer here would
    // keep all of them alive in a cycle.
    std::weak_ptr<VxMediaListController> weak = self();
    menuBackBtnView->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto list = weak.lock()) list->hiddenMenuView();
    });
}

void VxMediaListController::rightAction()
{
    // The same action opens and closes the menu. It does nothing until setupImportMenu() has built
    // both views.
    if (!bottomMenu || !menuBackBtnView) return;
    if (!bottomMenu->isHidden()) return hiddenMenuView();
    // Both views are detached and added again on each opening, so they come after any subviews the
    // list has gained since the last time.
    bottomMenu->removeFromSuperview();
    menuBackBtnView->removeFromSuperview();
    bottomMenu->layer().setZPosition(1000);
    bottomMenu->setUserInteractionEnabled(true);
    bottomMenu->setHidden(false);
    menuBackBtnView->setHidden(false);
    // The size from setupImportMenu() was that of the whole screen. The button must take the
    // view's real bounds before placeAtBottom() runs, because that measures the button to place
    // the panel.
    menuBackBtnView->setFrame(view().bounds());
    view().addSubview(menuBackBtnView);
    menuBackBtnView->addSubview(bottomMenu);
    placeAtBottom(*bottomMenu, *menuBackBtnView);
    menuBackBtnView->bringSubviewToFront(bottomMenu.get());
    VxAnalyseTools::eventTrace("media_click_add_button");
}

void VxMediaListController::hiddenMenuView()
{
    // Either view may still be null, since menuItemSelected() calls this for the row menu's
    // choices too.
    if (bottomMenu) bottomMenu->setHidden(true);
    if (menuBackBtnView) menuBackBtnView->setHidden(true);
}

void VxMediaListController::showItemActions(int64_t row)
{
    if (!isRow(row)) return;
    // The menu reports only a code and a title, so the row is remembered here for
    // menuItemSelected() to look up.
    currentCellIndex = row;
    // One menu is built on first use and then serves every row. Anything that depends on the row
    // is set again in showRowMenu().
    if (!itemBottomMenu) {
        itemBottomMenu = makeItemMoreMenuForMediaList(self(), true);
        view().addSubview(itemBottomMenu);
    }
    showRowMenu(*itemBottomMenu, row);
}

void VxMediaListController::showRowMenu(BottomMenuView& menu, int64_t row)
{
    if (!isRow(row)) return;
    // The position is worked out on each showing, because the host's height may have changed since
    // the menu was made.
    placeAtBottom(menu, view());
    const auto& path = dataArray[row]->filePath;
    // A row without a path must clear the format, or the reused menu would keep the one from the
    // row shown before.
    menu.currentFormat = path ? fileExtension(*path) : std::string();
    menu.setHidden(false);
}

void VxMediaListController::menuItemSelected(int64_t code, const std::string& title)
{
    hiddenMenuView();
    // The import menu and the row menu share this delegate, so their codes must not overlap.
    // Import codes return from this switch and need no row; the rest go on to runItemCode() with
    // the remembered row.
    switch (code) {
    case 25:
        return openPhotoPicker();
    case 27:
        return openDocumentPicker();
    case 28: {
        auto works = std::make_shared<VxWorksListController>(ProductPageType::Select);
        works->notificationName = reloadLibraryNotification;
        if (auto* nav = navigationController()) nav->pushViewController(works, true);
        return;
    }
    case 46:
        present(navigator::open(route::SimpleRecord{MenuControlType::Simple_Record_To_Media, {}}),
                true);
        return;
    default:
        break;
    }
    // The remembered index can be unset, or past the end after rows were removed: index 4 is
    // ignored once only three rows are left.
    if (!isRow(currentCellIndex)) return;
    // From here the item itself is passed on, not its index, so rows that move while a dialog is
    // open cannot redirect the action to another item.
    runItemCode(code, title, dataArray[*currentCellIndex]);
}

void VxMediaListController::runItemCode(int64_t code, const std::string& title,
                                        const VxFileModelPtr& item)
{
    std::weak_ptr<VxMediaListController> weak = self();
    switch (code) {
    case 1: {
        // The editor is presented full screen in a navigation screen of its own, as from Home.
        auto editor = navigator::open(route::Editor{});
        auto nav = std::make_shared<ui::NavigationController>(editor);
        nav->modalPresentationStyle = ui::PresentationStyle::FullScreen;
        present(nav, true);
        // The file is handed over only if the opened screen yields an editor; otherwise the screen
        // is shown without it.
        if (auto* e = navigator::editorOf(editor)) e->openWithFile(item);
        break;
    }
    case 2: {
        // Nothing is removed until the user confirms. The handler holds the item strongly and the
        // list weakly, so an answer that arrives after the list is gone does nothing.
        auto alert = VxCommonWidget::makeOkCancelAlert(
            "确定删除", "",
            [weak, item](const ui::AlertAction&) {
                if (auto list = weak.lock()) list->deleteItem(item);
            },
            [](const ui::AlertAction&) {});
        present(alert, true);
        break;
    }
    case 3: {
        // An item without a title starts the dialog with empty text. If the text is still empty on
        // confirming, renameItem() ignores it.
        const std::string name = item->title.value_or("");
        auto alert = VxCommonWidget::makeTextInputAlert(
            "重命名", name, name,
            [weak, item](const std::string& text) {
                if (auto list = weak.lock()) list->renameItem(item, text);
            },
            [](const ui::AlertAction&) {});
        present(alert, true);
        break;
    }
    case 4: {
        // Full screen above the tabs, so that its menu and dialog are not under the tab bar.
        presentInNavigation(navigator::open(route::Ringtone{item}));
        break;
    }
    case 48:
        // An item without a path has nothing to share, and the choice is dropped.
        if (item->filePath) shareFiles(*item->filePath);
        break;
    case 49: {
        auto page = navigator::open(route::WiFiTransfer{});
        page->modalPresentationStyle = ui::PresentationStyle::FullScreen;
        present(page, true);
        break;
    }
    case 57: {
        auto page = navigator::open(route::Effects{item});
        // The page is pushed when the list sits in a navigation screen. Otherwise it gets a
        // navigation screen of its own and is presented over the list.
        if (auto* nav = navigationController()) {
            nav->pushViewController(page, true);
        } else {
            auto own = std::make_shared<ui::NavigationController>(page);
            own->modalPresentationStyle = ui::PresentationStyle::FullScreen;
            present(own, true);
        }
        break;
    }
    case BottomMenuView::kFormatCode:
        // For this code the title of the chosen menu row is the target format, so the row's text
        // is data here and not just a label.
        convertFormat(item, title);
        break;
    default:
        break;
    }
}

void VxMediaListController::convertFormat(const VxFileModelPtr& item, const std::string& format)
{
    // Each way out of this method hides the loading display, so a new early return must do so too.
    if (!item || !item->filePath) return VxCommonHud::hideLoading();
    const auto target = VxAudioTools::convertToFreeFile(*item->filePath, format);
    // The item is not touched until the conversion has given a path, so after a failure it still
    // points to its former file.
    if (!target) {
        VxCommonHud::hideLoading();
        VxCommonHud::showTipsHint("格式转换失败，请联系客服");
        return;
    }
    item->filePath = *target;
    // The item is changed first, then saved, and only then is the reload announced, so that
    // listeners reading the archive find the new path.
    VxCacheManager::shared().saveItem(item, listArchivePath());
    reloadTable();
    if (itemBottomMenu) itemBottomMenu->setHidden(true);
    postLibraryReload();
    VxCommonHud::hideLoading();
}

void VxMediaListController::deleteItem(const VxFileModelPtr& item)
{
    if (!item) return;
    // This compares pointers, so it takes out exactly this object. The stored list is filtered
    // separately below, by appendFileModelsExcept().
    std::erase(dataArray, item);
    VxCacheManager::shared().changeFileModels(listArchivePath(), [&](VxFileModelList& stored) {
        VxFileModelList kept;
        appendFileModelsExcept(kept, *item, stored);
        // The sizes must be compared before the move, which leaves `kept` in an unspecified state.
        // With five stored items and four kept, the result is true; if nothing matched, it is
        // false.
        const bool changed = kept.size() != stored.size();
        stored = std::move(kept);
        return changed;
    });
    // The archive has already been changed at this point, so whatever is read from it on reload no
    // longer has the item.
    setupData();
    postLibraryReload();
}

void VxMediaListController::renameItem(const VxFileModelPtr& item, const std::string& title)
{
    // An empty title is refused, so the item keeps the one it had.
    if (!item || title.empty()) return;
    // Only the title changes; the file keeps its name and path.
    item->title = title;
    VxCacheManager::shared().saveItem(item, listArchivePath());
    reloadTable();
    postLibraryReload();
}

// MARK: imports

std::string VxMediaListController::videoImportTitle(const std::string& fileName)
{
    // A name without a dot is used whole. With two or more dots the part between the first two is
    // taken: "trim.beach.mov" gives "beach", while "clip.mov" gives "clip".
    const size_t first = fileName.find('.');
    if (first == std::string::npos) return fileName;
    const size_t second = fileName.find('.', first + 1);
    // A plain "name.ext": the name, not the extension.
    if (second == std::string::npos) return fileName.substr(0, first);
    return fileName.substr(first + 1, second - first - 1);
}

std::string VxMediaListController::documentImportTitle(const std::string& fileName)
{
    // Everything from the first dot on is cut, so "song.live.mp3" becomes "song". Without a dot,
    // find() returns npos and substr() keeps the whole name.
    return fileName.substr(0, fileName.find('.'));
}

void VxMediaListController::openPhotoPicker()
{
    // The list keeps the picker in a member, so the picker's handler holds the list only weakly to
    // avoid a cycle.
    picker = std::make_shared<ui::PhotoPickerController>(
        std::vector<ui::PhotoKind>{ui::PhotoKind::Video});
    std::weak_ptr<VxMediaListController> weak = self();
    picker->onPick = [weak](const ui::PhotoPickerController::Picked& picked) {
        if (auto list = weak.lock()) list->albumVideoPicked(picked.path);
    };
    picker->onCancel = [] { fnd::log("imagePickerControllerDidCancel"); };
    picker->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    present(picker, true);
    VxAnalyseTools::eventTrace("media_click_album_menu");
}

void VxMediaListController::openDocumentPicker()
{
    auto documents = std::make_shared<ui::DocumentPickerController>(
        ui::DocumentPickerController::openFiles({ui::DocumentKind::Audio}));
    std::weak_ptr<VxMediaListController> weak = self();
    documents->onPick = [weak](const std::vector<std::string>& paths) {
        if (auto list = weak.lock()) list->documentsPicked(paths);
    };
    documents->onCancel = [] { fnd::log("documentPickerWasCancelled"); };
    documents->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    present(documents, true);
    VxAnalyseTools::eventTrace("media_click_file_menu");
}

void VxMediaListController::albumVideoPicked(const std::string& path)
{
    if (path.empty()) return;
    const std::string name = lastComponent(path);
    // The film is copied under a free name in the documents folder. An empty name stops the import
    // before anything has been written.
    const std::string video = freeDocumentPath(name);
    if (video.empty()) return;
    auto copied = fnd::FileManager::copyItem(path, video);
    if (!copied) {
        fnd::log(copied.message());
        return;
    }
    // The title comes from the picked name and not from the copy's, so a suffix such as "(1)"
    // added to the copy does not show up in it.
    const std::string title = videoImportTitle(name);
    const std::string sound =
        VxFilePathManager::documentsDir() + "/bz" + VxTools::makeTimestampName() + ".wav";
    std::weak_ptr<VxMediaListController> weak = self();
    // The film's copy is only read for its sound.
    VxEditAudioTool::fetchVideoBackgroundAudioWithVideoUrl(
        video, sound,
        [weak, title, video](const std::string& soundPath) {
            // The copy is deleted before the list is checked, so it goes even when the list was
            // closed during the extraction.
            VxTools::deleteFile(video);
            auto list = weak.lock();
            if (!list) return;
            list->addImported(importedItem(title, soundPath));
            list->reloadTable();
            postLibraryReload();
        },
        [video] {
            // A failed extraction has to remove the copy as well, since no item refers to it.
            VxTools::deleteFile(video);
            // The displays are user interface, so they are moved to the main queue from this
            // handler.
            fnd::mainQueue().async([] {
                VxCommonHud::hideLoading();
                VxCommonHud::showFailedHint("加载视频失败，请稍后再试", {});
            });
        });
}

void VxMediaListController::documentsPicked(const std::vector<std::string>& paths)
{
    std::string listed;
    for (const auto& p : paths)
        listed += (listed.empty() ? "" : ", ") + p;
    // All the picked paths are logged, but only the first one is imported.
    fnd::log("documentPicker urls=" + listed);
    if (paths.empty()) return;
    VxCommonHud::showLoading(std::nullopt);
    const std::string name = lastComponent(paths.front());
    const std::string target = freeDocumentPath(name);
    // An unusable name is turned into a failed status, so it shares the branch below with a failed
    // copy: one log line, and the loading display is hidden.
    auto copied = target.empty() ? fnd::Status::failure("no usable file name")
                                 : fnd::FileManager::copyItem(paths.front(), target);
    if (!copied) {
        fnd::log("data error :" + copied.message());
        VxCommonHud::hideLoading();
    } else {
        // The title is built from the outside name: "song.mp3" stored as "song(1).mp3" is still
        // titled "song".
        auto item = importedItem(documentImportTitle(name), target);
        VxCommonHud::hideLoading();
        addImported(item);
    }
    // The table is reloaded and the notification sent after a failed copy too; in that case no row
    // has been added.
    reloadTable();
    postLibraryReload();
}

void VxMediaListController::addImported(const VxFileModelPtr& item)
{
    // The item is saved and then put at the top of the rows. The table is not reloaded here; both
    // imports do that themselves afterwards and then announce the change.
    VxCacheManager::shared().saveItem(item, localResourceFilePath);
    dataArray.insert(dataArray.begin(), item);
    if (onImported) onImported();
}
