#include "Main/AppDelegate.h"
#include "Main/ShareHandoff.h"

#include "audio/film/Player.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "ui/app/Application.h"
#include "ui/app/DemoFlow.h"

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Background blocks finish before the static objects they use are destroyed; one that still
// runs after a while is not waited for, and then the statics are left as they are.
int finish(int code)
{
    if (fnd::stopGlobalQueue(10)) return code;
    fnd::log("background work still runs at exit; ending without it");
    std::quick_exit(code);
}

int run(int argc, char** argv);

} // namespace

// Process entry: runs the app in a window until the window closes, or SIGINT / SIGTERM
// arrives. `--share FILE...` hands each file to the app as another program's share does: it
// goes into the shared container and its "Tembrix://" address to the running app (or to this
// one). `--share` with no file (a desktop entry's empty %F) starts the app as it is.
// `--demo-ui` shows the UI layer's screens demo instead.
int main(int argc, char** argv)
{
    return finish(run(argc, argv));
}

namespace {

int run(int argc, char** argv)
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

    std::vector<std::string> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--demo-ui") {
            auto openFilm = [](const std::string& path) {
                auto player = audio::Player::make(path);
                player->play();
                return std::shared_ptr<media::VideoFrameSource>(player);
            };
            return ui::applicationMain(argc, argv, std::make_shared<ui::DemoDelegate>(openFilm));
        }
        if (arg == "--share") {
            for (; i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--"; ++i) {
                auto url = ShareHandoff::placeInSharedContainer(argv[i + 1]);
                if (!url) return 1;
                args.push_back(*url);
            }
        } else {
            args.emplace_back(arg);
        }
    }
    std::vector<char*> cargs;
    for (auto& a : args)
        cargs.push_back(a.data());
    auto app = std::make_shared<AppDelegate>();
    return ui::applicationMain(static_cast<int>(cargs.size()), cargs.data(), app);
}

} // namespace
