#include "foundation/Log.h"
#include "foundation/RunLoop.h"

#include <csignal>
#include <thread>

// Process entry: runs the main run loop until SIGINT or SIGTERM.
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
        fnd::RunLoop::main().stop();
    }).detach();
    fnd::log("Tembrix running; Ctrl+C quits.");
    fnd::RunLoop::main().run();
    return 0;
}
