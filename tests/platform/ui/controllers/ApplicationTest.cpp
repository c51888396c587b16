/*
 * Checks how the application starts, shares its home folder and handles URLs and host events. A
 * first start holds a lock on the home and listens on a socket; a later start sends its URLs there
 * and stays out. These tests work in a TempHome and gather delivered URLs in a Received, which
 * guards its list with a mutex so that a sink can be called from another thread. Application is
 * one shared object, so the tests that launch it or turn on remote control events reset it before
 * they end. The last test walks through the demo interface and saves a picture of each step.
 */
#include "ui/app/Application.h"
#include "foundation/FileManager.h"
#include "foundation/RunLoop.h"
#include "support/FakeOpener.h"
#include "support/TempHome.h"
#include "support/ui/ControllerHarness.h"
#include "ui/app/DemoFlow.h"
#include "ui/app/SingleInstance.h"
#include "ui/app/UrlHandOver.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>

using namespace ui;
using ui::test::ControllerHarness;
namespace fs = std::filesystem;

namespace {

// Puts every callback into one list, so that the order between launch, URLs and state changes can
// be compared as a whole.
struct Recorder : ApplicationDelegate
{
    std::vector<std::string> calls;
    bool didFinishLaunching(Application&) override
    {
        // The window is looked at during the call itself, which shows whether launch had set it by
        // then.
        calls.push_back(window ? "launch with window" : "launch without window");
        return true;
    }
    bool openUrl(Application&, const std::string& url) override
    {
        calls.push_back("open " + url);
        return true;
    }
    void didEnterBackground(Application&) override { calls.push_back("background"); }
    void didBecomeActive(Application&) override { calls.push_back("active"); }
};

struct Received
{
    std::mutex lock;
    std::vector<std::string> urls;
    std::function<void(std::string)> sink()
    {
        // The sink keeps a bare pointer to this object, so a Received must outlive each listener
        // it is given to. The tests declare it first for that reason.
        return [this](std::string u) {
            std::lock_guard g(lock);
            urls.push_back(std::move(u));
        };
    }
    std::vector<std::string> get()
    {
        // Returns a copy made under the lock, so the caller can compare it while URLs still
        // arrive.
        std::lock_guard g(lock);
        return urls;
    }
};

// A socket file as a program that is gone leaves it.
void leaveStaleSocket(const fs::path& sock)
{
    int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, sock.c_str());
    // Binding creates the file and closing the descriptor does not remove it, so the path stays
    // with nobody behind it.
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(stale);
}

} // namespace

TEST(UrlHandOver, RunningInstanceTakesAppUrlsFromItsOwnUserOnly)
{
    TempHome home;
    fs::path sock = home.path / "Tembrix.socket";
    Received got;
    {
        // The inner scope ends the listener before the received URLs are compared and before the
        // socket file is checked to be gone.
        auto listener = UrlHandOver::listen(sock, got.sink());
        ASSERT_TRUE(listener) << listener.message();
        EXPECT_EQ(fs::status(sock).permissions() & fs::perms::others_all, fs::perms::none);
        // The path is in use by a live listener, so it must not be taken over. The end of the test
        // shows the opposite case, a file that nobody answers on.
        EXPECT_FALSE(UrlHandOver::listen(sock, got.sink())) << "a second listener is refused";
        EXPECT_TRUE(UrlHandOver::send(sock, "Tembrix://song.mp3"));
        // The scheme is matched without regard to case, and the URL arrives in the spelling it was
        // sent in.
        EXPECT_TRUE(UrlHandOver::send(sock, "tembrix://live.2024.m4a"));
        EXPECT_FALSE(UrlHandOver::send(sock, "https://example.org")) << "not the app's scheme";
        // A line break and a URL of over 5000 characters are both refused. Neither turns up in the
        // list below, which holds just the two accepted URLs.
        EXPECT_FALSE(UrlHandOver::send(sock, "Tembrix://a\nb"));
        EXPECT_FALSE(UrlHandOver::send(sock, "Tembrix://" + std::string(5000, 'a')));
    }
    EXPECT_EQ(got.get(),
              (std::vector<std::string>{"Tembrix://song.mp3", "tembrix://live.2024.m4a"}));
    EXPECT_FALSE(fs::exists(sock)) << "the listener removes its socket";
    EXPECT_FALSE(UrlHandOver::send(sock, "Tembrix://late.mp3")) << "nobody listens";

    // A peer of another user is refused.
    Received foreign;
    // The listener expects a user id one above the test's own, so this very process plays the
    // foreign user. Its send must report failure and deliver nothing.
    auto strict = UrlHandOver::listen(sock, foreign.sink(), geteuid() + 1);
    ASSERT_TRUE(strict);
    EXPECT_FALSE(UrlHandOver::send(sock, "Tembrix://song.mp3"));
    // Ends the listener before its list is read, and frees the path for the stale socket below.
    strict.value().reset();
    EXPECT_TRUE(foreign.get().empty());

    // A socket file left by a program that is gone is replaced.
    leaveStaleSocket(sock);
    EXPECT_TRUE(UrlHandOver::listen(sock, got.sink()));
}

TEST(SingleInstance, ASecondStartHandsItsUrlsToTheFirstAndDoesNotRun)
{
    TempHome home;
    // Makes a half-written file under the name FileManager gives its temporary files, since that
    // is how the cleaning at start can tell it from a real one.
    const auto plant = [&](const fs::path& folder) {
        fs::create_directories(folder);
        const auto p = fnd::FileManager::temporaryPathBeside(folder / "VxLibraryPath.archive");
        std::ofstream(p) << "half";
        return p;
    };
    // Two folders at different depths, so cleaning the top level alone would not be enough.
    const fs::path stale = plant(home.path / "Documents"),
                   staleDeep = plant(home.path / "Library" / "Keychains");
    // This folder lies in the same home but is shared with other programs, so a file with the same
    // kind of name has to survive here.
    const fs::path shared = plant(home.path / "group.tembrix");
    Received got;
    {
        // The first start gets its own URLs back in urls instead of through the sink, which is why
        // a.mp3 is absent from the list compared at the end.
        auto first = SingleInstance::start(home.path, {"Tembrix://a.mp3"}, got.sink());
        ASSERT_TRUE(first.instance) << first.message;
        EXPECT_EQ(first.urls, std::vector<std::string>{"Tembrix://a.mp3"}); // opened by itself
        EXPECT_FALSE(fs::exists(stale));
        EXPECT_FALSE(fs::exists(staleDeep));
        EXPECT_TRUE(fs::exists(shared)) << "other programs' files are not the app's";

        // Planted after the first start has cleaned up. A later start that cleaned before finding
        // the home held would delete a file still being written.
        const fs::path writing = plant(home.path / "Documents"); // the first one writes
        auto second =
            SingleInstance::start(home.path, {"Tembrix://b.mp3", "Tembrix://c.mp3"}, got.sink());
        EXPECT_FALSE(second.instance);
        EXPECT_TRUE(second.handedOver) << second.message;
        // With no URLs to send, handedOver is still true. The caller can thus tell a running
        // instance from a failed start, where both instance and handedOver are false.
        auto third = SingleInstance::start(home.path, {}, got.sink());
        EXPECT_FALSE(third.instance);
        EXPECT_TRUE(third.handedOver) << "nothing to hand over: it only stays out";
        EXPECT_TRUE(fs::exists(writing)) << "only the holder of the home cleans it";
    }
    EXPECT_EQ(got.get(), (std::vector<std::string>{"Tembrix://b.mp3", "Tembrix://c.mp3"}));
    // Once the first has ended the home is free again.
    auto next = SingleInstance::start(home.path, {}, got.sink());
    EXPECT_TRUE(next.instance) << next.message;
}

TEST(SingleInstance, TheHolderOfTheHomeFindsTheTemporaryFolderEmpty)
{
    TempHome home;
    const fs::path tmp = home.path / "tmp";
    // Left by an instance that was killed: an upload, a link download, anything below.
    const fs::path left[] = {tmp / "upload-7d1f0c2e-0b5e-4f44-9d64-3c1b2a9e8f10.part",
                             tmp / "link_20240102_030405.download", tmp / "sub" / "part"};
    const auto plant = [](const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "half";
    };
    // The files have unrelated names and one lies in a subfolder, so the folder must be emptied by
    // place and with all its depth, not by matching names.
    for (const auto& p : left)
        plant(p);
    // Has the same name as one of the files above but lies outside the temporary folder, so
    // deleting by name would show here.
    const fs::path kept = home.path / "Documents" / "link_20240102_030405.download";
    plant(kept);
    Received got;
    {
        auto first = SingleInstance::start(home.path, {}, got.sink());
        ASSERT_TRUE(first.instance) << first.message;
        // is_empty throws when the path does not exist, so this also checks that the folder itself
        // is still there.
        EXPECT_TRUE(fs::is_empty(tmp));
        EXPECT_TRUE(fs::exists(kept)) << "only the temporary folder is emptied";

        // Put back while the first instance holds the home, so the refused second start must leave
        // it alone.
        plant(left[0]); // the running one uploads
        auto second = SingleInstance::start(home.path, {}, got.sink());
        EXPECT_FALSE(second.instance);
        EXPECT_TRUE(fs::exists(left[0])) << "what a running instance holds stays";
    }
    // A temporary folder that is a link: what it names is left alone.
    const fs::path elsewhere = home.path / "group.tembrix" / "file";
    plant(elsewhere);
    // The real folder has to go first, as a link cannot be created over an existing path.
    fs::remove_all(tmp);
    // Emptying through this link would delete the file planted in the shared folder.
    fs::create_directory_symlink(elsewhere.parent_path(), tmp);
    EXPECT_TRUE(SingleInstance::start(home.path, {}, got.sink()).instance);
    EXPECT_TRUE(fs::exists(elsewhere));
}

TEST(SingleInstance, TakesOverOnlyWhenNoProcessHoldsTheHome)
{
    TempHome home;
    Received got;
    // Asks for the same path that a start uses, so that the planted socket file really lies in its
    // way.
    const fs::path sock = UrlHandOver::socketPath(home.path);
    // A socket left by a program that crashed, and nobody holding the home: this one runs.
    leaveStaleSocket(sock);
    {
        // The lock decides who runs, not the presence of a socket file: the home is free, so this
        // start replaces the dead socket and listens on it.
        auto start = SingleInstance::start(home.path, {"Tembrix://a.mp3"}, got.sink());
        ASSERT_TRUE(start.instance) << start.message;
        EXPECT_TRUE(UrlHandOver::send(sock, "Tembrix://b.mp3")) << "it listens";
    }
    // A process that holds the home but does not answer (still starting, or stuck): no second
    // instance, and a failure.
    const int held = ::open((home.path / "Tembrix.lock").c_str(), O_RDWR | O_CLOEXEC);
    // The lock file was opened without O_CREAT, so it has to remain from the start above. A flock
    // lock belongs to the open file and not to the process, so this descriptor can stand in for
    // another process. LOCK_NB makes the check fail at once if the first instance still held the
    // home.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // The short time limit keeps the test from waiting long for an answer that cannot come.
    auto refused = SingleInstance::start(home.path, {"Tembrix://c.mp3"}, got.sink(),
                                         std::chrono::milliseconds(200));
    EXPECT_FALSE(refused.instance);
    EXPECT_FALSE(refused.handedOver);
    EXPECT_NE(refused.message.find("does not answer"), std::string::npos);
    ::close(held);
    // Only b.mp3 went through a socket: a.mp3 was returned to its own start, and c.mp3 found
    // nobody to take it.
    EXPECT_EQ(got.get(), std::vector<std::string>{"Tembrix://b.mp3"});
}

TEST(Application, LaunchHandsTheWindowOverFirstAndCallsEachChangeOnce)
{
    ControllerHarness h;
    auto d = std::make_shared<Recorder>();
    // The harness gives out a reference, while launch wants shared ownership, so the owning
    // pointer is fetched and cast back to Window.
    auto win = std::static_pointer_cast<Window>(h.window().sharedFromThis());
    Application& app = Application::shared();
    // Only the URL among the arguments may reach the delegate. The option beside it leaves no
    // entry in the calls.
    app.launch(d, win, {"Tembrix://first.mp3", "--demo-ui"});
    auto windowEvent = [&](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        app.handleHostEvent(e);
    };
    // Five changes give three calls. Gaining focus when already active adds nothing, and neither
    // does being hidden after being minimized.
    app.becomeActive();
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    windowEvent(SDL_WINDOWEVENT_HIDDEN);
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    EXPECT_EQ(d->window, win);
    EXPECT_EQ(d->calls, (std::vector<std::string>{"launch with window", "open Tembrix://first.mp3",
                                                  "active", "background", "active"}));
    // The shared object would otherwise carry this delegate and window into the next test.
    app.reset();
}

TEST(Application, OpensOwnUrlsInTheAppAndOnlyWebAndMailOutside)
{
    ControllerHarness h;
    Application& app = Application::shared();
    auto d = std::make_shared<Recorder>();
    // Launching without a window leaves exactly one entry in the calls, which the count after the
    // loop relies on.
    app.launch(d, nullptr);
    std::vector<std::vector<std::string>> launched;
    // Stands in for starting a real program and keeps the argument list that would have been run.
    app.setLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    });
    struct Case
    {
        std::string url;
        bool opens;
        bool outside;
    };
    // Web and mail addresses go outside, in any case of the scheme, and the app's own scheme stays
    // inside. Everything else is refused, including text such as --help, which the opener could
    // take for an option, and a web address with a line break in it.
    const Case cases[] = {
        {"https://example.org/a?b=1", true, true},
        {"HTTP://example.org", true, true},
        {"mailto:help@example.org", true, true},
        {"Tembrix://song.mp3", true, false},
        {"Pellumo://", false, false},
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
        {"--help", false, false},
        {"https://example.org/\nx", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so a refused URL cannot pass or fail on what an earlier one
        // launched.
        launched.clear();
        EXPECT_EQ(app.canOpenUrl(c.url), c.opens) << c.url;
        EXPECT_EQ(app.openUrl(c.url), c.opens) << c.url;
        if (c.outside)
            EXPECT_EQ(launched, (std::vector<std::vector<std::string>>{{"xdg-open", c.url}}));
        else
            EXPECT_TRUE(launched.empty()) << c.url;
    }
    EXPECT_TRUE(d->calls.size() == 1) << "the app's URL arrives on a later turn";
    // Moves the clock by nothing but still runs the block that carries the app's own URL to the
    // delegate.
    h.runClock(0);
    EXPECT_EQ(d->calls.back(), "open Tembrix://song.mp3");
    EXPECT_FALSE(app.openFile("relative/path.m4a"));
    app.reset();
}

// Whether an address opened is heard once the opener has finished: a missing opener and one
// that reports a failure both come back as not opened.
TEST(Application, OpeningTellsWhetherTheOpenerRanAndSucceeded)
{
    TempHome home;
    Application& app = Application::shared();
    struct Case
    {
        const char* name;
        const char* opener; // the fake opener's shell script, none: no opener at all
        const char* url;
        bool opened;
    };
    // The working script succeeds only if the address arrives as its first argument. In the last
    // case the opener itself would succeed, so hearing false proves that the address was refused
    // before it.
    const Case cases[] = {
        {"no-opener", nullptr, "https://example.org", false},
        {"failing", "exit 3", "https://example.org", false},
        {"working", "test \"$1\" = https://example.org", "https://example.org", true},
        {"refused-address", "exit 0", "file:///etc/passwd", false},
    };
    for (const auto& c : cases) {
        FakeOpener opener(home.path / c.name, c.opener);
        // Starts empty, so that "not heard yet" and "heard false" stay apart.
        std::optional<bool> heard;
        app.openUrl(c.url, [&](bool opened) { heard = opened; });
        EXPECT_FALSE(heard) << "heard on a later turn of the main queue";
        // Stops the test if no answer comes in time, because the next line reads the optional.
        ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return heard.has_value(); }, 60)) << c.name;
        EXPECT_EQ(*heard, c.opened) << c.name;
    }
}

namespace {
struct Player : ViewController
{
    std::vector<RemoteControlEvent> got;
    // Lets a test make the controller decline an event that it still records.
    bool handles = true;
    bool canBecomeFirstResponder() const override { return true; }
    bool remoteControlReceived(RemoteControlEvent e) override
    {
        got.push_back(e);
        return handles;
    }
};
} // namespace

TEST(Application, RemoteControlEventsReachTheFirstResponderWhileReceiving)
{
    ControllerHarness h;
    Application& app = Application::shared();
    auto parent = std::make_shared<Player>();
    auto nav = std::make_shared<NavigationController>(parent);
    auto child = std::make_shared<Player>();
    h.setRoot(nav);
    nav->pushViewController(child, false);
    ASSERT_TRUE(child->becomeFirstResponder());
    // A first responder alone is not enough: events are dropped until receiving has begun, so this
    // Play is missing from the list below.
    EXPECT_FALSE(app.sendRemoteControlEvent(RemoteControlEvent::Play)) << "not receiving yet";
    app.beginReceivingRemoteControlEvents();
    EXPECT_TRUE(app.sendRemoteControlEvent(RemoteControlEvent::TogglePlayPause));
    // When the child declines, the result is false although parent would have accepted. The
    // controller covered by the child is therefore not asked.
    child->handles = false;
    EXPECT_FALSE(app.sendRemoteControlEvent(RemoteControlEvent::NextTrack))
        << "a plain container does not take it";
    EXPECT_EQ(child->got,
              (std::vector{RemoteControlEvent::TogglePlayPause, RemoteControlEvent::NextTrack}));

    // Media keys of the window host.
    child->handles = true;
    child->got.clear();
    // Five keys, each sent as a first press and as a repeat, make ten events but only four
    // commands. The play key toggles, and the letter A means nothing here.
    for (SDL_Scancode key : {SDL_SCANCODE_AUDIOPLAY, SDL_SCANCODE_AUDIOSTOP, SDL_SCANCODE_AUDIONEXT,
                             SDL_SCANCODE_AUDIOPREV, SDL_SCANCODE_A}) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = key;
        app.handleHostEvent(e);
        e.key.repeat = 1; // held keys do not repeat the command
        app.handleHostEvent(e);
    }
    EXPECT_EQ(child->got,
              (std::vector{RemoteControlEvent::TogglePlayPause, RemoteControlEvent::Stop,
                           RemoteControlEvent::NextTrack, RemoteControlEvent::PreviousTrack}));
    // Receiving is still on, but without a first responder nobody takes the event.
    child->resignFirstResponder();
    EXPECT_FALSE(app.sendRemoteControlEvent(RemoteControlEvent::Stop));
    // Fixes the numeric values, which a reordering of the enum would silently change.
    EXPECT_EQ(int(RemoteControlEvent::Play), 100);
    EXPECT_EQ(int(RemoteControlEvent::PreviousTrack), 105);
    app.reset();
}

TEST(DemoFlow, RendersEachStepHeadless)
{
    TempHome home;
    ControllerHarness h;
    auto tabs = makeDemoFlow();
    h.setRoot(tabs);
    // Lies under the working directory and not in the temporary home, so the pictures are still
    // there after the test.
    fs::path out = fs::current_path() / "demo-ui";
    fs::create_directories(out);
    // Settles first, so that the picture shows the finished transition. An ASSERT inside a lambda
    // only leaves the lambda: a picture that fails marks the test as failed, but the steps go on.
    auto step = [&](const char* name) {
        h.settle();
        ASSERT_TRUE(h.savePng(out / (std::string(name) + ".png")).ok()) << name;
    };
    step("1-tabs");
    auto* nav = dynamic_cast<NavigationController*>(tabs->selectedViewController());
    ASSERT_NE(nav, nullptr);
    h.tap(*h.findByTag(DemoPush));
    step("2-pushed");
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    h.tap(nav->navigationBar().backButton());
    // The pop has to finish before the first page's buttons can be looked up and tapped again.
    h.settle();
    h.tap(*h.findByTag(DemoSheet));
    step("3-sheet");
    // Two entries: the root and the sheet on top of it.
    ASSERT_EQ(h.presentationStack().size(), 2u);
    h.top()->dismiss(true);
    h.settle();
    h.tap(*h.findByTag(DemoAlert));
    step("4-alert");
    EXPECT_EQ(h.alertButtonTitles(), (std::vector<std::string>{"Cancel", "OK"}));
    ASSERT_TRUE(h.tapAlertButton("Cancel"));
    h.tap(*h.findByTag(DemoShare));
    step("5-share");
    ASSERT_NE(h.shareSheet(), nullptr);
    // Taps the third tab while the share sheet is up, so the selection must stay on the first.
    h.tap(*tabs->tabBar().buttons()[2]);
    EXPECT_EQ(tabs->selectedIndex(), 0u) << "the sheet keeps touches from the tabs";
}
