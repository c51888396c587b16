/*
 * Drives the application delegate, the tab screen and the base screen through a headless window
 * and checks the state they leave behind. Launch cases seed the user defaults first, because the
 * stored open count decides whether the guide or the tabs become the root. Handoff cases then send
 * URLs to the delegate and follow the stored path through a notification to the edit screen. Base
 * screen cases install hooks as lambdas and watch which ones run. The audio session, the
 * application object and the notification center are shared by the process, so cases set the state
 * they rely on and clear injected failures.
 */
#include "EditAudio/VxAudioEditController.h"
#include "Home/VxHomeViewController.h"
#include "Main/AppDelegate.h"
#include "Main/MyTabBarController.h"
#include "ScreenBase/NowPlayingInfoCenter.h"
#include "ScreenBase/VxBaseViewController.h"
#include "Settings/VxAppGuideController.h"

#include "Common/SystemUtils.h"
#include "audio/device/AudioSession.h"
#include "foundation/Bundle.h"
#include "foundation/FileManager.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/UserDefaults.h"
#include "services/Analytics.h"
#include "support/TempHome.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Button.h"
#include "ui/app/Application.h"
#include "ui/controllers/NavigationController.h"

#include <gtest/gtest.h>

#include <fstream>

#include <regex>

using ui::test::ControllerHarness;

namespace {

// A fresh home, a headless phone window and a delegate that owns it.
struct Shell
{
    // Declared first, so the temporary home exists before the harness and the delegate are built
    // and is torn down after them.
    TempHome home;
    ControllerHarness ui;
    AppDelegate app;
    Shell()
    {
        // The aliasing constructor with an empty owner gives a shared pointer that counts no
        // references and deletes nothing. The harness keeps ownership of the window, and since app
        // is declared after ui, the delegate is destroyed before the window it points to.
        app.window = std::shared_ptr<ui::Window>(std::shared_ptr<ui::Window>(), &ui.window());
    }
    // Defaults that steer the start must be written between construction and this call. Settling
    // afterwards lets queued work finish, so callers can look at the final root screen.
    void launch()
    {
        app.didFinishLaunching();
        ui.settle();
    }
    // Returns a raw pointer taken from the window's current root. Ask again after anything that
    // may replace the root, since an earlier result can dangle.
    ui::ViewController* root() { return ui::rootViewController(ui.window()).get(); }
    // Null while another kind of screen, such as the guide, is the root, so the cast doubles as a
    // check of which screen was chosen.
    MyTabBarController* tabs() { return dynamic_cast<MyTabBarController*>(root()); }
};

// Counts only posts delivered while the action runs; one delivered in a later turn is missed, so a
// count of 1 also shows that the post was made synchronously.
int countPosts(const char* name, const std::function<void()>& action)
{
    int posts = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        name, [&](const fnd::Notification&) { ++posts; });
    action();
    // The observer writes to a local counter by reference, so it must be gone before this function
    // returns.
    fnd::NotificationCenter::defaultCenter().removeObserver(token);
    return posts;
}

// The folder has a fixed name outside the test's own home, and creating it again is no error, so
// repeated runs use the same place for their screenshots.
std::filesystem::path outputDir()
{
    auto dir = std::filesystem::temp_directory_path() / "tembrix-shell-screens";
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace

TEST(Launch, FreshHomeShowsTheGuideAndStoresTheInstallTime)
{
    Shell s;
    s.launch();
    EXPECT_NE(dynamic_cast<VxAppGuideController*>(s.root()), nullptr);
    EXPECT_FALSE(s.app.haveShowMainTab);
    auto installed = fnd::UserDefaults::standard().object("appInstallTime");
    ASSERT_TRUE(installed);
    // 1.7e9 seconds after 1970 falls in November 2023, so a present-day clock passes, while a
    // value that is not a number becomes 0 and fails.
    EXPECT_GT(installed->asNumber().value_or(0), 1.7e9);
    EXPECT_TRUE(fnd::FileManager::exists(fnd::Paths::documents() / "HqWebServer" / "index.html"));
    EXPECT_TRUE(audio::AudioSession::shared().isActive());
    EXPECT_EQ(audio::AudioSession::shared().category(), audio::SessionCategory::Playback);
    EXPECT_TRUE(ui::Application::shared().isReceivingRemoteControlEvents());
    EXPECT_TRUE(services::Analytics::isInitialized());
    auto key = fnd::Bundle::main().infoString(AppDelegate::analyticsAppKeyEntry);
    ASSERT_TRUE(key);
    // regex_match must cover the whole string, so a key with 23 or 25 digits, capitals or
    // surrounding spaces fails.
    EXPECT_TRUE(std::regex_match(*key, std::regex("[0-9a-f]{24}")));
    ASSERT_TRUE(s.ui.savePng(outputDir() / "guide.png"));

    // Continue hands the window to the main tab screen; its home raises the counter.
    auto* guide = dynamic_cast<VxAppGuideController*>(s.root());
    // An offset of two view widths is the start of the third page: in a view 390 points wide that
    // is 780.
    guide->bgScrollView().setContentOffset({2 * guide->view().bounds().width(), 0});
    s.ui.tap(*guide->continueButton);
    s.ui.settle();
    // The root has been replaced by now, so the tabs are looked up afresh and the guide pointer is
    // not used again.
    ASSERT_NE(s.tabs(), nullptr);
    EXPECT_TRUE(s.app.haveShowMainTab);
    // The home began without a stored count, so 1 means that showing the home screen counted this
    // start exactly once.
    EXPECT_EQ(SystemUtils::openAppTimes(), 1);
}

TEST(Launch, LaterLaunchShowsTheTabsAndKeepsTheInstallTime)
{
    Shell s;
    // A stored count of 3 marks this as a later start, which makes the launch skip the guide. Both
    // values have to be in place before launch() reads them.
    fnd::UserDefaults::standard().setInteger("openAppTimes", 3);
    fnd::UserDefaults::standard().setDouble("appInstallTime", 1600000000.0);
    s.launch();
    auto* tabs = s.tabs();
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(s.app.haveShowMainTab);
    // The seeded time lies in 2020, so a launch that stored the current time again could not pass
    // by coincidence.
    EXPECT_EQ(fnd::UserDefaults::standard().doubleValue("appInstallTime"), 1600000000.0);

    // Stops the test here on a wrong count, because the loop below indexes three controllers.
    ASSERT_EQ(tabs->viewControllers().size(), 3u);
    EXPECT_NE(dynamic_cast<VxHomeViewController*>(tabs->viewControllers()[0].get()), nullptr);
    const char* titles[] = {"Home", "媒体库", "更多"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tabs->viewControllers()[i]->tabBarItem().title(), titles[i]);
        EXPECT_TRUE(tabs->viewControllers()[i]->tabBarItem().image()) << i;
        EXPECT_TRUE(tabs->viewControllers()[i]->tabBarItem().selectedImage()) << i;
    }
    EXPECT_EQ(tabs->tabBar().appearance().selectedTitleColor, ui::Color::white());
    EXPECT_EQ(tabs->tabBar().appearance().selectedIconColor, ui::Color::white());
    // The unselected icon colour is left unset, unlike the two selected colours, which are
    // explicitly white.
    EXPECT_FALSE(tabs->tabBar().appearance().normalIconColor);
    ASSERT_TRUE(s.ui.savePng(outputDir() / "main-tabs.png"));

    // Once shown, the guide flow's end changes nothing.
    VxBaseViewController::showMainTabIfNeeded();
    s.ui.settle();
    // Compares identity, not just type: a second tab screen built by the call above would have a
    // different address, and the user's place in the first would be lost.
    EXPECT_EQ(s.tabs(), tabs);
}

TEST(Launch, TheWebRootIsAFolderOfOursNeverALinkedOne)
{
    namespace fs = std::filesystem;
    Shell s;
    const fs::path elsewhere = s.home.path / "elsewhere";
    fs::create_directories(elsewhere / "css");
    // This file is the witness behind the link. Unpacking through the link would overwrite its
    // text and add css/index.css next to it.
    std::ofstream(elsewhere / "index.html") << "mine";
    const fs::path root = fnd::Paths::documents() / "HqWebServer";
    // Creating a symlink does not create its parent folders, so the documents folder has to exist
    // first.
    fs::create_directories(fnd::Paths::documents());
    fs::create_directory_symlink(elsewhere, root);
    s.app.unpackWebServerArchive();
    // symlink_status looks at the entry itself. Plain status would follow a link to a folder and
    // report a directory even if the link were still there.
    EXPECT_EQ(fs::symlink_status(root).type(), fs::file_type::directory);
    EXPECT_TRUE(fs::is_regular_file(root / "index.html"));
    EXPECT_TRUE(fs::is_regular_file(root / "css" / "index.css"));
    std::ifstream kept(elsewhere / "index.html");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine");
    EXPECT_FALSE(fs::exists(elsewhere / "css" / "index.css"));
    // A link inside the web root is replaced too.
    fs::remove_all(root / "css");
    fs::create_directory_symlink(elsewhere / "css", root / "css");
    s.app.unpackWebServerArchive();
    EXPECT_EQ(fs::symlink_status(root / "css").type(), fs::file_type::directory);
    EXPECT_FALSE(fs::exists(elsewhere / "css" / "index.css"));
    // Replacing a link must remove the link alone and leave the folder it pointed to.
    EXPECT_TRUE(fs::exists(elsewhere));
}

TEST(Launch, FailedAudioSessionSkipsTheCategoryAndGoesOn)
{
    Shell s;
    auto& session = audio::AudioSession::shared();
    // The session is shared, so it is first brought to a known state: inactive, with a category
    // other than the Playback that a normal launch sets. Both calls must come before the failure
    // is armed.
    ASSERT_TRUE(session.setActive(false));
    ASSERT_TRUE(session.setCategory(audio::SessionCategory::Ambient));
    session.failActivation("busy");
    // Switched off beforehand so that the later check proves setupAudioSession() turned it on
    // despite the failed activation.
    ui::Application::shared().endReceivingRemoteControlEvents();
    s.app.setupAudioSession();
    // Still Ambient means the category step was skipped after activation failed; a successful
    // setup would have left Playback.
    EXPECT_EQ(session.category(), audio::SessionCategory::Ambient);
    EXPECT_TRUE(ui::Application::shared().isReceivingRemoteControlEvents());
    // Clears the injected failure, which would otherwise stay in the shared session and break
    // later launches in this process.
    session.failActivation(std::nullopt);
}

// Follows a shared file from URL to edit screen. Before the tabs are shown the delegate only
// remembers the path; afterwards it also posts, and the home screen picks the path up after a
// short delay.
TEST(Handoff, AnnouncedOnlyOnceTheMainTabScreenWasShown)
{
    Shell s;
    auto container = fnd::Paths::sharedContainer();
    // Places a small file in the shared container, where the delegate looks up the name given in
    // the URL. The assertion inside ends only the lambda, not the test.
    auto put = [&](const char* name) {
        ASSERT_TRUE(fnd::FileManager::writeFile(container / name, {'a', 'b'}));
    };
    put("early.mp3");
    int posts = countPosts(AppDelegate::receiveShareFileNotification,
                           [&] { EXPECT_TRUE(s.app.openURL("Tembrix://early.mp3")); });
    // The URL is accepted and its path stored, but there is no main screen yet to act on a
    // notification.
    EXPECT_EQ(posts, 0);
    ASSERT_TRUE(s.app.shareFilePath);
    EXPECT_TRUE(fnd::FileManager::exists(*s.app.shareFilePath));

    // A refused or missing name keeps the earlier path.
    auto kept = s.app.shareFilePath;
    // The name climbs out of the container, and the next one has no file behind it. Both calls
    // still return true, so the return value does not tell whether a path was taken; only
    // shareFilePath does.
    EXPECT_TRUE(s.app.openURL("Tembrix://../early.mp3"));
    EXPECT_TRUE(s.app.openURL("Tembrix://gone.mp3"));
    EXPECT_EQ(s.app.shareFilePath, kept);

    // A count of 1 is enough to skip the guide, so the launch goes straight to the tabs and
    // announcements become possible.
    fnd::UserDefaults::standard().setInteger("openAppTimes", 1);
    s.launch();
    auto* home = dynamic_cast<VxHomeViewController*>(s.tabs()->viewControllers()[0].get());
    ASSERT_NE(home, nullptr);
    put("late.wav");
    posts = countPosts(AppDelegate::receiveShareFileNotification,
                       [&] { s.app.openURL("Tembrix://late.wav"); });
    EXPECT_EQ(posts, 1);
    // Brackets the delay: at 0.4 seconds the path is still waiting, at 0.6 seconds in total it has
    // been consumed. Changing the delay beyond these bounds breaks one of the two checks.
    s.ui.runClock(0.4);
    EXPECT_TRUE(s.app.shareFilePath);
    s.ui.runClock(0.2);
    EXPECT_FALSE(s.app.shareFilePath);
    auto* nav = s.ui.topAs<ui::NavigationController>();
    ASSERT_NE(nav, nullptr);
    // The edit screen sits at the bottom of the topmost navigation stack, so it was opened in a
    // stack of its own.
    EXPECT_NE(dynamic_cast<VxAudioEditController*>(ControllerHarness::navigationStack(*nav)[0]),
              nullptr);
}

TEST(MainTabs, NotificationSelectsATabOnlyWithAnInteger)
{
    Shell s;
    fnd::UserDefaults::standard().setInteger("openAppTimes", 1);
    s.launch();
    auto* tabs = s.tabs();
    ASSERT_NE(tabs, nullptr);
    auto post = [](fnd::Value::Dictionary info) {
        fnd::NotificationCenter::defaultCenter().post(
            MyTabBarController::changeSelectedIndexNotification, {}, std::move(info));
    };
    post({{"selectedIndex", fnd::Value(int64_t(2))}});
    // The handler defers the change, so right after the post the old index must still be visible.
    EXPECT_EQ(tabs->selectedIndex(), 0u); // applied in a later turn
    s.ui.settle();
    EXPECT_EQ(tabs->selectedIndex(), 2u);
    // Four posts that must be ignored: text, a floating point number, no index at all, and 7 with
    // only three tabs. Starting from 2 matters, because accepting "1" or 1.0 would move the
    // selection to 1 and show.
    post({{"selectedIndex", fnd::Value(std::string("1"))}});
    post({{"selectedIndex", fnd::Value(1.0)}});
    post({});
    post({{"selectedIndex", fnd::Value(int64_t(7))}});
    s.ui.settle();
    EXPECT_EQ(tabs->selectedIndex(), 2u);
}

TEST(BaseScreen, RemoteSubtypesRunTheirHooks)
{
    auto screen = std::make_shared<VxBaseViewController>();
    // Collects the hooks in the order they run, so a wrong hook, a second call or an extra one
    // changes the text.
    std::string ran;
    screen->basePlayAudio = [&] { ran += "play "; };
    screen->baseStopAllPlay = [&] { ran += "stop "; };
    screen->basePlayNextTrack = [&] { ran += "next "; };
    // Subtypes 101, 102 and 103 all lead to the stop hook. 105 and the others have no hook, so the
    // screen must report them as unhandled and run nothing.
    struct Case
    {
        int subtype;
        bool handled;
        const char* ran;
    } cases[] = {
        {100, true, "play "}, {101, true, "stop "}, {102, true, "stop "}, {103, true, "stop "},
        {104, true, "next "}, {105, false, ""},     {106, false, ""},     {0, false, ""},
    };
    for (const auto& c : cases) {
        // Without clearing, the text of the case before would be carried into this comparison.
        ran.clear();
        EXPECT_EQ(screen->remoteControlReceived(c.subtype), c.handled) << c.subtype;
        EXPECT_EQ(ran, c.ran) << c.subtype;
    }
}

TEST(BaseScreen, MediaKeysReachTheShownScreen)
{
    ControllerHarness h;
    auto screen = std::make_shared<VxBaseViewController>();
    int stops = 0;
    screen->baseStopAllPlay = [&] { ++stops; };
    // The screen sits inside a navigation stack, so the event has to find its way from the
    // application to the top screen.
    h.setRoot(std::make_shared<ui::NavigationController>(screen));
    h.settle();
    EXPECT_TRUE(ui::Application::shared().isReceivingRemoteControlEvents());
    // The toggle arrives at the stop hook, in line with subtype 103 in the table above.
    EXPECT_TRUE(
        ui::Application::shared().sendRemoteControlEvent(ui::RemoteControlEvent::TogglePlayPause));
    EXPECT_EQ(stops, 1);
    ui::Application::shared().endReceivingRemoteControlEvents();
    // Once receiving has ended, the event is reported as not delivered and the stop count stays at
    // 1.
    EXPECT_FALSE(ui::Application::shared().sendRemoteControlEvent(ui::RemoteControlEvent::Pause));
    EXPECT_EQ(stops, 1);
}

TEST(BaseScreen, NowPlayingFollowsTheHooks)
{
    auto& center = NowPlayingInfoCenter::defaultCenter();
    VxBaseViewController screen;
    // Puts an entry in place first; otherwise an empty center would not show whether the update
    // cleared it or did nothing.
    center.setNowPlayingInfo(NowPlayingInfo{});
    screen.updateNowPlayingInfo();
    EXPECT_FALSE(center.nowPlayingInfo()); // no hooks: cleared

    screen.baseShouldShowPlayBar = [] { return true; };
    // The name hook is present but returns empty text, which must lead to the application name as
    // title, not to a blank one.
    screen.basePlayAudioName = [] { return std::optional<std::string>(""); };
    screen.updateNowPlayingInfo();
    ASSERT_TRUE(center.nowPlayingInfo());
    EXPECT_EQ(center.nowPlayingInfo()->title, "Tembrix");
    EXPECT_EQ(center.nowPlayingInfo()->artworkImageName, "about_icon");
    // No length hook is installed yet, so the duration stays unset, which differs from a duration
    // of 0.
    EXPECT_FALSE(center.nowPlayingInfo()->playbackDuration);
    EXPECT_EQ(center.nowPlayingInfo()->playbackRate, 1.0);

    screen.basePlayAudioName = [] { return std::optional<std::string>("Take 1"); };
    screen.baseAllTracksMaxSecond = [] { return 12.5; };
    screen.updateNowPlayingInfo();
    EXPECT_EQ(center.nowPlayingInfo()->title, "Take 1");
    EXPECT_EQ(center.nowPlayingInfo()->playbackDuration, 12.5);

    // The name and length hooks are still installed; the play bar hook alone decides that the
    // entry is removed.
    screen.baseShouldShowPlayBar = [] { return false; };
    screen.updateNowPlayingInfo();
    EXPECT_FALSE(center.nowPlayingInfo());
}

TEST(BaseScreen, BackButtonPopsInAStackAndDismissesWhenPresented)
{
    TempHome home;
    ControllerHarness h;
    auto root = std::make_shared<VxBaseViewController>();
    auto nav = std::make_shared<ui::NavigationController>(root);
    h.setRoot(nav);
    auto pushed = std::make_shared<VxBaseViewController>();
    // Set before the screen is pushed, so that the flag is known when its view loads and the
    // button is made.
    pushed->isShowBackNavigationItem = true;
    nav->pushViewController(pushed, false);
    h.settle();
    ASSERT_NE(pushed->backButton(), nullptr);
    EXPECT_TRUE(pushed->backButton()->image(ui::StateNormal));
    h.tap(*pushed->backButton());
    h.settle();
    EXPECT_EQ(nav->topViewController(), root.get());

    // Presented in its own stack: the same button dismisses it.
    auto modal = std::make_shared<VxBaseViewController>();
    modal->isShowBackNavigationItem = true;
    root->present(std::make_shared<ui::NavigationController>(modal), false);
    h.settle();
    // The modal screen is the only one in its stack, so there is nothing to pop and the button has
    // to dismiss the whole presentation.
    h.tap(*modal->backButton());
    h.settle();
    EXPECT_EQ(root->presentedViewController(), nullptr);

    // Outside a stack there is no button to change.
    auto loose = std::make_shared<VxBaseViewController>();
    loose->isShowBackNavigationItem = true;
    loose->loadViewIfNeeded();
    EXPECT_EQ(loose->backButton(), nullptr);
    // Both setters must tolerate the absent button and must not create one.
    loose->updateBackButtonImage(nullptr);
    loose->setBackButtonTitle("Back", "000000", ui::Font::system(14));
    EXPECT_EQ(loose->backButton(), nullptr);
}

// Traces one label through three titles: 200 points for a short one, more for a long one, and the
// same larger width when the short one returns.
TEST(BaseScreen, TitleLabelGrowsButNeverShrinks)
{
    VxBaseViewController screen;
    screen.setTitle("Short");
    EXPECT_EQ(screen.titleLabel->frame().size.width, 200);
    screen.setTitle("A title far too long to fit in two hundred points of width");
    double wide = screen.titleLabel->frame().size.width;
    // The 10 points above the starting 200 keep a mere rounding difference from counting as
    // growth.
    EXPECT_GT(wide, 210);
    screen.setTitle("Short");
    EXPECT_EQ(screen.titleLabel->frame().size.width, wide);
    EXPECT_EQ(screen.titleLabel->text(), "Short");
}

TEST(BaseScreen, DarkModeTogglesBarAndBackground)
{
    TempHome home;
    // Written before the screen exists, since the stored flag decides the colours it first appears
    // with.
    fnd::UserDefaults::standard().setBool("VxBlacked", true);
    ControllerHarness h;
    auto screen = std::make_shared<VxBaseViewController>();
    auto nav = std::make_shared<ui::NavigationController>(screen);
    h.setRoot(nav);
    h.settle();
    auto dark = *ui::Color::fromHex("1F1F1F");
    ASSERT_TRUE(nav->navigationBar().scrollEdgeAppearance());
    EXPECT_EQ(nav->navigationBar().scrollEdgeAppearance()->backgroundColor, dark);
    EXPECT_EQ(nav->navigationBar().scrollEdgeAppearance()->titleColor, ui::Color::white());
    EXPECT_EQ(screen->view().backgroundColor(), dark);

    // Toggling stores the opposite flag and recolours the live bar and view at once; no settle
    // comes before the checks.
    screen->toggleDarkMode();
    EXPECT_FALSE(fnd::UserDefaults::standard().boolValue("VxBlacked"));
    EXPECT_EQ(nav->navigationBar().scrollEdgeAppearance()->backgroundColor, ui::Color::white());
    EXPECT_EQ(nav->navigationBar().scrollEdgeAppearance()->titleColor, ui::Color::black());
    EXPECT_EQ(screen->view().backgroundColor(), *ui::Color::fromHex("f2f2f6"));
}

TEST(BaseScreen, DismissToRootLeavesTheBottomScreenAtItsRoot)
{
    ControllerHarness h;
    auto bottom = std::make_shared<VxBaseViewController>();
    auto nav = std::make_shared<ui::NavigationController>(bottom);
    h.setRoot(nav);
    nav->pushViewController(std::make_shared<VxBaseViewController>(), false);
    h.settle();
    std::shared_ptr<VxBaseViewController> deepest;
    // A raw pointer that moves up one level per turn. The local shared pointer ends with each
    // turn, so from then on the presentation itself keeps the stack alive.
    ui::ViewController* presenter = nav.get();
    for (int i = 0; i < 3; ++i) {
        deepest = std::make_shared<VxBaseViewController>();
        auto stack = std::make_shared<ui::NavigationController>(deepest);
        presenter->present(stack, false);
        h.settle();
        presenter = stack.get();
    }
    // The root stack plus three presented ones make four levels.
    ASSERT_EQ(h.presentationStack().size(), 4u);
    deepest->dismissToRoot(true);
    h.settle();
    EXPECT_EQ(h.presentationStack().size(), 1u);
    // The root stack also had a second screen pushed, so getting back to the bottom one takes a
    // pop as well as the three dismissals.
    EXPECT_EQ(nav->topViewController(), bottom.get());
}
