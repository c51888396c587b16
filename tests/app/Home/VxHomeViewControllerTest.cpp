/*
 * Drives the home screen in a simulated window and checks its layout, rows, taps, menus, delays
 * and the archives it reads and writes. The usual path is to build the Home fixture, save projects
 * or library items, call open(), act on the screen, let the harness settle or step its clock, and
 * then look at what is presented. Archives have to be saved before open(), or be followed by a
 * reload notification, for the rows to show them. Device flag, settings, launcher and audio player
 * are shared by the whole process, so the fixture sets or clears them around each use.
 */
#include "Home/VxHomeViewController.h"

#include "Common/SystemUtils.h"
#include "EditAudio/VxAudioEditController.h"
#include "Engine/VxAudioPlayer.h"
#include "Export/VxSetRingtoneController.h"
#include "Home/TitleMoreView.h"
#include "Home/VxEditToolIconView.h"
#include "Home/VxMediaListController.h"
#include "Home/VxProjectListController.h"
#include "ImportFiles/ImportFromWebController.h"
#include "ImportFiles/ImportMenuController.h"
#include "Main/MyTabBarController.h"
#include "Recording/VxRecordingController.h"
#include "Recording/VxSimpleRecordView.h"
#include "Separator/VxSepTutorialController.h"
#include "Separator/VxSeparatorController.h"
#include "Separator/VxSeparatorMixController.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"
#include "Video/VxComposeVideoController.h"
#include "Video/VxVideoPageMenuController.h"

#include "Common/Widgets/ShowAllView.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxMenuController.h"
#include "audio/device/AudioPlayer.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "services/Analytics.h"
#include "services/ServiceLog.h"
#include "support/FakeOpener.h"
#include "support/TempHome.h"
#include "support/audio/SoundFiles.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Button.h"
#include "ui/Clipboard.h"
#include "ui/Label.h"
#include "ui/app/Application.h"
#include "ui/controllers/NavigationController.h"
#include "ui/dialogs/StatusHud.h"

#include <gtest/gtest.h>

#include <filesystem>

using ui::test::ControllerHarness;

namespace {

std::string documents(const std::string& name)
{
    return VxFilePathManager::documentsDir() + "/" + name;
}

// A fresh home on a phone or a tablet, with saved projects and library items, and the home
// screen as the window's root.
struct Home
{
    // Declared first, so the temporary home exists before the harness and the screen are built and
    // goes away after both of them, since members are destroyed in reverse order.
    TempHome home;
    ControllerHarness ui;
    std::shared_ptr<VxHomeViewController> screen;
    bool wasPad = false;
    // One entry per external program the application asked to start, each with its full argument
    // list.
    std::vector<std::vector<std::string>> launches;

    explicit Home(bool pad = false)
        : ui(pad ? ui::DeviceProfile::tablet() : ui::DeviceProfile::notchedPhone())
    {
        // The tablet flag belongs to the process, not to this fixture. It has to agree with the
        // device profile given to the harness, and the old value is kept so that the destructor
        // can put it back.
        auto& info = *SystemUtils::shared().deviceInfo;
        wasPad = info.isIPad;
        info.isIPad = pad;
        // This setting decides whether the separation tile opens the tutorial or the menu, so each
        // fixture starts from the tutorial side and a test switches it on when needed.
        SystemUtils::shared().systemSetting->haveSepSuccess = false;
        std::filesystem::create_directories(VxFilePathManager::documentsDir());
        // An empty library, so the first-launch samples do not arrive while a test runs.
        VxCacheManager::shared().saveFileModelArray({}, VxCacheManager::libraryArchivePath());
        // Records the request and reports success, so no real program starts. The function holds a
        // pointer to this fixture, which is why the destructor must clear it before the fixture is
        // gone.
        ui::Application::shared().setLauncher([this](const std::vector<std::string>& argv) {
            launches.push_back(argv);
            return true;
        });
    }
    ~Home()
    {
        ui::Application::shared().setLauncher({});
        SystemUtils::shared().deviceInfo->isIPad = wasPad;
        // The player is shared and would otherwise go on past the end of the test into the next
        // one.
        VxHomeViewController::pauseSharedPlayer();
    }

    // Stores P0, P1 and so on with rising index values, in the order in which the row tests expect
    // the tiles. A failed ASSERT here leaves only this helper, so the calling test still runs on.
    void saveProjects(int count, ProjectType type = ProjectType::draft)
    {
        VxProjectModelList projects;
        for (int i = 0; i < count; ++i) {
            auto p = VxProjectModel::make(type, "P" + std::to_string(i));
            p->index = 1'700'000'000 + i;
            projects.push_back(p);
        }
        ASSERT_TRUE(VxCacheManager::shared().saveProjectArray(
            projects, VxCacheManager::localProjectArchivePath()));
    }
    void saveLibrary(int count)
    {
        VxFileModelList items;
        for (int i = 0; i < count; ++i) {
            const std::string path = documents("s" + std::to_string(i) + ".wav");
            // Each item gets a real sound file of 8820 samples at 0.1, because tests tap these
            // tiles and expect them to play.
            audiotest::writeSoundFile(path, std::vector<float>(4410 * 2, 0.1f));
            auto item = VxFileModel::make("Item " + std::to_string(i), path, "00:00", "1 KB", "",
                                          {}, false, false);
            item->index = 1'700'000'000 + i;
            items.push_back(item);
        }
        ASSERT_TRUE(VxCacheManager::shared().saveFileModelArray(
            items, VxCacheManager::libraryArchivePath()));
    }
    // Loading happens here, so everything the screen reads at load has to be stored by now. Until
    // this call screen is null, and tile() must not be used.
    void open()
    {
        screen = std::make_shared<VxHomeViewController>();
        ui.setRoot(screen);
        ui.settle();
    }
    // Reads the archive back from disk instead of asking the screen, so a change made only in
    // memory would be noticed. An unreadable archive gives an empty list, and an item without a
    // title shows as a question mark.
    std::vector<std::string> storedTitles()
    {
        std::vector<std::string> out;
        auto items = VxCacheManager::shared().loadFileModels(VxCacheManager::libraryArchivePath());
        for (auto& item : items.value_or(VxFileModelList{}))
            out.push_back(item->title.value_or("?"));
        return out;
    }
    // The first screen presented over the home screen (the root of its navigation screen),
    // or the home screen.
    ui::ViewController* shown()
    {
        auto stack = ui.presentationStack();
        // The stack begins with the root, so index 1 is the first presented screen and anything
        // presented over that one is ignored. With the home screen and a navigation screen holding
        // an import menu, the result is the menu.
        auto* top = stack.size() > 1 ? stack[1] : stack.front();
        if (auto* nav = dynamic_cast<ui::NavigationController*>(top))
            return ControllerHarness::navigationStack(*nav).front();
        return top;
    }
    // Finds a tool tile by its exact title, or gives null. The tap test uses the null to tell
    // section titles from tiles; the other callers pass titles that must exist and dereference the
    // result directly.
    VxEditToolIconView* tile(const std::string& title)
    {
        for (auto& t : screen->toolViews)
            if (t->title == title) return t.get();
        return nullptr;
    }
};

// The log gathers entries over the whole process, so a caller has to note the size before acting
// and look only at what was added after it.
std::vector<std::string> analyticsEvents()
{
    std::vector<std::string> events;
    for (const auto& e : services::ServiceLog::entries())
        if (e.package == "analytics" && e.event == "event") events.push_back(e.detail);
    return events;
}

} // namespace

TEST(HomeLayout, PhoneAndTabletPlaceTilesRowsAndContent)
{
    // Expected positions for one device. Apart from scrollTop, which places the scroll view
    // itself, the values are measured inside the scrolled content.
    struct Case
    {
        bool pad;
        double scrollTop;
        std::vector<ui::Rect> tiles;
        double projectTitleY, rowTile, projectTileY, mediaTitleY, libraryTileY, cardY,
            contentHeight;
    };
    // Five columns on a page 810 wide: two margins and four gaps of 15 make 90, which leaves 720,
    // or 144 for each tile.
    const double T = (810.0 - 90) / 5;
    // Each section builds on the one above. On the phone the last tool tile ends at 440 and the
    // project title sits 20 lower at 460; its row starts 55 below that at 515 and is 105 high, so
    // the library title is at 620 and its row at 675. That row ends at 780, the card starts at
    // 795, and the content is 1020 high. The tablet follows the same steps with tiles of 144 and
    // ends at 988.
    const Case cases[] = {
        {false,
         44,
         {{15, 110, 165, 100},
          {195, 110, 165, 100},
          {15, 225, 165, 100},
          {195, 225, 165, 100},
          {15, 340, 165, 100},
          {195, 340, 165, 100}},
         460,
         105,
         515,
         620,
         675,
         780 + 15,
         795 + 210 + 15},
        {true,
         20,
         {{15, 110, T, 100},
          {15 + 1 * (T + 15), 110, T, 100},
          {15 + 2 * (T + 15), 110, T, 100},
          {15 + 3 * (T + 15), 110, T, 100},
          {15 + 4 * (T + 15), 110, T, 100},
          {15, 230, T, 100}},
         350,
         144,
         405,
         549,
         604,
         748 + 15,
         763 + 210 + 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pad ? "tablet" : "phone");
        const double W = c.pad ? 810 : 375;
        Home h(c.pad);
        h.saveProjects(1);
        h.saveLibrary(1);
        h.open();
        auto& s = *h.screen;
        EXPECT_EQ(s.scrollView->frame().minY(), c.scrollTop);
        ASSERT_EQ(s.toolViews.size(), 6u);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(s.toolViews[i]->frame(), c.tiles[i]) << i;
        EXPECT_EQ(s.lastProjectTitleView->frame().minY(), c.projectTitleY);
        EXPECT_EQ(s.mediaListTitleView->frame().minY(), c.mediaTitleY);
        // One saved project plus the blank tile after it.
        ASSERT_EQ(s.projectViewArray.size(), 2u);
        // The second tile starts after the left margin, one tile and one gap: 15 + 105 + 15 = 135
        // on the phone and 174 on the tablet.
        EXPECT_EQ(s.projectViewArray[1]->frame(),
                  ui::Rect(30 + c.rowTile, c.projectTileY, c.rowTile, c.rowTile));
        ASSERT_EQ(s.libraryViewArray.size(), 2u);
        EXPECT_EQ(s.libraryViewArray[0]->frame(),
                  ui::Rect(15, c.libraryTileY, c.rowTile, c.rowTile));
        // The player card (210 high) follows the library row; the content ends 15 below it.
        EXPECT_EQ(s.homePlayView->frame(), ui::Rect(0, c.cardY, W, 210));
        EXPECT_EQ(s.scrollView->contentSize().height, c.contentHeight);
        // Header: help at (W - 106, 15), the message button 2 points left of it.
        EXPECT_EQ(s.helpBtn->frame(), ui::Rect(W - 106, 15, 21, 20));
        EXPECT_EQ(s.messageBtn->frame().maxX(), s.helpBtn->frame().minX() - 2);
        EXPECT_EQ(s.messageBtn->frame().midY(), s.helpBtn->frame().midY());
    }
}

TEST(HomeLayout, PageStopsAtItsEnd)
{
    Home h;
    h.open();
    auto& scroll = *h.screen->scrollView;
    const double end = scroll.contentSize().height;
    const double height = scroll.bounds().height();
    ASSERT_GT(end, height);
    // Asks for a position 200 points past the end. The scroll view must hold at the last offset
    // that still fills its height, which is the content height less the visible height.
    scroll.setContentOffset({0, end + 200 - height});
    EXPECT_EQ(scroll.contentOffset().y, end - height);
    // An offset inside the range has to be kept as it is, so the limit does not act on ordinary
    // scrolling.
    scroll.setContentOffset({0, 100});
    EXPECT_EQ(scroll.contentOffset().y, 100);
}

// Scrolled to the end by the user, the player card shows whole and its play button plays.
TEST(HomeLayout, ThePlayerCardCanBeScrolledIntoSightAndPlayed)
{
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        Home h(pad);
        h.saveLibrary(2);
        h.open();
        h.ui.runClock(1); // the card reads the library
        auto& scroll = *h.screen->scrollView;
        // Four upward drags of 400 points add up to 1600, more than the height of the content on
        // either device, so the page ends at its limit. The second after each drag gives the
        // movement time to finish.
        for (int i = 0; i < 4; ++i) {
            h.ui.drag(scroll, {0, -400});
            h.ui.runClock(1);
        }
        // Both rectangles are converted to window coordinates, because the card's own frame is
        // relative to the scrolled content and could not be compared with the visible area.
        const ui::Rect shown = scroll.convertRectTo(scroll.bounds(), nullptr);
        const ui::Rect card =
            h.screen->homePlayView->convertRectTo(h.screen->homePlayView->bounds(), nullptr);
        EXPECT_TRUE(shown.contains(card.origin)) << card.y() << " in " << shown.y();
        // Half a point of slack allows for a resting position that is not a whole number.
        EXPECT_LE(card.maxY(), shown.maxY() + 0.5);
        ui::Button& play = h.screen->homePlayView->playButton();
        h.ui.tap(play);
        EXPECT_TRUE(play.isSelected());
        // Ends the playback started by the tap before the screen and the temporary sound files go
        // away.
        h.screen->homePlayView->stopPlaying();
    }
}

// In the main screen, scrolled to its end, the page shows the player card right below the
// library row and whole above the tab bar.
TEST(HomeLayout, TheCardFollowsTheLibraryRowAndEndsAboveTheTabBar)
{
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        Home h(pad);
        h.saveLibrary(2);
        // The tab bar controller builds its own home screen, so open() is not called here and
        // h.screen stays null; the screen under test is taken from the selected tab.
        auto tabs = std::make_shared<MyTabBarController>();
        h.ui.setRoot(tabs);
        h.ui.settle();
        auto* home = dynamic_cast<VxHomeViewController*>(tabs->selectedViewController());
        ASSERT_TRUE(home);
        auto& scroll = *home->scrollView;
        scroll.setContentOffset(scroll.maximumContentOffset());
        auto shown = [](const ui::View& v) { return v.convertRectTo(v.bounds(), nullptr); };
        const ui::Rect card = shown(*home->homePlayView);
        const ui::Rect bar = shown(tabs->tabBar());
        // The gap below the library row must be exactly 15, while 15 is only the least distance to
        // the tab bar.
        EXPECT_EQ(card.minY() - shown(*home->libraryViewArray.at(0)).maxY(), 15);
        EXPECT_GE(bar.minY() - card.maxY(), 15);
        EXPECT_GE(card.minY(), shown(scroll).minY());
    }
}

TEST(HomeRows, FrontOfEachArchiveWithABlankTileWhileThereIsRoom)
{
    // Expected tile counts, blank tile included. Projects fill up to 3 places on a phone and 5 on
    // a tablet, and the blank tile takes a place only if one is free: 2 stored give 3 tiles on a
    // phone, and so do 3. The library differs: up to 3 items are all shown with a blank tile after
    // them, but from 4 items on only the first 3 appear, on both devices. So 3 items give 4 tiles
    // and 4 items give 3.
    struct Case
    {
        bool pad;
        int stored;
        size_t projectTiles, libraryTiles;
    };
    // -1: no project archive, an unreadable library archive.
    const Case cases[] = {
        {false, -1, 1, 1}, {false, 0, 1, 1}, {false, 1, 2, 2}, {false, 2, 3, 3},
        {false, 3, 3, 4},  {false, 4, 3, 3}, {false, 5, 3, 3}, {false, 10, 3, 3},
        {true, 3, 4, 4},   {true, 4, 5, 3},  {true, 5, 5, 3},  {true, 10, 5, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pad ? "tablet " : "phone ") + std::to_string(c.stored));
        Home h(c.pad);
        if (c.stored >= 0) {
            h.saveProjects(c.stored);
            h.saveLibrary(c.stored);
        } else {
            // The fixture has already saved an empty library as a file at this path. It is
            // replaced by a directory, which exists but cannot be read as an archive; the screen
            // must then behave as with an empty library.
            std::filesystem::remove(VxCacheManager::libraryArchivePath());
            std::filesystem::create_directory(VxCacheManager::libraryArchivePath());
        }
        h.open();
        auto& s = *h.screen;
        ASSERT_EQ(s.projectViewArray.size(), c.projectTiles);
        ASSERT_EQ(s.libraryViewArray.size(), c.libraryTiles);
        const int limit = c.pad ? 5 : 3;
        // The stored count of -1 falls under this as well, so a missing archive also has to give
        // the blank project.
        const bool blankProject = c.stored < limit;
        EXPECT_EQ(s.projectDataArray.back()->projectType == ProjectType::blank, blankProject);
        const bool blankItem = c.stored < 4;
        // The blank library tile is told by its missing file path, whereas the blank project has a
        // type of its own.
        EXPECT_EQ(!s.dataArray.back()->filePath, blankItem);
        // Leaves out the blank entry at the end, which has no stored name. With nothing stored the
        // size is 1 and the loop does not run.
        for (size_t i = 0; i < s.projectDataArray.size() - (blankProject ? 1 : 0); ++i)
            EXPECT_EQ(s.projectDataArray[i]->name, "P" + std::to_string(i));
        // The tag has to match the tile's position in the row, blank tile included.
        for (size_t i = 0; i < s.libraryViewArray.size(); ++i)
            EXPECT_EQ(s.libraryViewArray[i]->tag(), long(i));
    }
    // Three items on a phone: the blank tile starts at the page's right edge.
    Home h;
    h.saveLibrary(3);
    h.open();
    // Three tiles of 105 with their gaps come before it: 15 + 3 * 120 = 375, the full width of the
    // phone, so the user has to scroll the row to see it.
    EXPECT_EQ(h.screen->libraryViewArray[3]->frame().minX(), 375);
}

TEST(HomeRows, ReloadNotificationsRebuildTheRowsInALaterTurn)
{
    Home h;
    h.open();
    auto& s = *h.screen;
    // Kept for comparison: the row height does not depend on the number of tiles, so a rebuild
    // must not move the title below the project row.
    const ui::Rect mediaTitle = s.mediaListTitleView->frame();
    h.saveProjects(2);
    h.saveLibrary(5);
    fnd::NotificationCenter::defaultCenter().post(VxHomeViewController::reloadProjectNotification);
    fnd::NotificationCenter::defaultCenter().post(VxHomeViewController::reloadLibraryNotification);
    // Straight after the posts the old row is still there, with its single blank tile. The rebuild
    // happens only once the clock has run, so code that posts must not count on new tiles at once.
    EXPECT_EQ(s.projectViewArray.size(), 1u);
    h.ui.runClock(0.01);
    // Two projects and the blank tile make 3. The library also has 3 tiles, but for another
    // reason: 5 items are cut to the first 3 without a blank one.
    EXPECT_EQ(s.projectViewArray.size(), 3u);
    EXPECT_EQ(s.libraryViewArray.size(), 3u);
    EXPECT_EQ(s.mediaListTitleView->frame(), mediaTitle);
    EXPECT_EQ(s.libraryViewArray[0]->frame().minY(), 675);
}

TEST(HomeTaps, EachTileAndShowAllLinkOpensItsPage)
{
    services::Analytics::initialize("0123456789abcdef01234567");
    enum class Opens
    {
        Editor,
        Tutorial,
        SeparatorMenu,
        Recording,
        RingtoneMenu,
        VideoMenu,
        ProjectList,
        LibraryTab,
        SiblingApp,
        Nothing,
    };
    // One tap and all its expected effects. purpose is both the page type of an opened import menu
    // and the value left in selectPageType; an empty event means that nothing may be logged.
    struct Case
    {
        std::string title;
        bool sepSucceeded;
        Opens opens;
        std::optional<ImportPageType> purpose;
        std::string event;
    };
    const Case cases[] = {
        {"音频编辑", false, Opens::Editor, std::nullopt, "home_click_edit_button"},
        {"人声分离", false, Opens::Tutorial, ImportPageType::select_for_separator, ""},
        {"人声分离", true, Opens::SeparatorMenu, ImportPageType::select_for_separator, ""},
        {"录音棚", false, Opens::Recording, std::nullopt, "home_click_sound_recording"},
        {"Ringtone Maker", false, Opens::RingtoneMenu, ImportPageType::select_for_ringtone,
         "home_click_ringtone_maker"},
        {"Compose Video", false, Opens::VideoMenu, ImportPageType::select_for_compose_video,
         "home_click_compose_video"},
        {VxHomeViewController::siblingAppTitle, false, Opens::SiblingApp, std::nullopt,
         "home_to_appstore_Pellumo"},
        {"最近项目", false, Opens::ProjectList, std::nullopt, "home_click_show_all_project"},
        {"媒体库", false, Opens::LibraryTab, std::nullopt, "home_click_show_all_media"},
        {"Home", false, Opens::Nothing, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Home h;
        h.saveProjects(1);
        h.open();
        // Set after open(), so the tile has to read the setting at the time of the tap. The
        // separation tile appears twice in the table for this reason, once for each value.
        SystemUtils::shared().systemSetting->haveSepSuccess = c.sepSucceeded;
        int tabPosts = 0;
        // The home screen is the root here and no tab bar is present, so the request to switch
        // tabs can be seen only as a notification. Posts without an index, or with one other than
        // 1, are not counted.
        auto token = fnd::NotificationCenter::defaultCenter().addObserver(
            MyTabBarController::changeSelectedIndexNotification, [&](const fnd::Notification& n) {
                auto entry = n.userInfo.find("selectedIndex");
                if (entry != n.userInfo.end() && entry->second.asInteger() == 1) ++tabPosts;
            });
        const size_t eventsBefore = analyticsEvents().size();
        // Titles that match no tile belong to the section headings. There the tap goes to the link
        // on the right, except for the tool heading, where the label is tapped to show that it
        // does nothing.
        if (auto* tile = h.tile(c.title)) {
            h.ui.tap(*tile);
        } else {
            TitleMoreView* row = c.title == "最近项目" ? h.screen->lastProjectTitleView.get()
                                 : c.title == "媒体库" ? h.screen->mediaListTitleView.get()
                                                       : h.screen->editToolTitleView.get();
            if (c.title == "Home")
                h.ui.tap(*row->titleLabel);
            else
                h.ui.tap(*row->moreView);
        }
        h.ui.settle();
        // Removed before the checks, because a failing ASSERT leaves the function at once and the
        // observer would keep a reference to the dead counter.
        fnd::NotificationCenter::defaultCenter().removeObserver(token);
        auto* shown = h.shown();
        switch (c.opens) {
        case Opens::Editor:
            EXPECT_NE(dynamic_cast<VxAudioEditController*>(shown), nullptr);
            break;
        case Opens::Tutorial:
            EXPECT_NE(dynamic_cast<VxSepTutorialController*>(shown), nullptr);
            break;
        // Both tiles lead to the same kind of menu, and only the page type tells the two apart.
        case Opens::SeparatorMenu:
        case Opens::RingtoneMenu: {
            auto* menu = dynamic_cast<ImportMenuController*>(shown);
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->pageType, *c.purpose);
            break;
        }
        case Opens::Recording:
            EXPECT_NE(dynamic_cast<VxRecordingController*>(shown), nullptr);
            break;
        case Opens::VideoMenu: {
            // Presented without a navigation screen.
            auto* menu = dynamic_cast<VxVideoPageMenuController*>(h.shown());
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->pageType, VideoMenuPageType::import_video);
            // The menu has to know the home screen as its parent; the link is weak, so it is
            // locked for the comparison.
            EXPECT_EQ(menu->parentController.lock(), h.screen);
            break;
        }
        case Opens::ProjectList:
            EXPECT_NE(dynamic_cast<VxProjectListController*>(shown), nullptr);
            break;
        case Opens::LibraryTab:
            // The home screen stays in front and exactly one request for the library tab has been
            // posted.
            EXPECT_EQ(tabPosts, 1);
            EXPECT_EQ(shown, h.screen.get());
            break;
        case Opens::SiblingApp:
            // The web page went to the recording launcher of the fixture, once, and no screen was
            // presented.
            ASSERT_EQ(h.launches.size(), 1u);
            EXPECT_EQ(shown, h.screen.get());
            break;
        case Opens::Nothing:
            EXPECT_EQ(shown, h.screen.get());
            EXPECT_EQ(tabPosts, 0);
            break;
        }
        // Checked for every row of the table: taps that open no import or video menu must leave
        // the purpose unset.
        EXPECT_EQ(h.screen->selectPageType, c.purpose);
        auto events = analyticsEvents();
        // Takes only the entries added by this tap. The comparison is with the whole list, so an
        // event logged twice fails as well.
        std::vector<std::string> fresh(events.begin() + long(eventsBefore), events.end());
        if (c.event.empty())
            EXPECT_TRUE(fresh.empty());
        else
            EXPECT_EQ(fresh, std::vector<std::string>{c.event});
    }
}

// Help and the sibling app's tile open web pages; when none opens (no opener, or one that
// fails) the user is told so.
TEST(HomeTaps, APageThatCannotBeOpenedIsToldWithAHint)
{
    // The null pointer stands for a machine without an opener, and the other value is the script
    // of an opener that ends with an error code.
    for (const char* opener : {static_cast<const char*>(nullptr), "exit 4"})
        for (bool help : {true, false}) {
            SCOPED_TRACE(std::string(help ? "help" : "sibling tile") + (opener ? " failing" : ""));
            Home h;
            h.open();
            // Takes away the fixture's launcher, which reports success for everything and would
            // hide the failure tested here.
            ui::Application::shared().setLauncher({}); // real programs
            FakeOpener fake(h.home.path / "bin", opener);
            if (help)
                h.ui.tap(*h.screen->helpBtn);
            else
                h.ui.tap(*h.tile(VxHomeViewController::siblingAppTitle));
            // Gives the text only while the hint is attached to a view, so a HUD that exists but
            // is not on screen counts as no hint.
            auto hint = [] {
                auto hud = VxCommonHud::hintHud();
                return hud && hud->superview() ? hud->detailsLabel().text() : std::string();
            };
            // A real program ends in its own time, so the main run loop is turned until the hint
            // shows instead of stepping the harness clock by a fixed amount.
            EXPECT_TRUE(fnd::RunLoop::main().runUntil(
                [&] { return hint() == VxBaseViewController::cannotOpenPageHint; }, 60))
                << hint();
        }
}

TEST(HomeTaps, TutorialsFileChoiceOpensTheSeparationMenuLater)
{
    Home h;
    h.open();
    // The fixture has cleared the success setting, so this tile leads to the tutorial and not
    // directly to the menu.
    h.ui.tap(*h.tile("人声分离"));
    h.ui.settle();
    auto* tutorial = dynamic_cast<VxSepTutorialController*>(h.shown());
    ASSERT_NE(tutorial, nullptr);
    h.ui.tap(*tutorial->nextButton);
    // The menu must not come at once: it is still absent 0.1 s after the tap and has to be there
    // about a second later.
    h.ui.runClock(0.1);
    EXPECT_EQ(dynamic_cast<ImportMenuController*>(h.shown()), nullptr);
    h.ui.runClock(1);
    h.ui.settle();
    auto* menu = dynamic_cast<ImportMenuController*>(h.shown());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->pageType, ImportPageType::select_for_separator);
}

TEST(HomeTaps, ProjectTilesOpenTheEditorOrTheStemsMixer)
{
    Home h;
    const std::string stem = documents("stem.wav");
    audiotest::writeSoundFile(stem, std::vector<float>(4410 * 2, 0.1f));
    // This clip names a file that is never written, and it stands in the first lane. The mixer
    // must not pick it as its main file, although it comes before the real stem.
    auto gone = VxFileModel::make("song", documents("gone.wav"), "", "", "", {}, false, false);
    auto stemClip = VxFileModel::make("stem", stem, "", "", "", {}, false, false);
    auto separated = VxProjectModel::make(ProjectType::separator, "sep");
    separated->trackDataArray = {{gone}, {stemClip, stemClip->deepCopy()}};
    ASSERT_TRUE(VxCacheManager::shared().saveProjectArray(
        {separated}, VxCacheManager::localProjectArchivePath()));
    h.open();
    ASSERT_EQ(h.screen->projectViewArray.size(), 2u);

    h.ui.tap(*h.screen->projectViewArray[0]);
    h.ui.settle();
    auto* mixer = dynamic_cast<VxSeparatorMixController*>(h.shown());
    ASSERT_NE(mixer, nullptr);
    // The mixer was opened with the clip whose file exists, not with the first clip of the
    // project.
    EXPECT_EQ(mixer->fileModel->title, "stem");
    EXPECT_EQ(mixer->trackNum, 2);
    EXPECT_EQ(mixer->dataArray.size(), 2u);
    // Back to the home screen, since shown() looks at the first presented screen and would
    // otherwise find the mixer again.
    h.ui.top()->dismiss(false);
    h.ui.settle();

    // The second tile is the blank one after the single saved project, and it opens the editor.
    h.ui.tap(*h.screen->projectViewArray[1]);
    h.ui.settle();
    EXPECT_NE(dynamic_cast<VxAudioEditController*>(h.shown()), nullptr);
}

TEST(HomeBadge, CountsReceivedUnreadMessages)
{
    Home h;
    h.open();
    EXPECT_TRUE(h.screen->messageNumBgView->isHidden());
    VxMessageModelList messages;
    for (int i = 0; i < 6; ++i) {
        auto m = std::make_shared<VxMessageModel>();
        // Of the six messages, 0 to 2 are received and unread, 3 and 4 are unread but sent, and 5
        // is received but already read. Only the first three count, so the badge shows 3.
        m->isReaded = i == 5;
        m->direction = i < 3 || i == 5 ? Message_Direction::Received : Message_Direction::Send;
        messages.push_back(m);
    }
    ASSERT_TRUE(
        VxCacheManager::shared().saveMessageArray(messages, VxCacheManager::messageArchivePath()));
    fnd::NotificationCenter::defaultCenter().post(VxHomeViewController::refreshMessageNotification);
    // No clock step comes between the post and this check: unlike the row reloads, the badge is
    // refreshed while the notification is delivered.
    EXPECT_EQ(h.screen->unreadMessageNum, 3);
    EXPECT_EQ(h.screen->messageNumLabel->text(), "3");
    EXPECT_FALSE(h.screen->messageNumBgView->isHidden());
}

TEST(HomeSharedFile, TitleAndPageFollowTheFileName)
{
    struct Case
    {
        std::string name;
        std::string title;
        bool video;
    };
    // The title is what follows the last underscore, or the whole name if there is none:
    // a_b_take.MP4 becomes take.MP4. The extension decides about video, in upper or lower case,
    // and a name without one counts as audio.
    const Case cases[] = {
        {"Song_1700000000000.mp3", "1700000000000.mp3", false},
        {"clip.mov", "clip.mov", true},
        {"a_b_take.MP4", "take.MP4", true},
        {"voice", "voice", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Home h;
        h.open();
        const std::string path = documents(c.name);
        // The content is sound even under the video names, so the choice can depend only on the
        // name.
        audiotest::writeSoundFile(path, std::vector<float>(4410 * 2, 0.1f));
        auto item = VxHomeViewController::sharedFileModel(path);
        EXPECT_EQ(item->title, c.title);
        // Exactly one of the two paths is set, the video path for video names and the file path
        // for the others.
        EXPECT_EQ(item->videoFilePath.has_value(), c.video);
        EXPECT_EQ(item->filePath.has_value(), !c.video);
        // Takes the same file through the whole entry point: a video goes to the compose page with
        // its path, and the rest go to the audio editor.
        h.screen->openEditorWithFile(path);
        h.ui.settle();
        if (c.video) {
            auto* page = dynamic_cast<VxComposeVideoController*>(h.shown());
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->fileModel->videoFilePath, path);
        } else {
            EXPECT_NE(dynamic_cast<VxAudioEditController*>(h.shown()), nullptr);
        }
    }
}

TEST(HomeSourcePicking, SourceCodesFollowTheMenusPurpose)
{
    using P = ImportPageType;
    enum class Opens
    {
        MediaListSeparator,
        MediaListRingtone,
        Picker,
        CloudDrive,
        Recorder,
        ClipboardError,
        Nothing,
    };
    struct Case
    {
        int64_t code;
        std::optional<P> purpose;
        Opens opens;
    };
    // Code 30 depends on the purpose: it opens the media list for separation or ringtones and does
    // nothing for a library import or without a purpose. The other codes are tried with a single
    // purpose each, so the table says nothing about how they act with another.
    const Case cases[] = {
        {30, P::select_for_separator, Opens::MediaListSeparator},
        {30, P::select_for_ringtone, Opens::MediaListRingtone},
        {30, P::import_to_library_at_home, Opens::Nothing},
        {30, std::nullopt, Opens::Nothing},
        {32, P::select_for_separator, Opens::Picker},
        {33, P::select_for_ringtone, Opens::Picker},
        {34, P::select_for_separator, Opens::Picker},
        {44, P::import_to_library_at_home, Opens::CloudDrive},
        {45, P::select_for_ringtone, Opens::ClipboardError},
        {46, P::select_for_ringtone, Opens::Recorder},
        {47, P::select_for_separator, Opens::Nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code));
        Home h;
        h.open();
        // As in a fresh run: no screen has installed the recorder in the menu host yet.
        VxMenuController::setSimpleRecordMaker({});
        // Emptied for every case, so that code 45 finds nothing to import and has to report an
        // error whatever an earlier test has copied.
        ui::Clipboard::setText("");
        h.screen->selectPageType = c.purpose;
        // Calls the handler directly, without an open menu, so the purpose has to be put into
        // selectPageType by hand first.
        h.screen->menuItemSelected(c.code, "");
        h.ui.settle();
        auto* shown = h.shown();
        switch (c.opens) {
        case Opens::MediaListSeparator:
        case Opens::MediaListRingtone: {
            auto* list = dynamic_cast<VxMediaListController*>(shown);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->pageType, c.opens == Opens::MediaListSeparator
                                          ? MediaPageType::Separator
                                          : MediaPageType::Ringtone);
            break;
        }
        case Opens::Picker:
            // Checks only that something was presented, not which picker it is.
            EXPECT_NE(shown, h.screen.get());
            break;
        case Opens::CloudDrive:
            EXPECT_NE(dynamic_cast<ImportFromWebController*>(h.shown()), nullptr);
            break;
        case Opens::Recorder: {
            auto* menu = dynamic_cast<VxMenuController*>(h.shown());
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->type, MenuControlType::Select_Simple_Record);
            // The recording comes back through this notification, the same one that the test of
            // chosen files posts as its third way.
            EXPECT_EQ(menu->notificationName, VxHomeViewController::selectAudioFileNotification);
            EXPECT_NE(dynamic_cast<VxSimpleRecordView*>(menu->simpleRecordView.get()), nullptr);
            break;
        }
        case Opens::ClipboardError:
            EXPECT_EQ(shown, h.screen.get());
            // The failure is told by a HUD over the home screen, and no page is opened.
            ASSERT_NE(ui::StatusHud::current(), nullptr);
            break;
        case Opens::Nothing:
            EXPECT_EQ(shown, h.screen.get());
            break;
        }
        // Clears the HUD and the recorder maker, which are shared by the process, so that the next
        // case does not find what this one left.
        ui::StatusHud::dismiss();
        VxMenuController::setSimpleRecordMaker({});
    }
}

TEST(HomeSourcePicking, ChosenFileGoesWherePurposeSays)
{
    using P = ImportPageType;
    enum class Opens
    {
        Separator,
        Ringtone,
        Nothing
    };
    // Without a purpose a chosen file goes to separation. Purposes that are not handled here must
    // open nothing, even after the delay.
    const std::pair<std::optional<P>, Opens> cases[] = {
        {std::nullopt, Opens::Separator},
        {P::select_for_separator, Opens::Separator},
        {P::select_for_ringtone, Opens::Ringtone},
        {P::select_for_compose_video, Opens::Nothing},
        {P::import_to_library_at_home, Opens::Nothing},
    };
    for (const auto& [purpose, opens] : cases) {
        // The same file arrives in three ways: as a single choice, as the first of several, and by
        // notification. All three must lead to the same page.
        for (int way = 0; way < 3; ++way) {
            // The trace prints 9 for a case without a purpose.
            SCOPED_TRACE(std::to_string(int(purpose.value_or(P(9)))) + " way " +
                         std::to_string(way));
            Home h;
            h.open();
            h.screen->selectPageType = purpose;
            // Only the model is handed over; no file is written at this path, so the pages have to
            // open without one.
            auto file =
                VxFileModel::make("picked", documents("p.wav"), "", "", "", {}, false, false);
            // The page is held back by 0.3 s for the two direct calls and by 0.2 s for the
            // notification.
            double delay = 0.3;
            if (way == 0) {
                h.screen->fileSelected(file);
            } else if (way == 1) {
                h.screen->multiFileSelected({file, VxFileModel::make()});
            } else {
                delay = 0.2;
                fnd::NotificationCenter::defaultCenter().post(
                    VxHomeViewController::selectAudioFileNotification, file);
            }
            // Looks 0.05 s before the delay ends and again 0.05 s after it. For a direct call that
            // is at 0.25 s, when the home screen must still be on top, and at 0.35 s.
            h.ui.runClock(delay - 0.05);
            EXPECT_EQ(h.ui.top(), h.screen.get());
            h.ui.runClock(0.1);
            h.ui.settle();
            auto* shown = h.shown();
            if (opens == Opens::Separator) {
                auto* page = dynamic_cast<VxSeparatorController*>(shown);
                ASSERT_NE(page, nullptr);
                // The page must hold the chosen file model itself. With several files this also
                // shows that the first one was taken and the empty second one ignored.
                EXPECT_EQ(page->fileModel, file);
            } else if (opens == Opens::Ringtone) {
                auto* page = dynamic_cast<VxSetRingtoneController*>(shown);
                ASSERT_NE(page, nullptr);
                EXPECT_EQ(page->fileModel, file);
            } else {
                EXPECT_EQ(shown, h.screen.get());
            }
        }
    }
    Home h;
    h.open();
    // An empty choice has no first file, so nothing may open.
    h.screen->multiFileSelected({});
    h.ui.runClock(1);
    EXPECT_EQ(h.ui.top(), h.screen.get());
}

TEST(HomeLibraryRow, DeleteRewritesTheArchiveAndTellsTheLibrary)
{
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        Home h(pad);
        h.saveLibrary(5);
        h.open();
        int reloads = 0;
        auto token = fnd::NotificationCenter::defaultCenter().addObserver(
            VxHomeViewController::reloadLibraryNotification,
            [&](const fnd::Notification&) { ++reloads; });
        // The button on the second tile has to store its position, which the later menu choice
        // relies on to find the item.
        h.ui.tap(*h.screen->libraryViewArray[1]->moreBtn);
        h.ui.settle();
        EXPECT_EQ(h.screen->currentCellIndex, 1);
        auto* menu = dynamic_cast<VxMenuController*>(h.shown());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->type, MenuControlType::Home_Library_Item_More_Menu);
        // The entry is chosen on the menu itself and has to reach the home screen from there.
        // Nothing is deleted before the alert is confirmed.
        menu->menuItemSelected(2, "删除");
        h.ui.settle();
        ASSERT_NE(h.ui.alert(), nullptr);
        EXPECT_EQ(h.ui.alert()->alertTitle(), "确定删除");
        ASSERT_TRUE(h.ui.tapAlertButton("确定"));
        h.ui.settle();
        // The row is rebuilt in a later turn, so the clock must run before the tiles are counted.
        h.ui.runClock(0.1);
        fnd::NotificationCenter::defaultCenter().removeObserver(token);
        EXPECT_EQ(h.storedTitles(),
                  (std::vector<std::string>{"Item 0", "Item 2", "Item 3", "Item 4"}));
        // One delete posts one reload, so the library is not told twice.
        EXPECT_EQ(reloads, 1);
        // Four items are left. The tablet shows all of them and the phone the first three, and in
        // neither case does a blank tile follow.
        ASSERT_EQ(h.screen->libraryViewArray.size(), pad ? 4u : 3u);
        EXPECT_TRUE(h.screen->dataArray.back()->filePath);
        EXPECT_EQ(h.screen->libraryViewArray[1]->fileModel->title, "Item 2");
        // The media file stays.
        EXPECT_TRUE(std::filesystem::exists(documents("s1.wav")));
    }
}

TEST(HomeLibraryRow, ShareAndDeleteNeedTheIndexOfAShownItem)
{
    Home h;
    h.saveLibrary(2);
    h.open();
    // No index at all, one past the three tiles, and a negative one. Delete, share and the direct
    // call must each stop before they show an alert or a share screen.
    for (std::optional<int64_t> index :
         {std::optional<int64_t>{}, std::optional<int64_t>{7}, std::optional<int64_t>{-1}}) {
        h.screen->currentCellIndex = index;
        h.screen->menuItemSelected(2, "");
        h.screen->menuItemSelected(48, "");
        h.screen->deleteLibraryItem();
        h.ui.settle();
        EXPECT_EQ(h.ui.top(), h.screen.get());
    }
    // A menu opened before the rows were rebuilt names nothing afterwards.
    h.screen->libraryMoreClick(0);
    h.ui.settle();
    h.ui.top()->dismiss(false);
    h.ui.settle();
    fnd::NotificationCenter::defaultCenter().post(VxHomeViewController::reloadLibraryNotification);
    h.ui.runClock(0.01);
    h.screen->deleteLibraryItem();
    // Covers the calls with bad indexes too, since deleteLibraryItem() asks for no confirmation
    // and would have changed the archive at once.
    EXPECT_EQ(h.storedTitles(), (std::vector<std::string>{"Item 0", "Item 1"}));
    // Share of an item whose file is gone does nothing.
    std::filesystem::remove(documents("s0.wav"));
    h.screen->currentCellIndex = 0;
    h.screen->menuItemSelected(48, "");
    h.ui.settle();
    EXPECT_EQ(h.ui.top(), h.screen.get());
}

TEST(HomeLibraryRow, TilesPlayOneAtATimeAndTheBlankTileOpensTheImportMenu)
{
    Home h;
    h.saveLibrary(2);
    h.open();
    auto& tiles = h.screen->libraryViewArray;
    int stops = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        VxHomeViewController::libraryStopPlayNotification,
        [&](const fnd::Notification&) { ++stops; });
    h.ui.tap(*tiles[0]);
    EXPECT_TRUE(tiles[0]->fileModel->played);
    // Starting the second tile has to clear the played mark of the first, because both use one
    // shared player.
    h.ui.tap(*tiles[1]);
    EXPECT_FALSE(tiles[0]->fileModel->played);
    EXPECT_TRUE(tiles[1]->fileModel->played);
    // Each of the two starting taps has posted one stop, the first of them although nothing was
    // playing yet.
    EXPECT_EQ(stops, 2);
    h.ui.tap(*tiles[1]);
    EXPECT_FALSE(tiles[1]->fileModel->played);
    // Deleting the playing item stops the shared player.
    h.ui.tap(*tiles[0]);
    ASSERT_TRUE(VxAudioPlayer::shared().player);
    h.screen->currentCellIndex = 0;
    // Called directly, so the item goes without an alert while it is still playing.
    h.screen->deleteLibraryItem();
    // Either no player is left or it is not playing; both are accepted, but the progress timer has
    // to be gone.
    EXPECT_FALSE(VxAudioPlayer::shared().player && VxAudioPlayer::shared().player->isPlaying());
    EXPECT_FALSE(VxAudioPlayer::shared().timer);
    fnd::NotificationCenter::defaultCenter().removeObserver(token);
    // No blank tile comes back after a delete.
    EXPECT_TRUE(h.screen->dataArray.back()->filePath);

    // A second fixture with its own empty library, made while the first one is still alive. Its
    // only library tile is the blank one, so the last tile is the one that opens the import menu.
    Home blank;
    blank.open();
    blank.ui.tap(*blank.screen->libraryViewArray.back());
    blank.ui.settle();
    auto* menu = dynamic_cast<ImportMenuController*>(blank.shown());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->pageType, ImportPageType::import_to_library_at_home);
    EXPECT_EQ(blank.screen->selectPageType, ImportPageType::import_to_library_at_home);
}

TEST(HomeLoad, DarkStyleLaunchCounterAndMainTabFlag)
{
    Home h;
    // Stored before the load, which has to add one to the counter: 4 becomes 5.
    fnd::UserDefaults::standard().setInteger("openAppTimes", 4);
    h.open();
    EXPECT_TRUE(fnd::UserDefaults::standard().boolValue("VxBlacked"));
    EXPECT_EQ(fnd::UserDefaults::standard().integer("openAppTimes"), 5);
    EXPECT_TRUE(VxDarkUtils::shared().isDark());
}

TEST(HomeLook, RendersHomeAndItsEnd)
{
    Home h;
    h.saveProjects(2);
    h.saveLibrary(2);
    h.open();
    // A fixed directory name, so a later run writes its pictures to the same places.
    const auto dir = std::filesystem::temp_directory_path() / "tembrix-home-screens";
    std::filesystem::create_directories(dir);
    // Only the saving is checked. The pictures are meant to be looked at and are not compared with
    // a reference.
    ASSERT_TRUE(h.ui.savePng(dir / "home.png"));
    auto& scroll = *h.screen->scrollView;
    scroll.setContentOffset({0, scroll.maximumContentOffset().y});
    h.ui.settle();
    ASSERT_TRUE(h.ui.savePng(dir / "home-end.png"));
}
