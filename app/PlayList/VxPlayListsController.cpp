/*
 * Shows the stored playlists in a table and carries out the actions on them: open, create, edit
 * and delete. The store behind VxCacheManager is the source of truth: changes are written there
 * first, and reloadPlayLists then replaces dataArray and redraws. Rows are looked up in dataArray
 * by position, while menus, edits and deletion carry the playlist's index, which still fits after
 * the rows have moved. Dialogs report back through the delegate methods, and a refresh
 * notification reloads the list when a playlist changes elsewhere.
 */
#include "PlayList/VxPlayListsController.h"

#include "Common/SystemUtils.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/PurperEvent.h"
#include "Common/Widgets/VxCommonWidget.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxMenuController.h"
#include "PlayList/VxCreatePlaylistController.h"
#include "PlayList/VxPlayListCell.h"
#include "PlayList/VxPlayListController.h"
#include "ScreenBase/VxHomePlayView.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/Date.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/controllers/TabBarController.h"

#include <algorithm>
#include <cmath>
#include <set>

using ui::Rect;

// Uses shared_from_this, so the page must already be owned by a shared_ptr; it cannot be called
// from a constructor.
std::shared_ptr<VxPlayListsController> VxPlayListsController::self()
{
    return std::static_pointer_cast<VxPlayListsController>(shared_from_this());
}

void VxPlayListsController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    view().setBackgroundColor(colorFromHex("#1F1F1F"));
    setTitle("Playlist");
    // Shown by its tab without an appearance of its own: take the theme now.
    applyTheme("1F1F1F", "1F1F1F");
    const double W = screenWidth();
    newPlayListBtn = std::make_shared<ui::Button>(Rect(pageMargin, 15, W - 2 * pageMargin, 44));
    newPlayListBtn->setTitle("New playlist");
    newPlayListBtn->setTitleColor(ui::Color::white());
    newPlayListBtn->titleLabel().setFont(ui::Font::named("PingFangSC-Regular", 16));
    newPlayListBtn->layer().setBorderWidth(1);
    newPlayListBtn->layer().setBorderColor(colorFromHex("#FFFFFF"));
    newPlayListBtn->layer().setCornerRadius(6);
    // The page owns the button, so a strong pointer in the handler would form a cycle and keep the
    // page alive for good.
    std::weak_ptr<VxPlayListsController> weak = self();
    newPlayListBtn->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto list = weak.lock()) list->newPlayListAction();
    });
    view().addSubview(newPlayListBtn);
    // The button ends at 15 + 44 = 59, so the table starts at 69. Its height takes off both bars
    // and this offset, which keeps the last row clear of the tab bar.
    const double top = newPlayListBtn->frame().maxY() + 10;
    tableView = ui::make<ui::TableView>(
        Rect(0, top, W, screenHeight() - navigationBarHeight() - tabBarHeight() - top));
    tableView->separatorStyle = ui::SeparatorStyle::None;
    tableView->rowHeight = rowHeight;
    tableView->setBackgroundColor(colorFromHex("#1F1F1F"));
    tableView->setClipsToBounds(true);
    tableView->registerCell<VxPlayListCell>(VxPlayListCell::reuseIdentifier);
    tableView->setDataSource(self());
    tableView->setDelegate(self());
    view().addSubview(tableView);
    fnd::NotificationCenter::defaultCenter().addObserver(
        VxHomePlayView::refreshPlayListNotification, weak, [weak](const fnd::Notification&) {
            if (auto list = weak.lock()) list->reloadPlayLists();
        });
    reloadPlayLists();
}

// A failed or empty load gives an empty list. The table check lets this run before viewDidLoad has
// built the table.
void VxPlayListsController::reloadPlayLists()
{
    dataArray = VxCacheManager::shared().loadPlayLists().value_or(VxPlayListModelList{});
    if (tableView) tableView->reloadData();
}

int VxPlayListsController::numberOfRows(ui::TableView&, int)
{
    return int(dataArray.size());
}

std::shared_ptr<ui::TableViewCell> VxPlayListsController::cellForRow(ui::TableView& table,
                                                                     const ui::IndexPath& path)
{
    // The unchecked cast holds because viewDidLoad registers VxPlayListCell under this same
    // identifier.
    auto cell = std::static_pointer_cast<VxPlayListCell>(
        table.dequeueReusableCell(VxPlayListCell::reuseIdentifier));
    cell->delegate = self();
    if (path.row >= 0 && size_t(path.row) < dataArray.size())
        cell->setCellData(dataArray[path.row], path);
    return cell;
}

void VxPlayListsController::didSelectRow(ui::TableView&, const ui::IndexPath& path)
{
    if (path.row >= 0 && size_t(path.row) < dataArray.size()) openPlayList(dataArray[path.row]);
}

void VxPlayListsController::transfer(const std::any& event)
{
    // The pointer form of any_cast yields null for an event of another type instead of throwing.
    // The row comes from the cell and may be out of date after a reload, hence the range check
    // below.
    const auto* e = std::any_cast<PurperEvent>(&event);
    if (!e || e->kind != PurperEvent::Case::showActions) return;
    if (e->row >= 0 && size_t(e->row) < dataArray.size()) showMenu(dataArray[e->row]);
}

std::shared_ptr<VxPlayListController>
VxPlayListsController::openPlayList(const VxPlayListModelPtr& playList)
{
    // The model and the items path are set before presenting, so the page has both when its view
    // loads. The path is derived from the index; a record without one uses 0.
    auto page = std::make_shared<VxPlayListController>();
    page->playListModel = playList;
    page->playListItemsPath = VxCacheManager::playListItemsArchivePath(playList->index.value_or(0));
    page->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    present(page, true);
    return page;
}

void VxPlayListsController::showMenu(const VxPlayListModelPtr& playList)
{
    auto host = std::make_shared<VxMenuController>();
    host->modalPresentationStyle = ui::PresentationStyle::OverCurrentContext;
    host->type = MenuControlType::PlayListMenuView;
    host->playListModel = playList;
    // The menu reports to this page in two ways: a chosen entry reaches playListMenuItemSelected,
    // an edited title or description reaches playListEdited.
    host->playListMenuDelegate = self();
    host->playListEditDelegate = self();
    overlayPresenter().present(host, true);
}

void VxPlayListsController::newPlayListAction()
{
    auto page = std::make_shared<VxCreatePlaylistController>();
    page->newPlayListDelegate = self();
    page->modalPresentationStyle = ui::PresentationStyle::OverCurrentContext;
    overlayPresenter().present(page, true);
}

ui::ViewController& VxPlayListsController::overlayPresenter()
{
    // The dialogs stand at the bottom of the screen, over the tab bar.
    if (auto* tabs = tabBarController()) return *tabs;
    // Without a tab bar controller the page presents the dialog itself.
    return *this;
}

void VxPlayListsController::newPlayListCreated(const std::string& name)
{
    // The result is not needed: the reload reads the store, so a playlist that could not be saved
    // simply does not appear.
    makePlayList(name);
    reloadPlayLists();
}

VxPlayListModelPtr VxPlayListsController::makePlayList(const std::string& name)
{
    // Starts from the current whole second and moves past each stored index that is not smaller.
    // At 1700000000.7 with a stored 1700000005 the new index is 1700000006; with only older ones
    // it is 1700000000. Two playlists made within one second therefore still differ.
    int64_t index = int64_t(std::floor(fnd::nowSeconds()));
    for (const auto& p : VxCacheManager::shared().loadPlayLists().value_or(VxPlayListModelList{}))
        if (p->index) index = std::max(index, *p->index + 1);
    auto playList = VxPlayListModel::make();
    playList->name = name;
    playList->index = index;
    playList->songCount = 0;
    // Null tells the caller that nothing was stored.
    if (!VxCacheManager::shared().savePlayList(playList)) return nullptr;
    return playList;
}

void VxPlayListsController::playListEdited(int64_t index, const std::string& title,
                                           const std::optional<std::string>& desc)
{
    for (const auto& p : dataArray) {
        // A record without an index never equals a number, so it is skipped.
        if (p->index != index) continue;
        p->name = title;
        p->desc = desc;
        VxCacheManager::shared().savePlayList(p);
        fnd::NotificationCenter::defaultCenter().post(VxHomePlayView::refreshPlayListNotification);
        // Leaving the loop right after the post matters: this page observes that notification, and
        // its reload replaces dataArray, which would invalidate the loop's iterators.
        break;
    }
    reloadPlayLists();
}

void VxPlayListsController::playListMenuItemSelected(int64_t index, bool isDelete)
{
    // Only deletion is handled here, and it goes through a confirmation first.
    if (isDelete) confirmDelete(index);
}

void VxPlayListsController::confirmDelete(int64_t index)
{
    std::weak_ptr<VxPlayListsController> weak = self();
    present(VxCommonWidget::makeOkCancelAlert(
                "确定删除", "",
                [weak, index](const ui::AlertAction&) {
                    // Deletion is static and needs only the captured index, so it goes ahead even
                    // if the page is gone by then; only the reload needs the page.
                    deletePlayList(index);
                    if (auto list = weak.lock()) list->reloadPlayLists();
                },
                [](const ui::AlertAction&) {}),
            true);
}

void VxPlayListsController::deletePlayList(int64_t index)
{
    auto& state = *SystemUtils::shared().homePlayControlModel;
    // Stops the home card before files are removed, but only when it is playing this very
    // playlist; other playback goes on.
    if (state.isPlaying && state.playType == Home_Play_Type::PlayList && state.playListModel &&
        state.playListModel->index == index)
        fnd::NotificationCenter::defaultCenter().post(VxHomePlayView::libraryStopPlayNotification);
    auto& cache = VxCacheManager::shared();
    // The songs must be read before deletePlayList, which removes their archive; afterwards their
    // file paths would be lost. If the record cannot be deleted, the method returns with the media
    // files untouched.
    const auto songs = cache.loadFileModels(VxCacheManager::playListItemsArchivePath(index));
    if (!cache.deletePlayList(index)) return;
    // Paths used by library items, compared as exact strings. If the songs use a.mp3 and b.mp3 and
    // the library lists b.mp3, only a.mp3 is removed.
    std::set<std::string> kept;
    for (const auto& item :
         cache.loadFileModels(VxCacheManager::libraryArchivePath()).value_or(VxFileModelList{}))
        if (item->filePath) kept.insert(*item->filePath);
    for (const auto& song : songs.value_or(VxFileModelList{})) {
        if (!song->filePath || song->filePath->empty() || kept.count(*song->filePath)) continue;
        // Also covers two songs sharing one path: the first pass removes the file and the second
        // skips it. A failed removal is logged and the loop carries on.
        if (fnd::FileManager::isMissing(*song->filePath)) continue;
        if (auto s = fnd::FileManager::removeItem(*song->filePath); !s) fnd::log(s.message());
    }
}
