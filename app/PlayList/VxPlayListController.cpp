/*
 * Shows the songs of one playlist, plays them and edits the list. Sound comes by three paths: a
 * single row through VxAudioPlayer, play-all requested from the home card by notification, and the
 * page's own timed play-all through VxAudioGraphPlayer. A non-null timer means the timed path is
 * active, and stopAllPlay ends the page's two own paths before another takes over. Row positions
 * refer to dataArray, whose songs carry the played marks that cells show. Changes to the list go
 * to dataArray, then to storage, then out as a notification.
 */
#include "PlayList/VxPlayListController.h"

#include "Common/SystemUtils.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/PurperEvent.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxCommonWidget.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxListMediaCell.h"
#include "Common/Widgets/VxMenuController.h"
#include "Common/Widgets/VxPlayListEditView.h"
#include "Engine/VxAudioGraphPlayer.h"
#include "Engine/VxAudioPlayer.h"
#include "Engine/VxAudioTools.h"
#include "Engine/VxMediaDuration.h"
#include "PlayList/VxStopPlayAfterTimeController.h"
#include "ScreenBase/Navigator.h"
#include "ScreenBase/NowPlayingInfoCenter.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "ScreenBase/VxHomePlayView.h"
#include "Storage/VxCacheManager.h"

#include "audio/device/AudioPlayer.h"
#include "foundation/Date.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Timer.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/controllers/NavigationController.h"

#include <algorithm>
#include <cmath>

using ui::Rect;

namespace {

// The card's state is shared and returned by reference, so what is read here is the card's current
// state, not a snapshot.
VxPlayControlModel& cardState()
{
    return *SystemUtils::shared().homePlayControlModel;
}

// Read from the shared settings at each use, so a new choice takes effect at the next timer tick.
// The value -1 means never.
int64_t stopAfterMinutes()
{
    return SystemUtils::shared().systemSetting->stopAfterPlayMinutes;
}

// A song's length is its file's: the stored songs keep none.
double fileSeconds(const VxFileModel& song)
{
    return song.filePath ? VxAESUtils::audioDurationSeconds(*song.filePath, 1.0) : 0;
}

void clearNowPlaying()
{
    NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt);
}

// Pads to at least two digits and cuts nothing: 7 gives "07" and 125 gives "125".
std::string twoDigits(int64_t n)
{
    return (n <= 9 ? "0" : "") + std::to_string(n);
}

} // namespace

// Songs of this page are the copies it owns; a delegate of the shared players is held weakly.
VxPlayListController::~VxPlayListController()
{
    // A tick already queued on the main queue does no harm after this, because its handler holds
    // the page weakly.
    if (timer) timer->invalidate();
}

std::shared_ptr<VxPlayListController> VxPlayListController::self()
{
    // Works only while a shared_ptr owns the page, so it must not be called from the constructor
    // or the destructor.
    return std::static_pointer_cast<VxPlayListController>(shared_from_this());
}

void VxPlayListController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    view().setBackgroundColor(colorFromHex("#1F1F1F"));
    // Must come before loadSongs, which writes the song count into a label created here.
    buildViews();
    loadSongs();
    installRemoteHooks();
    std::weak_ptr<VxPlayListController> weak = self();
    // Put off until this method has returned. The card may already be playing this list when the
    // page opens, and the page then has to show it.
    fnd::mainQueue().async([weak] {
        if (auto page = weak.lock()) page->refreshFromCard();
    });
    observe();
}

void VxPlayListController::viewWillAppear(bool animated)
{
    VxBaseViewController::viewWillAppear(animated);
    // Arms the stop in viewWillDisappear again after timeButtonAction has switched it off.
    stopWhenDisappear = true;
}

void VxPlayListController::viewWillDisappear(bool animated)
{
    // The base screen's own disappearing steps are left out: a covered page stops itself.
    ui::ViewController::viewWillDisappear(animated);
    // The flag is false while the sleep-time page covers this one, so choosing a time does not
    // interrupt the music. Pages opened through openPage leave it true, and playback stops.
    if (!stopWhenDisappear) return;
    // stopAllPlay pauses this player only when playCellIndex is a valid row; here it is paused in
    // any case.
    VxAudioPlayer::shared().pause();
    stopAllPlay();
    updateCountdown();
}

// MARK: building

void VxPlayListController::buildViews()
{
    const double W = screenWidth();
    // Turns a member function into a button handler. The page owns its buttons, so the handler
    // keeps only a weak pointer and does nothing once the page is gone.
    auto action = [weak = std::weak_ptr(self())](void (VxPlayListController::*fn)()) {
        return [weak, fn](ui::Control&) {
            if (auto page = weak.lock()) ((*page).*fn)();
        };
    };
    auto imageButton = [](const Rect& frame, const char* image) {
        auto b = std::make_shared<ui::Button>(frame);
        b->setImage(ui::Image::named(image));
        return b;
    };
    navView = std::make_shared<ui::View>(Rect(0, 0, W, 90));
    view().addSubview(navView);
    auto back = imageButton(Rect(10, 60, 30, 30), "cm_back");
    back->addTarget(ui::TouchUpInside, action(&VxPlayListController::closeAction));
    navView->addSubview(back);
    auto edit = imageButton(Rect(view().bounds().width() - 13 - 30, back->center().y - 15, 30, 30),
                            "play_list_edit");
    edit->addTarget(ui::TouchUpInside, action(&VxPlayListController::editAction));
    navView->addSubview(edit);
    timeBtn = imageButton(Rect(edit->frame().minX() - 10 - 24, edit->frame().minY(), 24, 24),
                          "library_time");
    timeBtn->addTarget(ui::TouchUpInside, action(&VxPlayListController::timeButtonAction));
    navView->addSubview(timeBtn);
    // Lies over the same spot as timeBtn and opens the same page. updateCountdown shows one of the
    // two at a time.
    stopAfterTimeView = std::make_shared<ui::Button>(
        Rect(timeBtn->frame().minX() - 3, timeBtn->frame().minY() - 4, 32, 32));
    stopAfterTimeView->setHidden(true);
    stopAfterTimeView->addTarget(ui::TouchUpInside,
                                 action(&VxPlayListController::timeButtonAction));
    auto clock = std::make_shared<ui::ImageView>(Rect(2.5, 0, 27, 17));
    clock->setImage(ui::Image::named("library_stop_time"));
    // The picture and the label below let touches through, so a tap on either reaches the button
    // that holds them.
    clock->setUserInteractionEnabled(false);
    stopAfterTimeView->addSubview(clock);
    stopAfterTimeLabel = std::make_shared<ui::Label>(Rect(0, 17, 32, 15));
    stopAfterTimeLabel->setFont(ui::Font::named("PingFangSC-Regular", 12));
    stopAfterTimeLabel->setTextColor(colorFromHex("#FEFEFF"));
    stopAfterTimeLabel->setTextAlignment(ui::TextAlignment::Center);
    stopAfterTimeLabel->setUserInteractionEnabled(false);
    stopAfterTimeView->addSubview(stopAfterTimeLabel);
    navView->addSubview(stopAfterTimeView);

    // Each block hangs from the bottom of the one above: the bar ends at 90, the title spans 105
    // to 165, the toolbar 175 to 235, and the table takes the rest from 235. Changing one height
    // moves everything below it.
    titleView = std::make_shared<ui::View>(Rect(0, navView->frame().maxY() + 15, W, 60));
    view().addSubview(titleView);
    playLisTitleLabel = std::make_shared<ui::Label>(Rect(16, 15, W, 30));
    playLisTitleLabel->setFont(ui::Font::named("PingFangSC-Regular", 30));
    playLisTitleLabel->setTextColor(colorFromHex("#FFFFFF"));
    if (playListModel && playListModel->name) playLisTitleLabel->setText(*playListModel->name);
    titleView->addSubview(playLisTitleLabel);

    toolbarView = std::make_shared<ui::View>(Rect(0, titleView->frame().maxY() + 10, W, 60));
    view().addSubview(toolbarView);
    playAllBtn = imageButton(Rect(16, 14, 32, 32), "library_play");
    playAllBtn->setImage(ui::Image::named("library_stop"), ui::StateSelected);
    playAllBtn->addTarget(ui::TouchUpInside, action(&VxPlayListController::playAllAction));
    toolbarView->addSubview(playAllBtn);
    playLabel = std::make_shared<ui::Label>(Rect(playAllBtn->frame().maxX() + 10, 20, 180, 20));
    playLabel->setFont(ui::Font::named("PingFangSC-Regular", 18));
    playLabel->setTextColor(colorFromHex("#FEFEFF"));
    toolbarView->addSubview(playLabel);
    // Needs playLabel, so it cannot move above the label's creation. It shows 0 songs until
    // loadSongs has run.
    updateCountLabel();
    addBtn = std::make_shared<ui::Button>(Rect(W - 16 - 80, 14, 80, 32));
    addBtn->setTitle("+ Add");
    addBtn->setTitleColor(ui::Color::white());
    addBtn->titleLabel().setFont(ui::Font::named("PingFangSC-Regular", 15));
    addBtn->layer().setBorderWidth(1);
    addBtn->layer().setBorderColor(colorFromHex("#FFFFFF"));
    addBtn->layer().setCornerRadius(6);
    addBtn->addTarget(ui::TouchUpInside, action(&VxPlayListController::addAction));
    toolbarView->addSubview(addBtn);

    const double top = toolbarView->frame().maxY();
    tableView = ui::make<ui::TableView>(Rect(0, top, W, view().bounds().height() - top));
    tableView->separatorStyle = ui::SeparatorStyle::None;
    tableView->rowHeight = rowHeight;
    tableView->setBackgroundColor(colorFromHex("#1F1F1F"));
    tableView->setClipsToBounds(true);
    // cellForRow casts what it dequeues to this class without a check, so the registered type and
    // that cast must stay the same.
    tableView->registerCell<VxListMediaCell>(VxListMediaCell::reuseIdentifier);
    tableView->setDataSource(self());
    tableView->setDelegate(self());
    view().addSubview(tableView);
}

void VxPlayListController::installRemoteHooks()
{
    // The hooks are stored in the page itself, so a strong pointer in them would form a cycle.
    // Those that tell the two play paths apart test the timer first: while it exists,
    // currentPlayModel is the song, otherwise the row at playCellIndex.
    std::weak_ptr<VxPlayListController> weak = self();
    baseShouldShowPlayBar = [weak] {
        auto page = weak.lock();
        auto& player = VxAudioPlayer::shared().player;
        return page && (page->timer != nullptr || (player && player->isPlaying()));
    };
    baseAllTracksMaxSecond = [weak]() -> double {
        auto page = weak.lock();
        if (!page) return 0;
        if (page->timer) return page->currentPlayModel ? fileSeconds(*page->currentPlayModel) : 0;
        if (page->isRow(page->playCellIndex))
            return fileSeconds(*page->dataArray[*page->playCellIndex]);
        return 0;
    };
    basePlayAudioName = [weak]() -> std::optional<std::string> {
        auto page = weak.lock();
        if (!page) return std::nullopt;
        if (page->timer)
            return page->currentPlayModel ? page->currentPlayModel->title : std::nullopt;
        if (page->isRow(page->playCellIndex)) return page->dataArray[*page->playCellIndex]->title;
        return std::nullopt;
    };
    basePlayAudio = [weak] {
        auto page = weak.lock();
        if (!page) return;
        // A row chosen earlier is played again, since stopAllPlay leaves playCellIndex in place.
        // The timed play-all starts only when no valid row was chosen.
        if (page->isRow(page->playCellIndex))
            VxAudioPlayer::shared().playFile(
                page->dataArray[*page->playCellIndex]->filePath.value_or(""), page);
        else
            page->startTimedPlayAll();
    };
    baseStopAllPlay = [weak] {
        if (auto page = weak.lock()) {
            page->stopAllPlay();
            page->updateNowPlayingInfo(); // the desktop shows the stop
        }
    };
    basePlayNextTrack = [weak] {
        auto page = weak.lock();
        if (!page) return;
        // A song played alone has no successor, so "next" just stops it.
        if (page->timer)
            page->stepTimedPlay(1);
        else
            page->stopAllPlay();
    };
    basePlayPreviousTrack = [weak] {
        auto page = weak.lock();
        if (!page) return;
        if (page->timer) return page->stepTimedPlay(-1);
        // Without the timer there is no earlier song to go to: the chosen row is stopped and
        // played again.
        if (!page->isRow(page->playCellIndex)) return;
        auto& shared = VxAudioPlayer::shared();
        if (shared.player) shared.player->stop();
        shared.pause();
        shared.playFile(page->dataArray[*page->playCellIndex]->filePath.value_or(""), page);
    };
}

void VxPlayListController::observe()
{
    std::weak_ptr<VxPlayListController> weak = self();
    auto& center = fnd::NotificationCenter::defaultCenter();
    center.addObserver(appendFileNotification, weak, [weak](const fnd::Notification& n) {
        const auto* picked = std::any_cast<VxFileModelList>(&n.object);
        if (!picked) return;
        // Copied because the pointer leads into the notification, which may be gone when the
        // delayed block runs.
        VxFileModelList items = *picked;
        fnd::mainQueue().asyncAfter(0.1, [weak, items] {
            if (auto page = weak.lock()) page->appendFiles(items);
        });
    });
    // Brings the card's play and stop reports back to the page; playAllAction only sends requests
    // and relies on these reports for the marks on the songs.
    center.addObserver(VxHomePlayView::libraryPlayStatusNotification, weak,
                       [weak](const fnd::Notification& n) {
                           if (auto page = weak.lock()) page->changePlayStatus(n.userInfo);
                       });
}

void VxPlayListController::loadSongs()
{
    dataArray = VxHomePlayView::readItems(playListItemsPath);
    updateCountLabel();
    if (tableView) tableView->reloadData();
}

void VxPlayListController::updateCountLabel()
{
    playLabel->setText(ui::localizedText("PlayAll") + "(" + std::to_string(dataArray.size()) + " " +
                       ui::localizedText("Songs") + ")");
}

// MARK: table

bool VxPlayListController::isRow(std::optional<int64_t> row) const
{
    // The common gate before indexing dataArray: a missing, negative or too large row gives false.
    // A plain integer converts to the optional, so both kinds of argument work.
    return row && *row >= 0 && size_t(*row) < dataArray.size();
}

VxListMediaCell* VxPlayListController::visibleCell(int64_t row) const
{
    // The result may be null even for a valid row, when the table has no cell for it. Callers
    // therefore keep the song's played flag as well, from which a cell is filled later. Cells are
    // reused, so the pointer is for immediate use only.
    if (!tableView || !isRow(row)) return nullptr;
    return dynamic_cast<VxListMediaCell*>(tableView->cellForRow(ui::IndexPath{0, int(row)}));
}

int VxPlayListController::numberOfRows(ui::TableView&, int)
{
    return int(dataArray.size());
}

std::shared_ptr<ui::TableViewCell> VxPlayListController::cellForRow(ui::TableView& table,
                                                                    const ui::IndexPath& path)
{
    auto cell = std::static_pointer_cast<VxListMediaCell>(
        table.dequeueReusableCell(VxListMediaCell::reuseIdentifier));
    cell->selectionStyle = ui::TableViewCell::SelectionStyle::None;
    // Routes the cell's button events to transfer.
    cell->delegate = self();
    if (isRow(path.row)) cell->setCellData(dataArray[path.row], path);
    cell->contentView().setBackgroundColor(colorFromHex("#1F1F1F"));
    return cell;
}

void VxPlayListController::didSelectRow(ui::TableView&, const ui::IndexPath& path)
{
    auto* cell = visibleCell(path.row);
    if (!cell) return;
    // A tap on the row acts like a tap on its play button: the state is flipped first, then the
    // event carries the new state, so true means play.
    cell->playBtn->setSelected(!cell->playBtn->isSelected());
    transfer(PurperEvent::withState(PurperEvent::Case::PlayAudio, cell->playBtn->isSelected(),
                                    path.row));
}

void VxPlayListController::transfer(const std::any& event)
{
    const auto* e = std::any_cast<PurperEvent>(&event);
    // Events of another type are ignored, and so is a row that no longer exists because the list
    // has shrunk since the cell was filled.
    if (!e || !isRow(e->row)) return;
    if (e->kind == PurperEvent::Case::showActions) {
        // Remembers which song the menu is about; menuItemSelected reads it when an entry is
        // chosen.
        currentCellIndex = e->row;
        if (!itemBottomMenu) {
            itemBottomMenu = makeItemMoreMenuForPlayList(self());
            view().addSubview(itemBottomMenu);
        }
        const auto& path = dataArray[e->row]->filePath;
        itemBottomMenu->currentFormat = VxMenuController::formatOfPath(path.value_or(""));
        // The menu is built once and kept, so views added since, such as the edit view, may lie
        // above it.
        view().bringSubviewToFront(itemBottomMenu.get());
        itemBottomMenu->setHidden(false);
    } else if (e->kind == PurperEvent::Case::PlayAudio) {
        if (e->selected)
            playRowAlone(e->row);
        else
            stopRowAlone();
    }
}

// MARK: playing one song

void VxPlayListController::playRowAlone(int64_t row)
{
    if (!isRow(row)) return;
    fnd::NotificationCenter::defaultCenter().post(VxHomePlayView::libraryStopPlayNotification);
    // Has to run while playCellIndex still names the old row. Going from row 2 to row 5, it clears
    // the mark of song 2; after the assignments below it would look at row 5 and leave song 2
    // marked.
    stopAllPlay();
    currentCellIndex = row;
    playCellIndex = row;
    // Set before the row is reloaded, because the new cell content is taken from the song.
    dataArray[row]->played = true;
    VxAudioPlayer::shared().playFile(dataArray[row]->filePath.value_or(""), self());
    tableView->reloadRows({ui::IndexPath{0, int(row)}});
    updateNowPlayingInfo();
}

void VxPlayListController::stopRowAlone()
{
    // The song's played flag is not touched here; playPause and playerFinished are the callbacks
    // that clear it.
    VxAudioPlayer::shared().pause();
    clearNowPlaying();
    VxHomePlayView::postStopRequest();
}

void VxPlayListController::stopAllPlay()
{
    // Ends the timed path. currentPlayIndex is kept, so a later timed start goes on from the same
    // position.
    if (timer) {
        timer->invalidate();
        // Cleared before updateCountdown, which takes a non-null timer as a sign that the
        // countdown is still running.
        timer.reset();
        VxAudioGraphPlayer::shared().stop();
        playAllBtn->setSelected(false);
        updateCountdown();
        // Nothing plays now: neither does the song the timer played.
        if (auto* cell = visibleCell(currentPlayIndex)) {
            cell->playBtn->setSelected(false);
            if (cell->fileItem) cell->fileItem->played = false;
        }
        // Covers the case where the song's row has no cell on screen.
        if (currentPlayModel) currentPlayModel->played = false;
    }
    // Ends the single-song path, independently of the timer. playCellIndex itself stays, which
    // lets the play hook start the same row again.
    if (isRow(playCellIndex)) {
        if (auto* cell = visibleCell(*playCellIndex); cell && cell->playBtn->isSelected()) {
            cell->playBtn->setSelected(false);
            if (cell->fileItem) cell->fileItem->played = false;
        }
        VxAudioPlayer::shared().pause();
        dataArray[*playCellIndex]->played = false;
    }
}

void VxPlayListController::playerFinished()
{
    if (!isRow(currentCellIndex)) return;
    dataArray[*currentCellIndex]->played = false;
    tableView->reloadRows({ui::IndexPath{0, int(*currentCellIndex)}});
}

void VxPlayListController::playPause()
{
    // A pause is shown like an end: the row returns to its stopped look.
    playerFinished();
}

// MARK: play-all through the card

void VxPlayListController::playAllAction()
{
    // The button's selected state decides the direction. It is switched at once, without waiting
    // for the card's report.
    if (playAllBtn->isSelected()) {
        VxHomePlayView::postStopRequest();
        playAllBtn->setSelected(false);
        return;
    }
    if (dataArray.empty()) return;
    VxHomePlayView::postStartRequest(Home_Play_Type::PlayList, playListModel);
    playAllBtn->setSelected(true);
}

bool VxPlayListController::cardPlaysThisList() const
{
    const auto& s = cardState();
    if (s.playType != Home_Play_Type::PlayList) return false;
    // Compared by index rather than by pointer, since the card may hold another object for the
    // same playlist. Two missing indexes count as equal.
    const auto theirs = s.playListModel ? s.playListModel->index : std::optional<int64_t>();
    const auto ours = playListModel ? playListModel->index : std::optional<int64_t>();
    return theirs == ours;
}

void VxPlayListController::markSongs(std::optional<int64_t> index, bool played)
{
    for (size_t row = 0; row < dataArray.size(); ++row) {
        // The card's song need not be the same object as the one here, so songs are matched by
        // index. The loop does not stop at the first match, and songs with another index keep
        // their marks.
        if (dataArray[row]->index != index) continue;
        dataArray[row]->played = played;
        if (auto* cell = visibleCell(int64_t(row))) cell->playBtn->setSelected(played);
    }
}

void VxPlayListController::refreshFromCard()
{
    const auto& s = cardState();
    // Nothing is marked when the card is idle or plays something else.
    if (!s.isPlaying || !cardPlaysThisList()) return;
    playAllBtn->setSelected(true);
    if (s.currentPlayModel) markSongs(s.currentPlayModel->index, true);
}

void VxPlayListController::changePlayStatus(const fnd::Value::Dictionary& info)
{
    auto read = [&info](const char* key) {
        auto e = info.find(key);
        // A missing key reads as an empty value, so the checks below handle absent and unusable
        // entries alike.
        return e == info.end() ? fnd::Value() : e->second;
    };
    const auto action = read("action").asString();
    if (!action) return;
    if (*action == "play") {
        // Comes before the list is compared: whatever the card has started, the page's own
        // playback has to give way.
        stopAllPlay();
        const auto index = read("index").asInteger();
        if (!index || !cardPlaysThisList()) return;
        markSongs(index, true);
        tableView->reloadData();
    } else if (*action == "stop") {
        const auto index = read("index").asInteger();
        if (!index || !cardPlaysThisList()) return;
        markSongs(index, false);
        tableView->reloadData();
        // While the card still reports that it is playing, only the one song loses its mark and
        // the play-all button stays selected. The button and the timer are reset once the card is
        // idle.
        if (cardState().isPlaying) return;
        playAllBtn->setSelected(false);
        if (timer) timer->invalidate();
        timer.reset();
    }
}

// MARK: the page's own timed play-all

void VxPlayListController::startTimedPlayAll()
{
    if (dataArray.empty()) return;
    playAllBtn->setSelected(true);
    // Copies the order, not the songs. Adding or deleting rows during play does not change the
    // running sequence, while marks set on a song are seen through both arrays.
    playDataArray = dataArray;
    // The sleep time counts from this moment, not from the start of each song.
    playAllStartTime = fnd::nowSeconds();
    if (timer) timer->invalidate();
    std::weak_ptr<VxPlayListController> weak = self();
    timer = fnd::Timer::scheduled(0.1, fnd::Repeats::Yes, [weak](fnd::Timer&) {
        // Each tick is passed on to the main queue, so one may still arrive after the timer was
        // stopped; forTimer checks for that.
        fnd::mainQueue().async([weak] {
            if (auto page = weak.lock()) page->forTimer();
        });
    });
    // This first tick is only queued, so on the main thread it runs after stepTimedPlay(0) has set
    // the start time and end that forTimer compares.
    timer->fire();
    stepTimedPlay(0);
}

void VxPlayListController::stepTimedPlay(int64_t step)
{
    // The old song is silenced and unmarked before the index moves, because visibleCell and
    // currentPlayModel still refer to it here.
    VxAudioGraphPlayer::shared().stop();
    clearNowPlaying();
    if (auto* cell = visibleCell(currentPlayIndex)) {
        cell->playBtn->setSelected(false);
        if (cell->fileItem) cell->fileItem->played = false;
    }
    if (currentPlayModel) currentPlayModel->played = false;
    currentPlayIndex += step;
    // Both ends lead to the first song. With three songs, a step forward from 2 gives 3 and
    // becomes 0; a step back from 0 gives -1 and also becomes 0, not 2.
    if (currentPlayIndex >= int64_t(playDataArray.size()) || currentPlayIndex < 0)
        currentPlayIndex = 0;
    if (currentPlayIndex < int64_t(playDataArray.size())) {
        currentPlayModel = playDataArray[currentPlayIndex];
        // These three values are the clock that forTimer reads, so they have to be renewed
        // together for each song.
        startPlayTime = fnd::nowSeconds();
        currentTimeOfPlay = 0;
        currentEnd = VxHomePlayView::itemEnd(*currentPlayModel);
        VxAudioGraphPlayer::shared().playAudio(currentPlayModel, 0);
    }
    updateNowPlayingInfo();
    if (auto* cell = visibleCell(currentPlayIndex)) {
        cell->playBtn->setSelected(true);
        if (cell->fileItem) cell->fileItem->played = true;
    }
    // Marks the song itself too, so that its row appears as playing when it scrolls into view.
    if (currentPlayModel) currentPlayModel->played = true;
}

void VxPlayListController::forTimer()
{
    // Drops a tick that was queued before the timer was cleared; otherwise it could start the next
    // song after a stop.
    if (!timer) return;
    const double now = fnd::nowSeconds();
    // The end of a song is found by the clock, not by a player callback. With an end of 180 and a
    // start at second 1000, the first tick at or after 1180 moves on.
    if (currentPlayModel && currentEnd <= currentTimeOfPlay + (now - startPlayTime))
        stepTimedPlay(1);
    const int64_t minutes = stopAfterMinutes();
    if (minutes != -1 && playAllStartTime) {
        // For a play-all started at second 1000 and a setting of 30 minutes, the limit is 1000 +
        // 1800 = 2800. Choosing 15 minutes after 20 minutes of play therefore stops at the next
        // tick.
        const double stopAt = *playAllStartTime + double(minutes) * 60;
        if (timer && now >= stopAt) {
            fnd::log("stop play forTimer now = " + fnd::formatDate(now, "yyyy-MM-dd HH:mm:ss") +
                     ", dateStop = " + fnd::formatDate(stopAt, "yyyy-MM-dd HH:mm:ss"));
            playAllBtn->setSelected(!playAllBtn->isSelected());
            timer->invalidate();
            timer.reset();
            playAllStartTime.reset();
            clearNowPlaying();
            VxAudioGraphPlayer::shared().stop();
        }
    }
    // Runs last so that a stop made just above already hides the countdown.
    updateCountdown();
}

std::string VxPlayListController::countdownText(double secondsLeft)
{
    // A time already past shows as 00:00 instead of a negative value. 125 seconds read "02:05",
    // and 5400 read "90:00", since minutes are not carried into hours.
    const int64_t left = VxAESUtils::clockSeconds(std::max(0.0, secondsLeft));
    return twoDigits(left / 60) + ":" + twoDigits(left % 60);
}

void VxPlayListController::updateCountdown()
{
    const int64_t minutes = stopAfterMinutes();
    // The countdown needs a running timer, a start time and a limit. If one is missing, the plain
    // clock button returns. With 30 minutes set and 10 played, the label reads 20:00.
    const bool counting = timer && playAllStartTime && minutes != -1;
    timeBtn->setHidden(counting);
    stopAfterTimeView->setHidden(!counting);
    if (counting)
        stopAfterTimeLabel->setText(
            countdownText(*playAllStartTime + double(minutes) * 60 - fnd::nowSeconds()));
}

void VxPlayListController::timeButtonAction()
{
    // Must be cleared before the page is presented, because covering this page leads to
    // viewWillDisappear.
    stopWhenDisappear = false;
    auto page = std::make_shared<VxStopPlayAfterTimeController>();
    page->delegate = std::static_pointer_cast<StopPlayAfterTimeDelegate>(self());
    // Hands over the current setting, so the page can open with the present choice.
    page->defaultTime = stopAfterMinutes();
    page->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    ViewController::present(page, true);
}

void VxPlayListController::stopTimeSelected(int64_t minutes)
{
    auto& settings = *SystemUtils::shared().systemSetting;
    // Changes the shared settings object, which forTimer reads, so a running play-all follows the
    // new limit without a restart.
    settings.stopAfterPlayMinutes = minutes;
    VxCacheManager::shared().saveSystemSetting(settings);
    updateCountdown();
}

// MARK: the playlist record

void VxPlayListController::closeAction()
{
    dismiss(true);
}

void VxPlayListController::editAction()
{
    if (!playListEditView) {
        playListEditView = ui::make<VxPlayListEditView>(
            playListModel, Rect(0, 0, view().bounds().width(), view().bounds().height()));
        playListEditView->delegate = self();
        view().addSubview(playListEditView);
    }
    // The view is kept between openings, so the record and the fields are filled again each time;
    // text left from an earlier opening would otherwise show.
    playListEditView->playListModel = playListModel;
    playListEditView->fillFields();
    view().bringSubviewToFront(playListEditView.get());
    playListEditView->setHidden(false);
}

void VxPlayListController::playListEdited(int64_t, const std::string& title,
                                          const std::optional<std::string>& desc)
{
    if (!playListModel) return;
    playListModel->name = title;
    // A missing description replaces the old one, so it clears the stored text.
    playListModel->desc = desc;
    playLisTitleLabel->setText(title);
    // Saved before the notification goes out, so a listener that loads the playlist again finds
    // the new values.
    VxCacheManager::shared().savePlayList(playListModel);
    fnd::NotificationCenter::defaultCenter().post(VxHomePlayView::refreshPlayListNotification);
}

void VxPlayListController::updateSongCount()
{
    if (!playListModel) return;
    // Taken from dataArray, so this must follow a change of the list. The playlist row shows this
    // stored number.
    playListModel->songCount = int64_t(dataArray.size());
    VxCacheManager::shared().savePlayList(playListModel);
    fnd::NotificationCenter::defaultCenter().post(VxHomePlayView::refreshPlayListNotification);
}

// MARK: adding songs

void VxPlayListController::addAction()
{
    // The picker is given the notification name that observe listens to; the chosen songs come
    // back that way and end in appendFiles.
    openPage(navigator::open(route::MediaPicker{MediaPageType::Select, appendFileNotification, {}}),
             true);
}

void VxPlayListController::appendFiles(const VxFileModelList& picked)
{
    // Indexes lie above now and above every song of the list, so that two additions within
    // one second never share one; the first picked gets the largest.
    int64_t base = int64_t(std::floor(fnd::nowSeconds()));
    for (const auto& song : dataArray)
        if (song->index) base = std::max(base, *song->index + 1);
    int64_t count = 0;
    // Walks backwards and inserts at the front, which keeps the picked order. With a base of 1005
    // and picks A, B, C, song C gets 1005, B 1006 and A 1007, and the list then reads A, B, C,
    // followed by the old songs.
    for (auto it = picked.rbegin(); it != picked.rend(); ++it, ++count) {
        if (!*it) continue;
        // A copy of its own, so renaming or converting the song here leaves the picked one
        // unchanged.
        auto copy = (*it)->deepCopy();
        copy->index = base + count;
        dataArray.insert(dataArray.begin(), copy);
        fnd::log("self.playListItemsPath=" + playListItemsPath);
    }
    updateCountLabel();
    VxCacheManager::shared().saveFileModelArray(dataArray, playListItemsPath);
    tableView->reloadData();
    updateSongCount();
    VxAnalyseTools::eventTrace("library_playlist_add_audio");
}

// MARK: the song menu

std::shared_ptr<BottomMenuView>
VxPlayListController::makeItemMoreMenuForPlayList(const std::shared_ptr<VxPlayListController>& page)
{
    auto menu = ui::make<BottomMenuView>(VxMenuController::itemMoreMenuRows(), false);
    // Starts hidden; transfer shows it after setting the format of the chosen song.
    menu->setHidden(true);
    menu->delegate = page;
    return menu;
}

void VxPlayListController::openPage(const std::shared_ptr<ui::ViewController>& page,
                                    bool inNavigation)
{
    std::shared_ptr<ui::ViewController> shown = page;
    if (inNavigation) shown = std::make_shared<ui::NavigationController>(page);
    // Set on the outer controller, since that is the one presented; the style of a page inside the
    // navigation controller would not count.
    shown->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    ViewController::present(shown, true);
}

void VxPlayListController::menuItemSelected(int64_t code, const std::string& title)
{
    if (itemBottomMenu) itemBottomMenu->setHidden(true);
    // The list may have changed while the menu was open, so the remembered row is checked before
    // it is used.
    if (!isRow(currentCellIndex)) return VxCommonHud::hideLoading();
    runSongCode(code, title, dataArray[*currentCellIndex]);
}

void VxPlayListController::runSongCode(int64_t code, const std::string& title,
                                       const VxFileModelPtr& song)
{
    std::weak_ptr<VxPlayListController> weak = self();
    switch (code) {
    case 1: {
        auto editor = navigator::open(route::Editor{});
        openPage(editor, true);
        // The song is handed over after the editor has been presented, and only if the opened page
        // contains one.
        if (auto* e = navigator::editorOf(editor)) e->openWithFile(song);
        break;
    }
    case 2:
        // The alert stays open while the list may change, so the handler keeps the song itself and
        // not its row; deleteSong looks the position up again.
        ViewController::present(VxCommonWidget::makeOkCancelAlert(
                                    "确定删除", "",
                                    [weak, song](const ui::AlertAction&) {
                                        if (auto page = weak.lock()) page->deleteSong(song);
                                    },
                                    [](const ui::AlertAction&) {}),
                                true);
        break;
    case 3: {
        // Serves as both the second and third argument of the alert; a song without a title gives
        // an empty text.
        const std::string name = song->title.value_or("");
        ViewController::present(VxCommonWidget::makeTextInputAlert(
                                    "重命名", name, name,
                                    [weak, song](const std::string& text) {
                                        if (auto page = weak.lock()) page->renameSong(song, text);
                                    },
                                    [](const ui::AlertAction&) {}),
                                true);
        break;
    }
    case 4: {
        openPage(navigator::open(route::Ringtone{song}), true);
        break;
    }
    case 48:
        if (song->filePath) shareFiles(*song->filePath);
        break;
    case 49:
        openPage(navigator::open(route::WiFiTransfer{}), false);
        break;
    case BottomMenuView::kFormatCode:
        // For this code the title of the menu entry is the target format.
        convertSong(song, title);
        break;
    case 57: {
        openPage(navigator::open(route::Effects{song}), true);
        break;
    }
    default:
        break;
    }
}

void VxPlayListController::deleteSong(const VxFileModelPtr& chosen)
{
    const VxFileModelPtr song = chosen; // the caller's reference may be a row of dataArray
    auto row = std::find(dataArray.begin(), dataArray.end(), song);
    // Also covers a song that was removed before the alert was confirmed.
    if (row == dataArray.end()) return;
    const int64_t r = row - dataArray.begin();
    // Has to come before the erase: stopAllPlay reaches the song through its row, and afterwards
    // that row would hold the next song or none.
    if ((playCellIndex && *playCellIndex == r) || currentPlayIndex == r) stopAllPlay();
    dataArray.erase(row);
    updateCountLabel();
    if (auto stored = VxCacheManager::shared().loadFileModels(playListItemsPath)) {
        // The stored list is loaded anew and consists of other objects, so the song is matched by
        // index and not by pointer.
        std::erase_if(*stored, [&](const VxFileModelPtr& s) { return s->index == song->index; });
        VxCacheManager::shared().saveFileModelArray(*stored, playListItemsPath);
    }
    tableView->reloadData();
    updateSongCount();
}

void VxPlayListController::renameSong(const VxFileModelPtr& song, const std::string& name)
{
    // An empty name leaves the old title in place.
    if (name.empty()) return;
    // The song is the object held by the list, so the reload below shows the new title without a
    // change to dataArray.
    song->title = name;
    VxCacheManager::shared().saveItem(song, playListItemsPath);
    tableView->reloadData();
    fnd::NotificationCenter::defaultCenter().post(VxHomePlayView::reloadLibraryNotification);
}

void VxPlayListController::convertSong(const VxFileModelPtr& song, const std::string& format)
{
    // A song without a path takes the same way out as a failed conversion: the loading sign goes,
    // a hint appears and the song stays as it was.
    const auto target =
        song->filePath ? VxAudioTools::convertToFreeFile(*song->filePath, format) : std::nullopt;
    if (!target) {
        VxCommonHud::hideLoading();
        VxCommonHud::showTipsHint("格式转换失败，请联系客服");
        return;
    }
    // Changed only after the conversion has succeeded, then saved, so the record does not point to
    // a file that was not produced.
    song->filePath = *target;
    VxCacheManager::shared().saveItem(song, playListItemsPath);
    tableView->reloadData();
    if (itemBottomMenu) itemBottomMenu->setHidden(true);
    VxCommonHud::hideLoading();
}
