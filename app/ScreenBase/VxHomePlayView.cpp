/*
 * Shows a music player card and plays a list of items one after another. Requests arrive as
 * notifications or button taps; handlePlayStatus picks the list, playCurrent starts it, and a
 * 0.1-second timer drives forTimer, which moves on when an item's time is up. moveToItem wraps at
 * the end, so a list repeats until stopPlaying. The play button's selected state and the timer
 * together mean that the card is playing, and the shared control model carries that state outside
 * this view. setupViews makes the engine and must run before anything plays.
 */
#include "ScreenBase/VxHomePlayView.h"

#include "Common/SystemUtils.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Engine/VxAudioGraphCtrl.h"
#include "Engine/VxMediaDuration.h"
#include "ScreenBase/NowPlayingInfoCenter.h"
#include "ScreenBase/ShellState.h"
#include "ScreenBase/VxBaseViewController.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/Date.h"
#include "foundation/Dispatch.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/Timer.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Strings.h"

using ui::Rect;

namespace {

// The place in this table is the number sent as playType: postStartRequest writes it and
// playTypeFrom reads it, so Record travels as 2. A type missing here must not be passed to
// postStartRequest, whose search has no end check.
constexpr Home_Play_Type kPlayTypes[] = {Home_Play_Type::Library, Home_Play_Type::Edit,
                                         Home_Play_Type::Record, Home_Play_Type::PlayList,
                                         Home_Play_Type::iTurns};

// Gives no type when the entry is missing, is not an integer or lies outside 0 to 4, so a bad
// request cannot index past the table.
std::optional<Home_Play_Type> playTypeFrom(const fnd::Value::Dictionary& info)
{
    auto entry = info.find("playType");
    if (entry == info.end()) return std::nullopt;
    auto raw = entry->second.asInteger();
    if (!raw || *raw < 0 || *raw >= int64_t(std::size(kPlayTypes))) return std::nullopt;
    return kPlayTypes[*raw];
}

// The model is dereferenced without a check, so it has to exist before the card plays or
// refreshes.
VxPlayControlModel& shared()
{
    return *SystemUtils::shared().homePlayControlModel;
}

ui::Font regular(double size)
{
    return ui::Font::named("PingFangSC-Regular", size);
}

} // namespace

void VxHomePlayView::postStartRequest(Home_Play_Type type, const VxPlayListModelPtr& playList)
{
    int64_t raw = 0;
    while (kPlayTypes[raw] != type)
        ++raw;
    // The observer in setupViews casts the object to exactly VxPlayListModelPtr, so it is stored
    // as that type. Without a playlist the any stays empty and the observer ends up with a null
    // list.
    std::any object;
    if (playList) object = playList;
    fnd::NotificationCenter::defaultCenter().post(homePlayStatusNotification, object,
                                                  {{"action", "start"}, {"playType", raw}});
}

void VxHomePlayView::postStopRequest()
{
    fnd::NotificationCenter::defaultCenter().post(homePlayStatusNotification, {},
                                                  {{"action", "stop"}});
}

VxHomePlayView::VxHomePlayView(const Rect& frame) : View(frame), startPlayTime(fnd::nowSeconds()) {}

// The timer is missing when nothing plays, and the engine is missing if setupViews never ran.
VxHomePlayView::~VxHomePlayView()
{
    if (timer) timer->invalidate();
    if (audioGraphCtrl) audioGraphCtrl->stop();
}

void VxHomePlayView::setupViews()
{
    addSubview(titleLabel().sharedFromThis());
    addSubview(mainBgView().sharedFromThis());
    mainBgView().addSubview(playBgView().sharedFromThis());
    setupBottomButtons();
    layoutPlayRow();
    std::weak_ptr<View> weak = sharedFromThis();
    // Turns the weak pointer back into this class. Casting an empty pointer gives an empty one, so
    // the callbacks do nothing once the card is gone.
    auto card = [weak]() { return std::static_pointer_cast<VxHomePlayView>(weak.lock()); };
    fnd::mainQueue().asyncAfter(0.5, [card] {
        if (auto self = card()) self->loadLibraryMedia();
    });
    audioGraphCtrl = std::make_unique<VxAudioGraphCtrl>();
    auto& center = fnd::NotificationCenter::defaultCenter();
    center.addObserver(homePlayStatusNotification, weak, [card](const fnd::Notification& n) {
        auto info = n.userInfo;
        auto playList = std::any_cast<VxPlayListModelPtr>(&n.object);
        VxPlayListModelPtr list = playList ? *playList : nullptr;
        // The work runs in a later turn of the main queue, so the info and the list are captured
        // by copy and do not depend on the notification still being there.
        fnd::mainQueue().async([card, info, list] {
            if (auto self = card()) self->handlePlayStatus(info, list);
        });
    });
    // Stops directly in the callback, without the hop through the main queue that the other three
    // observers make.
    center.addObserver(libraryStopPlayNotification, weak, [card](const fnd::Notification&) {
        if (auto self = card()) self->stopPlaying();
    });
    center.addObserver(reloadLibraryNotification, weak, [card](const fnd::Notification&) {
        fnd::mainQueue().async([card] {
            if (auto self = card()) self->refreshMediaData();
        });
    });
    center.addObserver(refreshPlayListNotification, weak, [card](const fnd::Notification&) {
        fnd::mainQueue().async([card] {
            if (auto self = card()) self->refreshPlayListData();
        });
    });
}

// MARK: views

ui::Label& VxHomePlayView::titleLabel()
{
    if (!title) {
        title = std::make_shared<ui::Label>(Rect(16, 5, screenWidth() - 32, 20));
        title->setText("Music Player");
        title->setFont(regular(20));
        title->setTextColor(colorFromHex("#FEFEFE"));
    }
    return *title;
}

ui::View& VxHomePlayView::mainBgView()
{
    if (!mainBg) {
        mainBg = std::make_shared<View>(Rect(16, 50, screenWidth() - 32, 160));
        mainBg->setBackgroundColor(colorFromHex("#404040"));
        mainBg->layer().setCornerRadius(5);
    }
    return *mainBg;
}

// The width follows from the card: on a 375-point screen the card is 343 wide and this row 311.
// Calling mainBgView here also creates the card if it does not exist yet.
ui::View& VxHomePlayView::playBgView()
{
    if (!playBg) {
        playBg = std::make_shared<View>(Rect(16, 10, mainBgView().bounds().width() - 32, 68));
        playBg->setBackgroundColor(colorFromHex("#1F1F1F"));
        playBg->layer().setCornerRadius(5);
    }
    return *playBg;
}

ui::ImageView& VxHomePlayView::playIconView()
{
    if (!playIcon) {
        playIcon = std::make_shared<ui::ImageView>(Rect());
        playIcon->setImage(ui::Image::named("home_play_icon"));
    }
    return *playIcon;
}

ui::Label& VxHomePlayView::contentLabel()
{
    if (!content) {
        content = std::make_shared<ui::Label>(Rect());
        content->setFont(regular(15));
        content->setTextColor(ui::Color::white());
        content->setNumberOfLines(2);
    }
    return *content;
}

// The selected state does more than swap the image: playAction, playNext and handlePlayStatus read
// it as part of the playing test, so code that starts or stops must set it.
ui::Button& VxHomePlayView::playButton()
{
    if (!play) {
        play = std::make_shared<ui::Button>(Rect(0, 0, 35, 35));
        play->setImage(ui::Image::named("home_play"));
        play->setImage(ui::Image::named("home_stop"), ui::StateSelected);
        // The card owns the button and the button keeps the handler, so a strong pointer here
        // would keep the card alive for good.
        std::weak_ptr<View> weak = sharedFromThis();
        play->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            if (auto self = weak.lock()) static_cast<VxHomePlayView&>(*self).playAction();
        });
    }
    return *play;
}

ui::Button& VxHomePlayView::playToEndButton()
{
    if (!playToEnd) {
        playToEnd = std::make_shared<ui::Button>(Rect(0, 0, 35, 35));
        playToEnd->setImage(ui::Image::named("home_play_to_end"));
        std::weak_ptr<View> weak = sharedFromThis();
        playToEnd->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            if (auto self = weak.lock()) static_cast<VxHomePlayView&>(*self).playToEndAction();
        });
    }
    return *playToEnd;
}

// Places the icon from the left and the buttons from the right, then gives the label what remains.
// In a row 300 wide with a 24-point icon, the next button is at 259, the play button at 216, and
// the label runs from 40 for 166 points. The label comes last because it needs the frames of both
// neighbours.
void VxHomePlayView::layoutPlayRow()
{
    auto& row = playBgView();
    const double w = row.bounds().width(), h = row.bounds().height();
    auto& icon = playIconView();
    // A missing image falls back to 24 by 24, so the label still gets a sensible left edge.
    const ui::Size iconSize = icon.image() ? icon.image()->size() : ui::Size{24, 24};
    icon.setFrame(Rect(10, (h - iconSize.height) / 2, iconSize.width, iconSize.height));
    row.addSubview(icon.sharedFromThis());
    auto& next = playToEndButton();
    next.setFrame(Rect(w - 6 - 35, (h - 35) / 2, 35, 35));
    row.addSubview(next.sharedFromThis());
    auto& playBtn = playButton();
    playBtn.setFrame(Rect(next.frame().minX() - 8 - 35, (h - 35) / 2, 35, 35));
    row.addSubview(playBtn.sharedFromThis());
    auto& text = contentLabel();
    const double x = icon.frame().maxX() + 6;
    text.setFrame(Rect(x, (h - 60) / 2, playBtn.frame().minX() - 10 - x, 60));
    row.addSubview(text.sharedFromThis());
}

void VxHomePlayView::setupBottomButtons()
{
    const double y = playBgView().frame().maxY() + 10;
    // Builds a button with a picture and a caption; the action is a pointer to member, called on
    // the card if it still exists. The caption starts at 39 in a button 40 high, so it is drawn
    // almost wholly below the button's own frame.
    auto make = [&](const char* name, const char* icon, double x, double width,
                    void (VxHomePlayView::*action)()) {
        auto b = std::make_shared<ui::Button>(Rect(x, y, width, 40));
        auto image = std::make_shared<ui::ImageView>(Rect((width - 19) / 2, 15, 19, 19));
        image->setImage(ui::Image::named(icon));
        // The picture lies on top of the button and must not take the touch itself.
        image->setUserInteractionEnabled(false);
        b->addSubview(image);
        auto label = std::make_shared<ui::Label>(Rect(0, 39, width, 20));
        label->setText(name);
        label->setFont(regular(15));
        label->setTextColor(ui::Color::white());
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setUserInteractionEnabled(false);
        b->addSubview(label);
        std::weak_ptr<View> weak = sharedFromThis();
        b->addTarget(ui::TouchUpInside, [weak, action](ui::Control&) {
            if (auto self = weak.lock()) (static_cast<VxHomePlayView&>(*self).*action)();
        });
        mainBgView().addSubview(b);
        return b;
    };
    allButton = make("All", "home_play_all", 50, 50, &VxHomePlayView::allAction);
    // Placed from the frame of the first button, which must therefore be made before it: 50 plus
    // 50 plus 5 gives 105.
    playListButton = make("Playlist", "home_play_playlist", allButton->frame().maxX() + 5, 120,
                          &VxHomePlayView::playListAction);
}

// MARK: lists

VxFileModelList VxHomePlayView::readItems(const std::string& path)
{
    // The storage logs an unreadable file and roots every stored path in Documents.
    return VxCacheManager::shared().loadFileModels(path).value_or(VxFileModelList{});
}

// A list that was never loaded counts as 0.
void VxHomePlayView::showCountText()
{
    contentLabel().setText(ui::localizedText("Found") + " " +
                           std::to_string(dataArray ? dataArray->size() : 0) + " " +
                           ui::localizedText("songs for you tap to play"));
}

// Also sets the type to Library, so after a reload the playing text names the library, whichever
// type was set before.
void VxHomePlayView::loadLibraryMedia()
{
    dataArray = readItems(VxCacheManager::libraryArchivePath());
    showCountText();
    currentDataType = Home_Play_Type::Library;
}

// The type stays as the caller set it. An empty library gives its own message, while a library
// with no item from this source shows a count of 0; in both cases the list is empty and
// playCurrent does nothing.
void VxHomePlayView::loadFilteredMedia(VxDataSource source)
{
    dataArray = VxFileModelList{};
    const auto items = readItems(VxCacheManager::libraryArchivePath());
    if (items.empty()) {
        contentLabel().setText("No songs to play");
        return;
    }
    for (const auto& item : items)
        if (item->dataSource == source) dataArray->push_back(item);
    showCountText();
}

void VxHomePlayView::loadPlayListItems()
{
    // Emptied first, so that without a current playlist the previous list cannot be played under
    // the new type.
    dataArray = VxFileModelList{};
    if (currentPlayListModel)
        dataArray = readItems(
            VxCacheManager::playListItemsArchivePath(currentPlayListModel->index.value_or(0)));
    showCountText();
}

// Chooses by currentDataType, which handlePlayStatus sets just before the call. An unset type is
// treated as iTurns, which loads nothing.
void VxHomePlayView::loadPlayData(const fnd::Value::Dictionary&, const VxPlayListModelPtr& playList)
{
    currentPlayIndex = 0;
    switch (currentDataType.value_or(Home_Play_Type::iTurns)) {
    case Home_Play_Type::Library:
        return loadLibraryMedia();
    case Home_Play_Type::Edit:
        return loadFilteredMedia(VxDataSource::Edited);
    case Home_Play_Type::Record:
        return loadFilteredMedia(VxDataSource::Recorded);
    case Home_Play_Type::PlayList:
        if (!playList) return;
        currentPlayListModel = playList;
        shared().playListModel = playList;
        return loadPlayListItems();
    case Home_Play_Type::iTurns:
        return;
    }
}

// MARK: playing

double VxHomePlayView::itemEnd(const VxFileModel& item)
{
    // A positive end time on the item wins, then the length measured from the file, then the
    // stored total. An item with end time 0, no file path and a total of 180 ends at 180.
    if (item.endTime && *item.endTime > 0) return *item.endTime;
    const double seconds =
        item.filePath ? VxAESUtils::audioDurationSeconds(*item.filePath, 1.0) : 0;
    return seconds > 0 ? seconds : item.totalTime;
}

// Plays the item alone, as one track with one clip, from its beginning. currentEnd is set even
// when the start fails, and forTimer compares it with the elapsed time.
bool VxHomePlayView::startSounding(const VxFileModelPtr& item)
{
    currentEnd = itemEnd(*item);
    return audioGraphCtrl->mixPlay(nullptr, VxTrackList{{item}}, false, false, 0);
}

// An item without an index, or no item, sends an empty value under "index", so receivers must cope
// with that.
void VxHomePlayView::postPlayStatus(const char* action, const VxFileModelPtr& item)
{
    fnd::Value index;
    if (item && item->index) index = *item->index;
    fnd::NotificationCenter::defaultCenter().post(libraryPlayStatusNotification, {},
                                                  {{"action", action}, {"index", index}});
}

// Without a host controller the now-playing info is left alone, matching updateNowPlaying, which
// needs the host to set it.
void VxHomePlayView::clearNowPlaying()
{
    if (!parentController.expired()) NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo({});
}

void VxHomePlayView::updateNowPlaying()
{
    if (auto host = parentController.lock()) host->updateNowPlayingInfo();
}

// Starts the item at currentPlayIndex from the beginning; an index outside the list falls back to
// 0, which is how playNext wraps after the last item.
void VxHomePlayView::playCurrent()
{
    if (!dataArray || dataArray->empty()) return;
    if (currentPlayIndex < 0 || currentPlayIndex >= int64_t(dataArray->size()))
        currentPlayIndex = 0;
    playButton().setSelected(true);
    auto item = (*dataArray)[currentPlayIndex];
    item->played = true;
    currentPlayModel = item;
    shared().currentPlayModel = item;
    // The timer's first tick is queued, not run here, so forTimer already finds the end time that
    // startSounding sets on the next line.
    startPlayTimer();
    const bool started = startSounding(item);
    // Published before the failure check, because skipFailedItem may stop playback and clear the
    // shared state; publishing afterwards would mark the card as playing again.
    publishPlayState();
    if (!started) return skipFailedItem();
    failedInRow = 0;
    postPlayStatus("play", item);
    updateNowPlaying();
}

// Goes on to the next item after a failed start. moveToItem calls back here when that one fails
// too, and failedInRow ends the chain after one round: with three unplayable items the first two
// failures move on, and the third stops and shows the hint. A successful start sets the count back
// to 0.
void VxHomePlayView::skipFailedItem()
{
    fnd::log("VxHomePlayView: cannot play " + currentPlayModel->filePath.value_or(""));
    if (++failedInRow >= int64_t(dataArray ? dataArray->size() : 0)) {
        failedInRow = 0;
        currentPlayModel->played = false;
        stopPlaying();
        VxCommonHud::showTipsHint(nothingPlayableHint);
        return;
    }
    moveToItem(1);
}

void VxHomePlayView::publishPlayState()
{
    auto& s = shared();
    s.isPlaying = true;
    s.playType = currentDataType;
    if (currentDataType == Home_Play_Type::PlayList) s.playListModel = currentPlayListModel;
    s.currentPlayIndex = currentPlayIndex;
    s.currentPlayModel = currentPlayModel;
}

// Starts the clock for the item and for the whole session. playAllStartTime is not touched by
// moveToItem, so the limit in checkStopAfterTime covers the session and not a single item.
void VxHomePlayView::startPlayTimer()
{
    currentTimeOfPlay = 0;
    playAllStartTime = fnd::nowSeconds();
    startPlayTime = *playAllStartTime;
    // An older timer is ended first, otherwise two would tick and drive forTimer twice as often.
    if (timer) timer->invalidate();
    std::weak_ptr<View> weak = sharedFromThis();
    timer = fnd::Timer::scheduled(0.1, fnd::Repeats::Yes, [weak](fnd::Timer&) {
        fnd::mainQueue().async([weak] {
            if (auto self = weak.lock()) static_cast<VxHomePlayView&>(*self).forTimer();
        });
    });
    // Gives a first tick without waiting 0.1 seconds, so the playing text appears at once.
    timer->fire();
}

void VxHomePlayView::forTimer()
{
    // A tick queued before stopPlaying can still arrive after it; the empty timer makes it return.
    if (!currentPlayModel || !timer) return;
    const double now = fnd::nowSeconds();
    // Progress is measured by the clock, not asked from the engine. With a start at 1000 and an
    // end of 180, the first tick at 1180 or later moves on.
    const double elapsed = currentTimeOfPlay + (now - startPlayTime);
    if (currentEnd <= elapsed) {
        postPlayStatus("stop", currentPlayModel);
        moveToItem(1);
    }
    // Runs after a possible change of item, so it also checks the limit on the tick that starts a
    // new one. Should skipFailedItem have stopped everything, the timer is gone and the check does
    // nothing.
    checkStopAfterTime(now);
    showPlayingText();
}

// Stops the sound and starts the item step places further on. Step 1 is the next item; step 0
// plays whatever now stands at the current place, which refindPlaying uses after a reload. Past
// the end it wraps: from place 4 of five items, step 1 gives 5 and then 0. It posts no stop
// message, so callers leaving a sounding item post one first.
void VxHomePlayView::moveToItem(int64_t step)
{
    audioGraphCtrl->stop();
    // The mark is taken off the old item before currentPlayModel is replaced, as the pointer to it
    // is lost after that.
    if (currentPlayModel) currentPlayModel->played = false;
    clearNowPlaying();
    currentPlayIndex += step;
    if ((dataArray && currentPlayIndex >= int64_t(dataArray->size())) || currentPlayIndex < 0)
        currentPlayIndex = 0;
    if (!dataArray || currentPlayIndex >= int64_t(dataArray->size())) return;
    auto item = (*dataArray)[currentPlayIndex];
    currentPlayModel = item;
    // Both clock values start afresh, otherwise the time of the previous item would count towards
    // this one.
    startPlayTime = fnd::nowSeconds();
    currentTimeOfPlay = 0;
    if (!startSounding(item)) {
        // The shared state is written before skipFailedItem, since that may stop and clear it or
        // move on to a later item.
        shared().currentPlayIndex = currentPlayIndex;
        shared().currentPlayModel = item;
        return skipFailedItem();
    }
    failedInRow = 0;
    updateNowPlaying();
    item->played = true;
    shared().currentPlayIndex = currentPlayIndex;
    shared().currentPlayModel = item;
    postPlayStatus("play", item);
}

// Ends playback but keeps currentPlayIndex and currentPlayModel: the next tap on play starts the
// same item again from its beginning, and the stop message can still name it. The message is also
// sent when nothing was playing.
void VxHomePlayView::stopPlaying()
{
    playButton().setSelected(false);
    audioGraphCtrl->stop();
    playAllStartTime.reset();
    if (timer) timer->invalidate();
    // Dropping the timer, not just ending it, is what makes late ticks and the playing tests see
    // that playback is over.
    timer.reset();
    shared().isPlaying = false;
    shared().currentPlayModel.reset();
    postPlayStatus("stop", currentPlayModel);
}

// Applies the user's time limit. A setting of -1 means no limit; with 30 minutes and a session
// start at 1000, playback ends on the first tick at 2800 or later.
void VxHomePlayView::checkStopAfterTime(double now)
{
    const int64_t minutes = SystemUtils::shared().systemSetting->stopAfterPlayMinutes;
    if (minutes == -1 || !playAllStartTime) return;
    const double stopAt = *playAllStartTime + double(minutes) * 60;
    if (!timer || now < stopAt) return;
    fnd::log("stop play forTimer now = " + fnd::formatDate(now, "yyyy-MM-dd HH:mm:ss") +
             ", dateStop = " + fnd::formatDate(stopAt, "yyyy-MM-dd HH:mm:ss"));
    stopPlaying();
    // stopPlaying leaves the now-playing info in place, so it is cleared here.
    clearNowPlaying();
    audioGraphCtrl->stop();
}

void VxHomePlayView::showPlayingText()
{
    if (!currentDataType) return;
    std::string prefix;
    switch (*currentDataType) {
    case Home_Play_Type::Library:
        prefix = ui::localizedText("播放媒体库音乐");
        break;
    case Home_Play_Type::Edit:
        prefix = ui::localizedText("播放编辑作品");
        break;
    case Home_Play_Type::Record:
        prefix = ui::localizedText("播放录音作品");
        break;
    case Home_Play_Type::PlayList:
        prefix = ui::localizedText("播放") + "<" +
                 (currentPlayListModel ? currentPlayListModel->name.value_or("") : "") + ">";
        break;
    case Home_Play_Type::iTurns:
        return;
    }
    setPlayingText(prefix);
}

// The place is shown counting from 1: index 2 in a list of 12 reads 3/12. The name goes on the
// second of the label's two lines.
void VxHomePlayView::setPlayingText(const std::string& prefix)
{
    const size_t count = dataArray ? dataArray->size() : 0;
    const std::string name = currentPlayModel ? currentPlayModel->title.value_or("") : "";
    contentLabel().setText(prefix + " " + std::to_string(currentPlayIndex + 1) + "/" +
                           std::to_string(count) + "\r\n" + name);
}

// MARK: actions and requests

void VxHomePlayView::playAction()
{
    // Both signs are needed: playCurrent sets the button and the timer together, and stopPlaying
    // clears both.
    if (timer && playButton().isSelected())
        stopPlaying();
    else
        playCurrent();
}

// While playing, the stop message for the current item goes out first, because moveToItem
// announces just the new one. When stopped, the index is raised and playCurrent brings it back to
// 0 if it has passed the end.
void VxHomePlayView::playNext()
{
    if (timer && playButton().isSelected()) {
        postPlayStatus("stop", currentPlayModel);
        moveToItem(1);
    } else {
        ++currentPlayIndex;
        playCurrent();
    }
}

void VxHomePlayView::playToEndAction()
{
    playNext();
}

namespace {

// The main screen changes its tab in a later turn, and a library tab that has not loaded yet
// hears nothing: the page request follows the tab change.
void showLibraryPage(int64_t tabIndex)
{
    fnd::NotificationCenter::defaultCenter().post(ShellState::changeMainTabNotification, {},
                                                  {{"selectedIndex", 1}});
    fnd::mainQueue().async([tabIndex] {
        fnd::NotificationCenter::defaultCenter().post("VxChangeLibraryTabIndexNotification", {},
                                                      {{"tabIndex", tabIndex}});
    });
}

} // namespace

void VxHomePlayView::allAction()
{
    showLibraryPage(0);
}

void VxHomePlayView::playListAction()
{
    showLibraryPage(1);
}

// Handles a request posted by postStartRequest or postStopRequest; an absent or unknown action is
// ignored.
void VxHomePlayView::handlePlayStatus(const fnd::Value::Dictionary& info,
                                      const VxPlayListModelPtr& playList)
{
    auto entry = info.find("action");
    auto action = entry == info.end() ? std::nullopt : entry->second.asString();
    if (!action) return;
    if (*action == "stop") return stopPlaying();
    if (*action != "start") return;
    // The old item is stopped while its list and type are still in place, so its stop message
    // names the right item. A start request without a valid type therefore still ends the current
    // playback.
    if (playButton().isSelected() && timer) stopPlaying();
    auto type = playTypeFrom(info);
    if (!type) return;
    // Has to precede loadPlayData, which selects the list by this type.
    currentDataType = type;
    loadPlayData(info, playList);
    playCurrent();
}

// After a reload the list holds newly read items, so the playing one is looked up by its index
// value and not by pointer. When found, the sound goes on without a restart and just the place is
// corrected: an item at place 4 moves to 2 after two earlier ones are removed. An empty list stops
// playback.
void VxHomePlayView::refindPlaying(const std::optional<int64_t>& playingIndex)
{
    if (!dataArray || dataArray->empty()) return stopPlaying();
    bool found = false;
    for (size_t i = 0; i < dataArray->size(); ++i) {
        // The search runs to the end, so among items with the same index value the last one sets
        // the place.
        if ((*dataArray)[i]->index != playingIndex) continue;
        shared().currentPlayIndex = int64_t(i);
        currentPlayIndex = int64_t(i);
        found = true;
    }
    // The playing item is gone, so the one that took its place starts, or the first if the place
    // is now past the end.
    if (!found) moveToItem(0);
}

// Follows a change in the library. A playlist is left alone here, as refreshPlayListData looks
// after it; otherwise the library is read again, and during playback the current item is found in
// the new list.
void VxHomePlayView::refreshMediaData()
{
    auto& s = shared();
    const bool playList = s.playType == Home_Play_Type::PlayList;
    if (s.isPlaying && !playList) {
        const auto playing =
            s.currentPlayModel ? s.currentPlayModel->index : std::optional<int64_t>();
        loadLibraryMedia();
        refindPlaying(playing);
    } else if (!s.isPlaying && !playList) {
        loadLibraryMedia();
    }
}

// The counterpart for playlists: it acts when the shared type is PlayList and reads the items of
// currentPlayListModel again. While nothing plays, the new list and its count are enough.
void VxHomePlayView::refreshPlayListData()
{
    auto& s = shared();
    if (s.playType != Home_Play_Type::PlayList) return;
    if (s.isPlaying) {
        const auto playing =
            s.currentPlayModel ? s.currentPlayModel->index : std::optional<int64_t>();
        loadPlayListItems();
        refindPlaying(playing);
    } else {
        loadPlayListItems();
    }
}
