#pragma once

#include "ui/Window.h"
#include "ui/controllers/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;

namespace ui {

class Application;

// What the app gives the application object: it gets the window before the launch callback,
// then the launch, URL, background and active callbacks, on the main thread.
class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;
    std::shared_ptr<Window> window;
    virtual bool didFinishLaunching(Application&) { return true; }
    // A URL of the app's scheme handed to it (by a second start of the program too).
    virtual bool openUrl(Application&, const std::string& /*url*/) { return false; }
    virtual void didEnterBackground(Application&) {}
    virtual void didBecomeActive(Application&) {}
};

enum class ApplicationState
{
    Inactive,
    Active,
    Background
};

// The running application: its delegate and window, the life cycle, remote-control events
// and opening URLs. Main thread only.
class Application
{
public:
    static Application& shared();

    const std::shared_ptr<ApplicationDelegate>& delegate() const { return appDelegate; }
    ApplicationState state() const { return current; }

    // Makes the window (the device profile's size), hands it to the delegate, runs the launch
    // callback, then hands over the URLs the program was started with. Used by
    // applicationMain; tests call it with their own window.
    void launch(std::shared_ptr<ApplicationDelegate> d, std::shared_ptr<Window> window,
                const std::vector<std::string>& urls = {});
    void enterBackground();
    void becomeActive();
    // Window events of the host (minimised, restored, focus) and media keys.
    void handleHostEvent(const SDL_Event& e);
    // Drops the delegate (tests).
    void reset();

    // Remote-control events go to the first responder screen (then its parents and
    // presenters) while reception is on.
    void beginReceivingRemoteControlEvents() { receiving = true; }
    void endReceivingRemoteControlEvents() { receiving = false; }
    bool isReceivingRemoteControlEvents() const { return receiving; }
    // True when a screen handled it.
    bool sendRemoteControlEvent(RemoteControlEvent e);

    // The app's own scheme goes to the delegate (on a later turn of the main queue); http,
    // https and mailto go to the desktop through xdg-open. Anything else: false.
    bool openUrl(const std::string& url);
    // The same, and completion hears on the main queue whether it opened: false when the
    // address cannot be opened, the opener is missing, or the opener reports a failure.
    void openUrl(const std::string& url, std::function<void(bool opened)> completion);
    bool canOpenUrl(const std::string& url) const;
    // Opens a local file with the desktop's default application.
    bool openFile(const std::string& absolutePath);
    // How outside programs are started: the argument vector. Tests put a recorder here;
    // empty goes back to spawning the program.
    void setLauncher(std::function<bool(const std::vector<std::string>&)> launcher);

private:
    Application() = default;
    bool startOpening(const std::string& url, std::function<void(bool)> done);
    // Starts the program; done (when set) hears on the main queue whether it exited with 0.
    bool launchProgram(const std::vector<std::string>& argv, std::function<void(bool)> done = {});
    std::shared_ptr<ApplicationDelegate> appDelegate;
    ApplicationState current = ApplicationState::Inactive;
    bool receiving = false;
    std::function<bool(const std::vector<std::string>&)> launcherOverride;
};

// Process entry: when another process runs with the same home, hands it the URLs of the app's
// scheme among the arguments and returns 0 (1 when it does not answer). Otherwise holds the
// home (SingleInstance), listens for URLs from later starts, launches the delegate in a window,
// offers the desktop's media controls, and runs the main run loop until the window closes.
int applicationMain(int argc, char** argv, std::shared_ptr<ApplicationDelegate> delegate);

} // namespace ui
