/*
 * Shows the saved media items as a searchable, sortable table, plays a row through the shared
 * player and hands chosen items to other pages. setupData fills allDataArray and dataArray with
 * pointers to the same items; searching and sorting rearrange dataArray alone. Row events arrive
 * in transfer and go on to playback, choosing or the row menu. playCellIndex, currentCellIndex and
 * selectIndex are positions in dataArray, so isRow checks them before they are used as such.
 * importClick passes copies on by notification, callback or a new page, and close leads to
 * tearDown once the list has left.
 */
#include "Home/VxMediaListController.h"

#include "Common/VxAESUtilsDuration.h"
#include "Common/VxTools.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/PurperEvent.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxListMediaCell.h"
#include "Common/Widgets/VxMenuController.h"
#include "Engine/VxAudioPlayer.h"
#include "Engine/VxMediaDuration.h"
#include "Home/VxListRows.h"
#include "ScreenBase/Navigator.h"
#include "ScreenBase/NowPlayingInfoCenter.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "audio/device/AudioPlayer.h"
#include "foundation/Dispatch.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Timer.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/controllers/NavigationController.h"

#include <algorithm>

namespace {

std::shared_ptr<BtnData> rowButton(const char* name, const char* icon, int64_t code)
{
    auto b = std::make_shared<BtnData>();
    b->name = name;
    b->icon = icon;
    b->code = code;
    return b;
}

// Pauses the shared whole-file player and ends its position timer.
void pauseSharedPlayer()
{
    VxAudioPlayer::shared().pause();
}

// Binds a member function to a control without keeping the screen alive: the weak pointer is
// locked at each event, and a screen that is gone is skipped. The screen must already be held by a
// shared_ptr, or the weak pointer is empty and the action does nothing.
template <typename Screen> ui::Control::Action screenAction(Screen& s, void (Screen::*fn)())
{
    std::weak_ptr<ui::ViewController> weak = s.weak_from_this();
    return [weak, fn](ui::Control&) {
        if (auto strong = weak.lock()) (static_cast<Screen*>(strong.get())->*fn)();
    };
}

} // namespace

VxMediaListController::VxMediaListController()
    : localResourceFilePath(VxCacheManager::libraryArchivePath())
{
}

VxMediaListController::~VxMediaListController() = default;

// Needs a list already held by a shared_ptr: calling it from the constructor would throw
// std::bad_weak_ptr.
std::shared_ptr<VxMediaListController> VxMediaListController::self()
{
    return std::static_pointer_cast<VxMediaListController>(shared_from_this());
}

void VxMediaListController::observeLibraryReloads(
    const std::shared_ptr<VxMediaListController>& list)
{
    std::weak_ptr<VxMediaListController> weak = list;
    fnd::NotificationCenter::defaultCenter().addObserver(
        reloadLibraryNotification, list, [weak](const fnd::Notification&) {
            // Locks the list when the reload runs, not when it is queued, so a list released
            // during the delay is skipped.
            auto reload = [weak] {
                if (auto strong = weak.lock()) strong->setupData();
            };
            // Seeding and the transfer server post from their own queues.
            if (fnd::isMainThread())
                reload();
            else
                fnd::mainQueue().asyncAfter(0.1, reload);
        });
}

// MARK: building

void VxMediaListController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    setupNavigationBar();
    view().setBackgroundColor(colorFromHex("#1F1F1F"));
    // Comes before setupViews: tableView is still null, so reloadTable does nothing here, and the
    // table finds its rows ready when it is built.
    setupData();
    setupViews();
}

void VxMediaListController::setupNavigationBar()
{
    setTitle("媒体库");
    auto f = titleLabel->frame();
    // Leaves 80 points free on both sides for the bar buttons: a 390-point screen gives a title
    // 230 wide.
    titleLabel->setFrame(ui::Rect(80, 0, screenWidth() - 160, f.height()));
    setBackButton(ui::Image::named("cm_back"));
    if (pageType == MediaPageType::Manage) setRightButton(ui::Image::named("add"), std::nullopt);
}

void VxMediaListController::setupViews()
{
    const double W = screenWidth();
    const double H = screenHeight();
    const double T = tabBarHeight();

    searchField = ui::make<QueryTextField>(ui::Rect(pageMargin, 15, W - 30, 50));
    searchField->setPlaceholder(localizedString("按名称搜索"));
    searchField->delegate = self();
    view().addSubview(searchField);

    titleTextLabel = ui::make<ui::Label>(ui::Rect(pageMargin, 75, W - 80, 50));
    titleTextLabel->setText("媒体列表");
    titleTextLabel->setTextAlignment(ui::TextAlignment::Left);
    titleTextLabel->setFont(ui::Font::named("PingFangSC-Regular", 18));
    titleTextLabel->setTextColor(
        colorFromHex(VxDarkUtils::shared().isDark() ? "#FEFEFE" : "#222222"));
    view().addSubview(titleTextLabel);

    sortBtn = ui::make<ui::Button>(ui::Rect(W - 65, 75, 50, 50));
    sortBtn->setImage(ui::Image::named("sort_desc"));
    sortBtn->setImage(ui::Image::named("sort_desc"), ui::StateSelected);
    sortBtn->addTarget(ui::TouchUpInside, screenAction(*this, &VxMediaListController::sortClick));
    view().addSubview(sortBtn);

    // The title and the sort button end at 125; with a gap of 10 the table starts at 135.
    const double tableTop = 75 + 50 + 10;
    ui::Rect tableFrame;
    if (pageType == MediaPageType::Manage) {
        tableFrame = ui::Rect(pageMargin, tableTop, W - 30, H - T - bottomSafeHeight() - tableTop);
        setupImportMenu();
    } else {
        const bool pad = VxTools::isPadDevice();
        // The table of a picker ends 10 points above the import button. With H 800 and T 80 the
        // button is at 640 and the table is 640 - 10 - 135 = 495 high; on a pad the button moves
        // up to 610 and the table shrinks to 465.
        const double importY = H - T - 80 - (pad ? 30 : 0);
        importBtn = ui::make<ui::Button>(ui::Rect(pageMargin, importY, W - 30, 50));
        importBtn->setTitle("导入");
        importBtn->setTitleColor(ui::Color::white());
        importBtn->titleLabel().setFont(ui::Font::system(15));
        if (pad) {
            importBtn->setBackgroundColor(colorFromHex("#1F1F1F"));
            importBtn->layer().setBorderWidth(1);
            importBtn->layer().setBorderColor(colorFromHex("#FFFFFF"));
            importBtn->layer().setCornerRadius(8);
        } else {
            importBtn->setBackgroundImage(ui::Image::named("media_import_btn"));
        }
        importBtn->addTarget(ui::TouchUpInside,
                             screenAction(*this, &VxMediaListController::importClick));
        view().addSubview(importBtn);
        tableFrame = ui::Rect(0, tableTop, W, importY - 10 - tableTop);
    }

    tableView = ui::make<ui::TableView>(tableFrame);
    tableView->separatorStyle = ui::SeparatorStyle::None;
    tableView->rowHeight = rowHeight;
    tableView->setBackgroundColor(ui::Color::clear());
    tableView->setClipsToBounds(true);
    tableView->allowsSelection = false;
    tableView->registerCell<VxListMediaCell>(VxListMediaCell::reuseIdentifier);
    tableView->setDataSource(self());
    tableView->setDelegate(self());
    view().addSubview(tableView);
    setupPlayBarHooks();
}

void VxMediaListController::setupPlayBarHooks()
{
    // The hooks are stored in the list itself, so they capture it weakly; a strong pointer would
    // be a cycle that keeps it from being released.
    std::weak_ptr<VxMediaListController> weak = self();
    auto withList = [weak](auto fn) {
        return [weak, fn] {
            if (auto list = weak.lock()) fn(*list);
        };
    };
    // Asks the shared player rather than this list's rows, so playback started by another page
    // counts too.
    baseShouldShowPlayBar = [] {
        auto& shared = VxAudioPlayer::shared();
        return shared.player && shared.player->isPlaying();
    };
    baseAllTracksMaxSecond = [weak]() -> double {
        auto list = weak.lock();
        if (!list || !list->isRow(list->playCellIndex)) return 0;
        auto& item = list->dataArray[*list->playCellIndex];
        return item->filePath ? VxAESUtils::audioDurationSeconds(*item->filePath, 1.0) : 0;
    };
    basePlayAudioName = [weak]() -> std::optional<std::string> {
        auto list = weak.lock();
        if (!list || !list->isRow(list->playCellIndex)) return std::nullopt;
        return list->dataArray[*list->playCellIndex]->title;
    };
    basePlayAudio = withList([](VxMediaListController& l) { l.playCurrentRow(); });
    // Copies the hook as it is now, so basePlayAudio must be assigned first. Here "previous"
    // starts the current row again, and "next" below stops it.
    basePlayPreviousTrack = basePlayAudio;
    baseStopAllPlay = withList([](VxMediaListController& l) { l.stopAllPlayback(); });
    basePlayNextTrack = baseStopAllPlay;
}

void VxMediaListController::viewWillDisappear(bool animated)
{
    VxBaseViewController::viewWillDisappear(animated);
    stopRowPlayback();
}

// MARK: loading, order and search

void VxMediaListController::setupData()
{
    // Must run before the rows are replaced: playCellIndex refers to the old dataArray, and
    // afterwards the same number could name another item whose flag would be cleared instead.
    stopRowPlayback();
    auto items = VxCacheManager::shared().loadFileModels(localResourceFilePath);
    if (!items) {
        dataArray.clear();
        // The rows shown must match dataArray, or a tap would name a row that is gone.
        reloadTable();
        return;
    }
    for (auto& item : *items) {
        item->buttonInfo = {rowButton("删除", "delete_cell", 2),
                            rowButton("重命名", "rename_cell", 3)};
        if (item->filePath) item->filePath = rootedDocumentPath(*item->filePath);
    }
    // The first assignment copies the pointers and the second moves them, so both lists share
    // their items: a `played` flag set through a shown row is still there when a search rebuilds
    // dataArray.
    allDataArray = *items;
    dataArray = std::move(*items);
    reloadTable();
}

void VxMediaListController::sortClick()
{
    // The template argument is spelled out because a weak_ptr parameter cannot be deduced from the
    // shared_ptr that self() returns.
    vxlist::flipOrder<VxMediaListController>(*this, self(), &VxMediaListController::reloadTable);
}

void VxMediaListController::textFieldChanged(TextFieldEvent event,
                                             const std::optional<std::string>& text)
{
    vxlist::searchOnChange<VxMediaListController>("VxMediaListController", self(),
                                                  &VxMediaListController::searchMedia, event, text);
}

void VxMediaListController::searchMedia(const std::optional<std::string>& text)
{
    // Filters the full list, not the rows now shown, so shortening the text brings rows back. With
    // titles "ab" and "b", "a" leaves one row and an empty text both; an item without a title
    // matches no non-empty text.
    dataArray = vxlist::rowsMatching(
        allDataArray, text, [](const auto& item) -> const auto& { return item.title; });
    reloadTable();
}

// MARK: table

int VxMediaListController::numberOfRows(ui::TableView&, int)
{
    return int(dataArray.size());
}

std::shared_ptr<ui::TableViewCell> VxMediaListController::cellForRow(ui::TableView& table,
                                                                     const ui::IndexPath& path)
{
    auto cell = std::static_pointer_cast<VxListMediaCell>(
        table.dequeueReusableCell(VxListMediaCell::reuseIdentifier));
    cell->pageType = int(pageType);
    // A row past the end gets a cell without new data instead of an out-of-range read.
    if (path.row >= 0 && size_t(path.row) < dataArray.size())
        cell->setCellData(dataArray[path.row], path);
    cell->delegate = self();
    cell->selectionStyle = ui::TableViewCell::SelectionStyle::None;
    cell->contentView().setBackgroundColor(colorFromHex("#1F1F1F"));
    return cell;
}

void VxMediaListController::reloadTable()
{
    if (tableView) tableView->reloadData();
}

void VxMediaListController::reloadRow(int64_t row)
{
    if (tableView && isRow(row)) tableView->reloadRows({ui::IndexPath{0, int(row)}});
}

// False for an unset index, for -1 and for a row past the end: with 3 rows, 0 to 2 pass. A search
// can shorten dataArray under a stored index, so callers test before each access.
bool VxMediaListController::isRow(std::optional<int64_t> row) const
{
    return row && *row >= 0 && size_t(*row) < dataArray.size();
}

VxListMediaCell* VxMediaListController::visibleCell(int64_t row) const
{
    if (!tableView || !isRow(row)) return nullptr;
    return dynamic_cast<VxListMediaCell*>(tableView->cellForRow(ui::IndexPath{0, int(row)}));
}

// MARK: row events and playback

void VxMediaListController::transfer(const std::any& event)
{
    // The pointer form of any_cast gives null for another type, so foreign events are ignored
    // instead of throwing.
    const auto* e = std::any_cast<PurperEvent>(&event);
    if (!e) return;
    switch (e->kind) {
    case PurperEvent::Case::PlayAudio:
        if (e->selected)
            playRow(e->row);
        else
            pauseRowPlayback();
        break;
    case PurperEvent::Case::select:
        choose(e->selected, e->row);
        break;
    case PurperEvent::Case::showActions:
        if (showsRowMenus()) showItemActions(e->row);
        break;
    default:
        break;
    }
}

void VxMediaListController::playRow(int64_t row)
{
    if (!isRow(row)) return;
    // Stops the old row while playCellIndex still names it; after the assignments below its flag
    // could no longer be found.
    stopRowPlayback();
    currentCellIndex = row;
    // Stopping and the play bar use playCellIndex, while playerFinished uses currentCellIndex, so
    // a new row must set both.
    playCellIndex = row;
    auto& item = dataArray[row];
    item->played = true;
    VxAudioPlayer::shared().playFile(item->filePath.value_or(""), self());
    reloadRow(row);
    updateNowPlayingInfo();
}

void VxMediaListController::pauseRowPlayback()
{
    pauseSharedPlayer();
    NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt);
}

void VxMediaListController::stopRowPlayback()
{
    // Returns before touching the shared player if this list has no played row, so loading or
    // leaving the list does not cut off playback another page started.
    if (!isRow(playCellIndex)) return;
    pauseSharedPlayer();
    dataArray[*playCellIndex]->played = false;
    if (auto* cell = visibleCell(*playCellIndex); cell && cell->playBtn->isSelected()) {
        cell->playBtn->setSelected(false);
        if (cell->fileItem) cell->fileItem->played = false;
    }
}

// Starts the row of playCellIndex again for the play bar. Unlike playRow it neither stops a row
// first nor moves the indexes.
void VxMediaListController::playCurrentRow()
{
    if (!isRow(playCellIndex)) return;
    auto& item = dataArray[*playCellIndex];
    item->played = true;
    VxAudioPlayer::shared().playFile(item->filePath.value_or(""), self());
    reloadRow(*playCellIndex);
    if (auto* cell = visibleCell(*playCellIndex)) cell->playBtn->setSelected(true);
}

void VxMediaListController::stopAllPlayback()
{
    auto& shared = VxAudioPlayer::shared();
    // Unlike stopRowPlayback, this ends the shared player whoever started it, even when no row of
    // this list was played.
    if (shared.player) shared.player->stop();
    // Invalidate comes before reset, which gives up the pointer needed for it.
    if (shared.timer) shared.timer->invalidate();
    shared.timer.reset();
    if (!isRow(playCellIndex)) return;
    dataArray[*playCellIndex]->played = false;
    if (auto* cell = visibleCell(*playCellIndex)) cell->playBtn->setSelected(false);
}

void VxMediaListController::playerFinished()
{
    if (!isRow(currentCellIndex)) return;
    dataArray[*currentCellIndex]->played = false;
    reloadRow(*currentCellIndex);
}

void VxMediaListController::playPause()
{
    // A pause is shown like an end of playback: the row's flag is cleared and the row redrawn.
    playerFinished();
}

// MARK: choosing and confirming

void VxMediaListController::choose(bool checked, int64_t row)
{
    // This type allows several choices, which importClick reads from each item's `selected` flag;
    // selectIndex serves the single-choice types, with -1 for none.
    if (pageType == MediaPageType::Select) return;
    if (!checked) {
        selectIndex = -1;
        return;
    }
    // Unchecks the old row before its index is overwritten: with row 2 chosen, checking row 5
    // clears the box of row 2 and then stores 5.
    if (selectIndex >= 0)
        if (auto* cell = visibleCell(selectIndex)) cell->checkBtn->setSelected(false);
    selectIndex = row;
}

void VxMediaListController::importClick()
{
    switch (pageType) {
    case MediaPageType::Manage:
        return;
    case MediaPageType::Select: {
        if (notificationName) {
            VxFileModelList copies;
            for (const auto& item : dataArray)
                if (item->selected) copies.push_back(makeHandOverCopy(*item));
            // Returns before close, so the picker stays open for a choice.
            if (copies.empty()) return VxCommonHud::showTipsHint(noChoiceHint);
            // Posts a whole list, whereas the Append case posts a single item; observers must
            // unpack the matching type.
            fnd::NotificationCenter::defaultCenter().post(*notificationName, copies);
        }
        return close();
    }
    case MediaPageType::Append:
    case MediaPageType::Separator:
    case MediaPageType::Ringtone:
        break;
    }
    if (selectIndex == -1) return VxCommonHud::showTipsHint(noChoiceHint);
    // The index may lie past the end after a search has shortened the rows; then nothing happens,
    // without a hint.
    if (!isRow(selectIndex)) return;
    const auto& item = *dataArray[selectIndex];
    switch (pageType) {
    case MediaPageType::Append:
        if (audioSelected) {
            // Copied before the dismissal because `item` refers into dataArray, which tearDown
            // empties. The callback takes precedence over notificationName, and it is tested again
            // in the completion in case it was cleared meanwhile.
            auto copy = makeHandOverCopy(item);
            std::weak_ptr<VxMediaListController> weak = self();
            dismiss(true, [weak, copy] {
                auto list = weak.lock();
                if (!list) return;
                if (list->audioSelected) list->audioSelected(copy);
                list->tearDown();
            });
            return;
        }
        if (notificationName)
            fnd::NotificationCenter::defaultCenter().post(*notificationName,
                                                          makeHandOverCopy(item));
        return close();
    case MediaPageType::Separator: {
        // The list is not closed here: it stays beneath the presented page with its rows and
        // choice intact.
        return presentInNavigation(navigator::open(route::Separator{makeHandOverCopy(item)}));
    }
    case MediaPageType::Ringtone: {
        return presentInNavigation(navigator::open(route::Ringtone{makeHandOverCopy(item)}));
    }
    default:
        return;
    }
}

void VxMediaListController::presentInNavigation(const std::shared_ptr<ui::ViewController>& page)
{
    auto nav = std::make_shared<ui::NavigationController>(page);
    nav->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    present(nav, true);
}

void VxMediaListController::backAction()
{
    close();
}

void VxMediaListController::close()
{
    bool left = false;
    // Pops only when the list is on top and not the root; otherwise the pop would hit another page
    // or have nothing to return to. A list that is both pushed and presented goes through both
    // steps.
    if (auto* nav = navigationController();
        nav && nav->viewControllers().size() > 1 && nav->topViewController() == this) {
        nav->popViewController(false);
        left = true;
    }
    if (presentingViewController()) {
        std::weak_ptr<VxMediaListController> weak = self();
        // Emptying waits for the completion, so the rows do not vanish while the dismissal is
        // still animating.
        dismiss(true, [weak] {
            if (auto list = weak.lock()) list->tearDown();
        });
    } else if (left) {
        tearDown();
    }
    // Otherwise the list is a root that stays shown (the Library tab): nothing to close.
}

void VxMediaListController::tearDown()
{
    dataArray.clear();
    allDataArray.clear();
    // Iterates over the addresses of the members, so reset clears the members themselves and not
    // copies. Each menu leaves its superview first, since dropping this pointer alone would not
    // take it off the screen.
    for (auto* menu : {&bottomMenu, &itemBottomMenu}) {
        if (*menu) (*menu)->removeFromSuperview();
        menu->reset();
    }
    reloadTable();
}

VxFileModelPtr VxMediaListController::makeHandOverCopy(const VxFileModel& item)
{
    auto copy = item.deepCopy();
    // Written as "not greater than 0" so that a missing, zero, negative or NaN end all lead to
    // reading the length from the file.
    if (!item.filePath) return copy;
    // Items imported without a length are stored with an end of 0: the pages need the file's.
    if (!copy->endTime || !(*copy->endTime > 0)) VxMediaDuration::initTimeParams(*copy);
    const std::string source = *item.filePath;
    const std::string ext = fileExtension(source);
    // Two copies in one millisecond: the next free millisecond name, never the library file.
    int64_t stamp = VxTools::nowMillis();
    // Tries up to 1000 names: if 1700000000000 is taken, 1700000000001 is next. The path and
    // dataSource change only after a successful copy, so a failed one leaves the item pointing at
    // the library's file.
    for (int attempt = 0; attempt < 1000; ++attempt, ++stamp) {
        const std::string target =
            VxFilePathManager::documentsDir() + "/" + std::to_string(stamp) + "." + ext;
        if (fnd::FileManager::exists(target)) continue;
        if (!VxTools::copyFile(source, target)) break;
        copy->filePath = target;
        copy->dataSource = VxDataSource::FileSelector;
        break;
    }
    return copy;
}
