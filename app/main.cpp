#include "foundation/Log.h"
#include "ui/Screen.h"
#include "ui/Window.h"
#include "ui/sample/SampleScreen.h"
#include "ui/sdl/SdlHost.h"

#include <SDL.h>

#include <csignal>
#include <thread>

// Process entry: shows the sample screen in a window and runs the main run loop until the
// window closes, or SIGINT / SIGTERM arrives.
int main()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr); // every thread started from here inherits it
    std::thread([set] {
        int sig = 0;
        sigwait(&set, &sig);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }).detach();

    auto window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window->makeKeyAndVisible();
    window->addSubview(ui::makeSampleScreen(window->bounds()));
    auto host = ui::SdlHost::open(*window, "Tembrix");
    if (!host) {
        fnd::log(host.message());
        return 1;
    }
    (*host)->run();
    return 0;
}
