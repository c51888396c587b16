#include "foundation/Log.h"
#include "ui/app/DemoFlow.h"
#include "ui/Screen.h"
#include "ui/Window.h"
#include "ui/sample/SampleScreen.h"
#include "ui/sdl/SdlHost.h"

#include <SDL.h>

#include <csignal>
#include <string_view>
#include <thread>

// Process entry: shows the sample screen in a window and runs the main run loop until the
// window closes, or SIGINT / SIGTERM arrives. --demo-ui shows the screens demo instead.
int main(int argc, char** argv)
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

    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--demo-ui")
            return ui::applicationMain(argc, argv, std::make_shared<ui::DemoDelegate>());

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
