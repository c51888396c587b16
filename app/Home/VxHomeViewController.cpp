/*
 * Lays out the home screen on one scroll view and answers its taps and notifications. viewDidLoad
 * registers the observers, prepares the row data, builds the views and then adds the header
 * buttons, which sit on the first title row and so must come after it. Taps on tiles and show-all
 * links reach functionClick as the title text, which selects the page to present. Delayed steps
 * run through `later` and notifications through `observe`, and both skip a screen that no longer
 * exists. A tapped tool tile leaves its type in `selectPageType` for the moment a source file
 * arrives.
 */
#include "Home/VxHomeViewController.h"

#include "Common/SystemUtils.h"
#include "Common/VxTools.h"
#include "Common/Widgets/ShowAllView.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Engine/VxAudioPlayer.h"
#include "Engine/VxMediaDuration.h"
#include "Home/TitleMoreView.h"
#include "Home/VxEditToolIconView.h"
#include "Network/VxAESUtils.h"
#include "ScreenBase/Navigator.h"
#include "ScreenBase/NowPlayingInfoCenter.h"
#include "ScreenBase/ShellState.h"
#include "ScreenBase/VxAdService.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "Storage/VxCacheManager.h"

#include "audio/device/AudioPlayer.h"
#include "foundation/Date.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Timer.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/app/DeviceProfile.h"
#include "ui/controllers/NavigationController.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// The title is both the text given to the tile and the key functionClick compares, so a changed
// title must be changed there too.
struct ToolTile
{
    const char* title;
    const char* iconName;
    const char* content;
};

// The order here is the order on the page. On a tablet setupViews gives every entry from index 5
// on the same frame, so a seventh entry would need a new layout rule.
constexpr ToolTile toolTiles[] = {
    {"音频编辑", "audio_edit", "Audio edit,mix,split and more"},
    {"人声分离", "vocal_separator", "AI Separate vocals and accompaniment"},
    {"录音棚", "sound_recording", "Recording via microphone"},
    {"Ringtone Maker", "home_ringtone", "Custom Ringtones"},
    {"Compose Video", "compose_video", "Remix audio file with video"},
    {VxHomeViewController::siblingAppTitle, "home_pellumo", "Al denoising, Better Sound"},
};

// Missing device info counts as a phone.
bool isPad()
{
    auto& info = SystemUtils::shared().deviceInfo;
    return info && info->isIPad;
}

} // namespace

// Works only while a shared_ptr owns the screen; shared_from_this throws otherwise, so this cannot
// be called from the constructor.
std::shared_ptr<VxHomeViewController> VxHomeViewController::self()
{
    return std::static_pointer_cast<VxHomeViewController>(shared_from_this());
}

// The step receives the screen as its argument, so callers need not capture it and cannot keep it
// alive by accident.
void VxHomeViewController::later(double seconds, std::function<void(VxHomeViewController&)> step)
{
    std::weak_ptr<VxHomeViewController> weak = self();
    fnd::mainQueue().asyncAfter(seconds, [weak, step = std::move(step)] {
        if (auto strong = weak.lock()) step(*strong);
    });
}

// The weak pointer is given twice: to the center as the observer, and to the wrapper, which locks
// it before each call so the action gets a live screen.
void VxHomeViewController::observe(
    const char* name, std::function<void(VxHomeViewController&, const fnd::Notification&)> action)
{
    std::weak_ptr<VxHomeViewController> weak = self();
    fnd::NotificationCenter::defaultCenter().addObserver(
        name, weak, [weak, action = std::move(action)](const fnd::Notification& note) {
            if (auto strong = weak.lock()) action(*strong, note);
        });
}

double VxHomeViewController::screenW() const
{
    return ui::DeviceProfile::current().screenSize.width;
}

int VxHomeViewController::rowLimit()
{
    return isPad() ? 5 : 3;
}

// The margins are gaps of 15: six around five tiles make 90, four around three tiles make 60. The
// division is between integers and drops the rest: a phone 430 wide gives 370 / 3 = 123, a tablet
// 1024 wide gives 934 / 5 = 186.
double VxHomeViewController::rowTileSize(double screenWidth)
{
    const int w = int(std::floor(screenWidth));
    return isPad() ? (w - 90) / 5 : (w - 60) / 3;
}

// MARK: load and appearance

void VxHomeViewController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    observe(reloadProjectNotification,
            [](VxHomeViewController& s, const fnd::Notification&) { s.resetProjectData(); });
    observe(selectAudioFileNotification, [](VxHomeViewController& s, const fnd::Notification& n) {
        // The type is compared first because any_cast throws on a mismatch; a notification with
        // another payload, or with a null file, is ignored.
        auto file = n.object.type() == typeid(VxFileModelPtr)
                        ? std::any_cast<VxFileModelPtr>(n.object)
                        : nullptr;
        if (file) s.SelectAudioFileForSeparator(file);
    });
    observe(showAdViewNotification, [](VxHomeViewController& s, const fnd::Notification&) {
        s.later(1, [](VxHomeViewController& h) {
            VxAdService::shared()->showInterstitial(h.shared_from_this());
        });
    });
    // Reloads are ignored while `postingLibraryReload` is set.
    observe(reloadLibraryNotification, [](VxHomeViewController& s, const fnd::Notification&) {
        if (!s.postingLibraryReload) s.reloadLibraryData();
    });
    observe(refreshMessageNotification,
            [](VxHomeViewController& s, const fnd::Notification&) { s.reloadMessageData(); });
    observe(ShellState::receiveShareFileNotification,
            [](VxHomeViewController& s, const fnd::Notification&) {
                // Playback stops at once, while the file is opened half a second later.
                s.stopAllPlayback();
                s.later(0.5, [](VxHomeViewController& h) { h.receiveShareFile(); });
            });

    // The app is shown in the dark style from the first load of the home screen on.
    view().setBackgroundColor(colorFromHex("1F1F1F"));
    VxDarkUtils::shared().applyInterfaceStyle(true);
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setBool("VxBlacked", true);
    defaults.synchronize();
    view().setUserInteractionEnabled(true);

    setupProjectData();
    setupData();
    setupViews();
    setupNavigationBar();
    fileSelector = VxFileSelector::init(self(), self(), false);
    defaults.setInteger("openAppTimes", defaults.integer("openAppTimes") + 1);
    if (auto* shell = ShellState::active()) shell->haveShowMainTab = true;
    // Has to follow setupNavigationBar: without the badge label only the count is updated and the
    // placeholder text would stay.
    reloadMessageData();
    later(0.3, [](VxHomeViewController& s) { s.offerProjectRecovery(); });
}

void VxHomeViewController::viewWillAppear(bool animated)
{
    VxBaseViewController::viewWillAppear(animated);
    applyTheme("1F1F1F", "1F1F1F");
    VxCacheManager::shared().seedLibraryAsync(VxMediaDuration::of);
    // Counted again on each appearance, since messages may have been read on a page shown in
    // between.
    reloadMessageData();
}

void VxHomeViewController::viewWillDisappear(bool animated)
{
    VxBaseViewController::viewWillDisappear(animated);
    // Called directly because stopAllPlayback reaches it only inside its loop over the library
    // tiles, which does nothing when the row is empty.
    pauseSharedPlayer();
    // stopAllPlayback clears the flag only on models held by tiles, so the current item is cleared
    // here as well.
    if (auto item = currentItem()) item->played = false;
    stopAllPlayback();
}

// MARK: page

void VxHomeViewController::setupViews()
{
    const double W = screenW();
    // Top inset of the page: a fixed 20 on a tablet, the status bar's height on a phone. The
    // scroll view takes the rest of the height.
    const double S = isPad() ? 20 : ui::DeviceProfile::current().statusBarHeight;
    scrollView = std::make_shared<ui::ScrollView>(ui::Rect(0, S, W, view().bounds().height() - S));
    scrollView->showsVerticalScrollIndicator = false;
    scrollView->setAutoresizingMask(ui::FlexibleHeight);
    view().addSubview(scrollView);

    // The title of a row is also what functionClick receives from its show-all link, so 最近项目 and
    // 媒体库 must stay the same in both places.
    auto titleRow = [&](const ui::Rect& frame, const char* title) {
        auto row = std::make_shared<TitleMoreView>(frame);
        row->title = title;
        row->showAllText = "全部显示";
        row->delegate = self();
        row->refreshView();
        scrollView->addSubview(row);
        return row;
    };
    editToolTitleView = titleRow(ui::Rect(0, 10, W, 50), "Home");
    editToolTitleView->titleLabel->setFont(ui::Font::named("PingFangSC-Heavy", 30));
    // functionClick has no branch for "Home", so this row shows no link; setupNavigationBar puts
    // its buttons on the row instead.
    editToolTitleView->moreView->setHidden(true);

    const bool pad = isPad();
    // Five columns with six gaps of 15 on a tablet, two columns with three gaps on a phone. Unlike
    // rowTileSize this is not rounded: a width of 390 gives 172.5.
    const double T = pad ? (W - 90) / 5 : (W - 45) / 2;
    toolViews.clear();
    for (size_t i = 0; i < std::size(toolTiles); ++i) {
        ui::Rect frame;
        // On a phone, even indexes go left and odd ones right, and the integer division i / 2
        // gives the row. With W = 390, index 3 lands at x = 30 + 172.5 = 202.5 and y = 110 + 115 =
        // 225.
        if (pad)
            frame = i < 5 ? ui::Rect(15 + double(i) * (T + 15), 110, T, 100)
                          : ui::Rect(15, 230, T, 100);
        else
            frame = ui::Rect(i % 2 == 0 ? 15 : 30 + T, 110 + double(i / 2) * 115, T, 100);
        auto tile = std::make_shared<VxEditToolIconView>(frame);
        tile->title = toolTiles[i].title;
        tile->iconName = toolTiles[i].iconName;
        tile->content = toolTiles[i].content;
        tile->delegate = self();
        scrollView->addSubview(tile);
        tile->setupViews();
        toolViews.push_back(tile);
    }

    // From here on each section starts where the one before it ends, so a change in height moves
    // everything below. On a phone the last tile ends at 340 + 100 = 440, which puts this title at
    // 460.
    lastProjectTitleView =
        titleRow(ui::Rect(0, toolViews.back()->frame().maxY() + 20, W, 50), "最近项目");
    const double bottom = setupProjectViews(lastProjectTitleView->frame());
    mediaListTitleView = titleRow(ui::Rect(0, bottom, W, 50), "媒体库");
    const double libraryBottom = setupLibraryViews(mediaListTitleView->frame());

    // The player card is the last section, right below the library row; the page ends a margin
    // below it, and not before its own end, 303 below the library title.
    constexpr double cardGap = 15, bottomMargin = 15;
    const double cardTop = libraryBottom + cardGap;
    homePlayView = ui::make<VxHomePlayView>(ui::Rect(0, cardTop, W, VxHomePlayView::cardHeight));
    homePlayView->parentController = std::static_pointer_cast<VxBaseViewController>(self());
    scrollView->addSubview(homePlayView);
    const double end = std::max(mediaListTitleView->frame().maxY() + 303,
                                homePlayView->frame().maxY() + bottomMargin);
    scrollView->setContentSize({scrollView->bounds().width(), end});
    scrollView->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(self()));
    scrollView->setContentOffset({0, 0});
    fnd::log("scrollView.frame.minY=" + std::to_string(scrollView->frame().minY()) +
             ", editToolTitleView.minY=" + std::to_string(editToolTitleView->frame().minY()));
}

// Needs `editToolTitleView`, the parent of both buttons, so it can run only after setupViews.
void VxHomeViewController::setupNavigationBar()
{
    const double W = screenW();
    auto headerButton = [&](const std::string& image, const ui::Rect& frame,
                            void (VxHomeViewController::*action)()) {
        auto b = std::make_shared<ui::Button>(frame);
        b->setImage(ui::Image::named(image));
        std::weak_ptr<VxHomeViewController> weak = self();
        b->addTarget(ui::TouchUpInside, [weak, action](ui::Control&) {
            if (auto strong = weak.lock()) ((*strong).*action)();
        });
        editToolTitleView->addSubview(b);
        return b;
    };
    // The help button's frame is its picture's; the message button is a 50 x 50 target.
    helpBtn =
        headerButton(helpImgName, ui::Rect(W - 106, 15, 21, 20), &VxHomeViewController::helpAction);
    // The help button spans 15 to 35, so its middle is 25 and the message button starts at y = 0,
    // filling the 50 high title row. Its right edge, W - 108, stays 2 short of the help button.
    const double helpMidY = helpBtn->frame().midY();
    messageBtn = headerButton("home_message", ui::Rect(W - 158, helpMidY - 25, 50, 50),
                              &VxHomeViewController::messageAction);
    messageNumBgView = std::make_shared<ui::ImageView>(ui::Image::named("home_red_round"));
    // Placed inside the 50 wide button: x = 50 - 20 = 30, so the badge spans 30 to 42.
    messageNumBgView->setFrame(ui::Rect(messageBtn->bounds().width() - 20, 8, 12, 12));
    messageBtn->addSubview(messageNumBgView);
    messageNumLabel = std::make_shared<ui::Label>(messageNumBgView->bounds());
    messageNumLabel->setFont(ui::Font::named("PingFangSC-Medium", 7));
    messageNumLabel->setTextColor(colorHexInit("#FFFFFF"));
    messageNumLabel->setTextAlignment(ui::TextAlignment::Center);
    // Placeholder until reloadMessageData writes the real count.
    messageNumLabel->setText("99");
    messageNumBgView->addSubview(messageNumLabel);
}

// Counts from zero each time, so repeated calls do not add up. Three received messages of which
// one is read give 2; sent messages and null entries do not count.
void VxHomeViewController::reloadMessageData()
{
    unreadMessageNum = 0;
    auto messages = VxCacheManager::shared().loadMessages();
    if (messages) {
        for (const auto& m : *messages)
            if (m && m->direction == Message_Direction::Received && !m->isReaded)
                ++unreadMessageNum;
    }
    // The refresh observer is registered before the header is built, so the label may still be
    // missing; the count is kept anyway.
    if (!messageNumLabel) return;
    messageNumLabel->setText(std::to_string(unreadMessageNum));
    messageNumBgView->setHidden(unreadMessageNum == 0);
}

void VxHomeViewController::messageAction()
{
    auto list = navigator::open(route::Messages{});
    list->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    present(list, true);
    VxAnalyseTools::eventTrace("home_click_message");
}

void VxHomeViewController::helpAction()
{
    openHelpChannel();
}

void VxHomeViewController::presentInNavigation(const std::shared_ptr<ui::ViewController>& page)
{
    auto nav = std::make_shared<ui::NavigationController>(page);
    // The style is set on the navigation controller because that is what gets presented, not the
    // page inside it.
    nav->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    present(nav, true);
}

void VxHomeViewController::functionClick(const std::optional<std::string>& title)
{
    // A missing title becomes an empty string, which matches no branch below.
    const std::string t = title.value_or("");
    fnd::log("functionClick" + t);
    if (t == "音频编辑") {
        VxAnalyseTools::eventTrace("home_click_edit_button");
        presentInNavigation(navigator::open(route::Editor{}));
    } else if (t == "最近项目") {
        VxAnalyseTools::eventTrace("home_click_show_all_project");
        presentProjectList();
    } else if (t == "媒体库") {
        VxAnalyseTools::eventTrace("home_click_show_all_media");
        // The library is a tab, not a page to present, so the change is requested by a
        // notification carrying the index.
        fnd::NotificationCenter::defaultCenter().post(
            ShellState::changeMainTabNotification, {},
            fnd::Value::Dictionary{{"selectedIndex", fnd::Value(int64_t(1))}});
    } else if (t == "人声分离") {
        // Set before the menu opens, because menuItemSelected and openToolWithFile read it when
        // the choice comes back.
        selectPageType = ImportPageType::select_for_separator;
        openSeparation();
    } else if (t == "录音棚") {
        VxAnalyseTools::eventTrace("home_click_sound_recording");
        presentInNavigation(navigator::open(route::Recording{}));
    } else if (t == "Ringtone Maker") {
        VxAnalyseTools::eventTrace("home_click_ringtone_maker");
        selectPageType = ImportPageType::select_for_ringtone;
        presentRingtoneImportMenu();
    } else if (t == "Compose Video") {
        VxAnalyseTools::eventTrace("home_click_compose_video");
        // Replaces the type left by an earlier tile; otherwise a file handed back to this screen
        // would open in that tool.
        selectPageType = ImportPageType::select_for_compose_video;
        auto menu =
            navigator::open(route::VideoMenu{VideoMenuPageType::import_video, self(), self()});
        if (!menu) return;
        menu->modalPresentationStyle = ui::PresentationStyle::FullScreen;
        present(menu, true);
    } else if (t == siblingAppTitle) {
        openPellumoApp();
    }
}

// MARK: recovery, hand-over, playback, scrolling

void VxHomeViewController::receiveShareFile()
{
    auto* shell = ShellState::active();
    if (!shell) return;
    // The stored path is passed by reference, so it may be cleared only after the call. Clearing
    // it keeps a later call from opening the same file again.
    if (shell->shareFilePath) openEditorWithFile(*shell->shareFilePath);
    shell->shareFilePath.reset();
}

// The title keeps the extension: "12_song.mp3" becomes "song.mp3", and a name without "_" is used
// whole.
VxFileModelPtr VxHomeViewController::sharedFileModel(const std::string& path)
{
    std::vector<std::string> pieces;
    // Splits the path at dots and drops empty pieces: "song..mp3" gives "song" and "mp3". The last
    // round sets `start` to size + 1, which ends the loop. "mp3" is assumed below only when no
    // piece is left, as for an empty path.
    for (size_t start = 0; start <= path.size();) {
        const size_t dot = path.find('.', start);
        const size_t end = dot == std::string::npos ? path.size() : dot;
        if (end > start) pieces.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    const std::string extension = pieces.empty() ? "mp3" : pieces.back();
    const bool video = VxTools::isVideoExtension(extension);

    const std::string fileName = std::filesystem::path(path).filename().string();
    const size_t underscore = fileName.rfind('_');
    const std::string title =
        underscore == std::string::npos ? fileName : fileName.substr(underscore + 1);
    const double length = VxMediaDuration::of(path);
    auto item = VxFileModel::make(
        title, path, VxAESUtils::audioDurationString(length), VxTools::fileSizeText(path),
        VxAESUtils::stringFromDate(fnd::Timestamp{fnd::nowSeconds()}), {}, false, false);
    // A video keeps its path in `videoFilePath` alone; openEditorWithFile looks at that field to
    // choose between the video page and the editor.
    if (video) {
        item->videoFilePath = path;
        item->filePath = std::nullopt;
    }
    item->initTimeParams(length);
    return item;
}

void VxHomeViewController::openEditorWithFile(const std::string& path)
{
    auto item = sharedFileModel(path);
    if (item->videoFilePath) {
        auto page = navigator::open(route::ComposeVideo{item});
        page->modalPresentationStyle = ui::PresentationStyle::FullScreen;
        present(page, true);
        return;
    }
    auto editor = navigator::open(route::Editor{});
    presentInNavigation(editor);
    // editorOf finds the editor within the opened page; if it returns null, the page stays open
    // without the file.
    if (auto* e = navigator::editorOf(editor)) e->openWithFile(item);
}

void VxHomeViewController::pauseSharedPlayer()
{
    auto& shared = VxAudioPlayer::shared();
    if (shared.player) shared.player->pause();
    // Invalidated before the pointer is dropped, as the timer cannot be reached from here
    // afterwards. With no player or timer the call does nothing, so it may be repeated.
    if (shared.timer) shared.timer->invalidate();
    shared.timer.reset();
}

void VxHomeViewController::stopAllPlayback()
{
    for (auto& tile : libraryViewArray) {
        // Cleared before refreshPlayState below, so that the tile redraws from the new state.
        if (tile->fileModel) tile->fileModel->played = false;
        pauseSharedPlayer();
        if (!tile->parentController.expired())
            NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt);
        tile->refreshPlayState();
    }
    // Sent once after the loop, also when there are no tiles; the now-playing info is cleared in
    // that case too.
    fnd::NotificationCenter::defaultCenter().post(libraryStopPlayNotification);
    NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt);
}

void VxHomeViewController::scrollViewDidScroll(ui::ScrollView& scroll)
{
    if (&scroll != scrollView.get() || !mediaListTitleView) return;
    // The page ends with its last section, the player card.
    const double end = scroll.contentSize().height;
    const double height = scroll.bounds().height();
    // Stops the page from being pulled past its end: with content 1200 high and a view of 700, an
    // offset of 530 is set back to 500. If that triggers another scroll event, 500 + 700 is no
    // longer above 1200 and nothing more happens. Content shorter than the view is left alone.
    if (end > height && scroll.contentOffset().y + height > end)
        scroll.setContentOffset({scroll.contentOffset().x, end - height});
}
