/*
 * Runs the program from start to window close and carries outside events to the app's delegate and
 * screens. applicationMain claims the single instance, launches the delegate, opens the SDL host
 * and then runs its loop, during which an event watch feeds window changes and media keys to
 * handleHostEvent. Addresses are sorted by scheme: the app's own are queued for the delegate, and
 * web and mail ones start xdg-open. Results of opening come back through the main queue, so a
 * completion is not run inside the call that asked for it.
 */
#include "ui/app/Application.h"

#include "foundation/Bundle.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "foundation/RunLoop.h"
#include "ui/app/DeviceProfile.h"
#include "ui/app/MediaControls.h"
#include "ui/app/SingleInstance.h"
#include "ui/app/UrlHandOver.h"
#include "ui/sdl/SdlHost.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <thread>

extern char** environ;

namespace ui {

namespace {

std::string schemeOf(const std::string& url)
{
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string s = url.substr(0, colon);
    if (!std::all_of(s.begin(), s.end(), [](char c) {
            // The cast matters: isalnum is undefined for negative values, which bytes above 0x7f
            // become where char is signed.
            return std::isalnum((unsigned char)c) || c == '+' || c == '-' || c == '.';
        }))
        return {};
    std::transform(s.begin(), s.end(), s.begin(), [](char c) { return char(std::tolower(c)); });
    return s;
}

bool isOutsideScheme(const std::string& scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

// The unsigned comparison lets bytes from 0x80 up pass, so UTF-8 text is not mistaken for control
// characters.
bool hasControlCharacters(const std::string& s)
{
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return (unsigned char)c < 0x20 || c == 0x7f; });
}

int watchEvents(void*, SDL_Event* e)
{
    Application::shared().handleHostEvent(*e);
    // SDL ignores what an event watch returns; the event stays in the queue for the host.
    return 1;
}

} // namespace

Application& Application::shared()
{
    static Application app;
    return app;
}

void Application::launch(std::shared_ptr<ApplicationDelegate> d, std::shared_ptr<Window> window,
                         const std::vector<std::string>& urls)
{
    appDelegate = std::move(d);
    // Starting from Inactive makes the first becomeActive a real change, so the delegate hears it.
    current = ApplicationState::Inactive;
    if (!appDelegate) return;
    appDelegate->window = std::move(window);
    appDelegate->didFinishLaunching(*this);
    // URLs wait until the launch callback has returned, so the delegate can have built its screens
    // by then.
    for (const auto& url : urls)
        if (UrlHandOver::isAppUrl(url)) appDelegate->openUrl(*this, url);
}

void Application::enterBackground()
{
    // Minimising may bring both a minimised and a hidden event; the state check turns them into
    // one callback. becomeActive does the same for restored, shown and focus.
    if (current == ApplicationState::Background) return;
    current = ApplicationState::Background;
    if (appDelegate) appDelegate->didEnterBackground(*this);
}

void Application::becomeActive()
{
    if (current == ApplicationState::Active) return;
    current = ApplicationState::Active;
    if (appDelegate) appDelegate->didBecomeActive(*this);
}

void Application::handleHostEvent(const SDL_Event& e)
{
    if (e.type == SDL_WINDOWEVENT) {
        switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            enterBackground();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            becomeActive();
            break;
        default:
            break;
        }
        return;
    }
    // Repeats are dropped, so holding play/pause toggles once.
    if (e.type != SDL_KEYDOWN || e.key.repeat) return;
    switch (e.key.keysym.scancode) {
    // Keyboards have one play/pause key.
    case SDL_SCANCODE_AUDIOPLAY:
        sendRemoteControlEvent(RemoteControlEvent::TogglePlayPause);
        break;
    case SDL_SCANCODE_AUDIOSTOP:
        sendRemoteControlEvent(RemoteControlEvent::Stop);
        break;
    case SDL_SCANCODE_AUDIONEXT:
        sendRemoteControlEvent(RemoteControlEvent::NextTrack);
        break;
    case SDL_SCANCODE_AUDIOPREV:
        sendRemoteControlEvent(RemoteControlEvent::PreviousTrack);
        break;
    default:
        break;
    }
}

void Application::reset()
{
    appDelegate.reset();
    current = ApplicationState::Inactive;
    receiving = false;
    launcherOverride = nullptr;
}

bool Application::sendRemoteControlEvent(RemoteControlEvent e)
{
    if (!receiving) return false;
    for (ViewController* c = ViewController::firstResponder(); c;
         c = c->parent() ? c->parent() : c->presentingViewController())
        if (c->remoteControlReceived(e)) return true;
    return false;
}

bool Application::canOpenUrl(const std::string& url) const
{
    if (hasControlCharacters(url)) return false;
    if (UrlHandOver::isAppUrl(url)) return true;
    return isOutsideScheme(schemeOf(url));
}

bool Application::openUrl(const std::string& url)
{
    return startOpening(url, {});
}

void Application::openUrl(const std::string& url, std::function<void(bool opened)> completion)
{
    // A false result means startOpening has not kept the completion for later, so it is answered
    // here. After a true result the answer comes from the started work, and the two never both
    // call it.
    if (!startOpening(url, completion) && completion)
        fnd::mainQueue().async([completion] { completion(false); });
}

// True means the opening was queued or started, not that it succeeded; done carries the outcome.
bool Application::startOpening(const std::string& url, std::function<void(bool)> done)
{
    if (!canOpenUrl(url)) {
        std::string shown = url;
        // Keeps the log entry on one line: a newline inside the address is shown as a question
        // mark.
        std::replace_if(
            shown.begin(), shown.end(), [](char c) { return (unsigned char)c < 0x20 || c == 0x7f; },
            '?');
        fnd::log("openURL: cannot open " + shown);
        return false;
    }
    if (UrlHandOver::isAppUrl(url)) {
        fnd::mainQueue().async([this, url, done] {
            // The delegate is looked up when the block runs; if reset has dropped it by then, the
            // answer is false.
            bool opened = appDelegate && appDelegate->openUrl(*this, url);
            if (done) done(opened);
        });
        return true;
    }
    // The address travels as one argument with no shell between, so characters such as & or ; have
    // no special meaning.
    return launchProgram({"xdg-open", url}, std::move(done));
}

bool Application::openFile(const std::string& absolutePath)
{
    // An absolute path cannot be taken for an option of the opener.
    if (absolutePath.empty() || absolutePath[0] != '/' || hasControlCharacters(absolutePath))
        return false;
    return launchProgram({"xdg-open", absolutePath});
}

void Application::setLauncher(std::function<bool(const std::vector<std::string>&)> launcher)
{
    launcherOverride = std::move(launcher);
}

bool Application::launchProgram(const std::vector<std::string>& argv,
                                std::function<void(bool)> done)
{
    if (launcherOverride) {
        const bool ran = launcherOverride(argv);
        if (ran && done) fnd::mainQueue().async([done] { done(true); });
        return ran;
    }
    // These pointers borrow the strings in argv, which outlive the spawn call. The list must end
    // with a null pointer.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH and returns an error number, not -1, on failure.
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
        fnd::log("openURL: cannot start " + argv[0]);
        return false;
    }
    // Waiting for the program counts as background work, which keeps a virtual clock still.
    if (done) fnd::RunLoop::main().backgroundWorkBegan();
    // Waiting on a thread of its own reaps the child without blocking the main thread. The name is
    // copied because argv may be gone by the time the program exits.
    std::thread([pid, done = std::move(done), program = argv[0]] {
        int status = 0;
        // A program killed by a signal counts as failed, as does a nonzero exit.
        const bool ok =
            waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!ok) fnd::log("openURL: " + program + " failed");
        if (!done) return;
        // The answer is queued before the work is declared over, so the main loop does not see a
        // gap with neither pending.
        fnd::mainQueue().async([done, ok] { done(ok); });
        fnd::RunLoop::main().backgroundWorkEnded();
    }).detach();
    return true;
}

int applicationMain(int argc, char** argv, std::shared_ptr<ApplicationDelegate> delegate)
{
    DeviceProfile::applyFromEnvironment();
    std::vector<std::string> urls;
    for (int i = 1; i < argc; ++i)
        if (UrlHandOver::isAppUrl(argv[i])) urls.push_back(argv[i]);

    // Held until the program ends: no second one runs with the same home.
    auto instance = SingleInstance::start(fnd::Paths::home(), urls, [](std::string url) {
        // The delegate belongs to the main thread, so the URL is moved there, and the delegate is
        // looked up only then.
        fnd::mainQueue().async([url = std::move(url)] {
            Application& app = Application::shared();
            if (app.delegate()) app.delegate()->openUrl(app, url);
        });
    });
    if (!instance.instance) {
        fnd::log(instance.message);
        return instance.handedOver ? 0 : 1;
    }

    auto window = std::make_shared<Window>(Screen::main().bounds());
    window->setScale(Screen::main().scale());
    window->makeKeyAndVisible();
    Application& app = Application::shared();
    // Started before the launch, so that what the launch publishes reaches the desktop.
    auto controls = MediaControls::start(
        [](RemoteControlEvent e) { Application::shared().sendRemoteControlEvent(e); });
    app.launch(std::move(delegate), window, instance.urls);
    const fnd::Bundle& bundle = fnd::Bundle::main();
    WindowIdentity identity{bundle.infoString("CFBundleName").value_or("Tembrix"),
                            bundle.infoString("CFBundleIdentifier").value_or(""), {}};
    if (auto icon = bundle.infoString("CFBundleIconFile"))
        identity.icon = bundle.pathForResource(*icon, "").value_or(std::filesystem::path());
    auto host = SdlHost::open(*window, identity);
    if (!host) {
        fnd::log(host.message());
        return 1;
    }
    // The watch starts after the window has opened, so activation is reported by hand below; a
    // focus event that follows finds the state already Active and does nothing.
    SDL_AddEventWatch(watchEvents, nullptr);
    app.becomeActive();
    (*host)->run();
    // Removed first, so late window events cannot make the app active again after the final
    // background callback.
    SDL_DelEventWatch(watchEvents, nullptr);
    app.enterBackground();
    return 0;
}

} // namespace ui
