#include <csignal>
#include <cstdio>

// Process entry: waits until the user quits with a signal.
int main()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    std::fprintf(stderr, "Tembrix running; Ctrl+C quits.\n");
    int sig = 0;
    sigwait(&set, &sig);
    return 0;
}
