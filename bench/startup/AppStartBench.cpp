// The app from its start to its first drawn frame, as a user sees it: the program is started
// on a fresh X server of its own (Xvfb), and the time runs until the window's middle shows
// anything but the black root; then the app is stopped. One run makes the home first (not
// counted); the median of the runs is printed with the spread, beside the machine's load.
#include "support/TimedProgram.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 9;
constexpr auto kBound = std::chrono::seconds(30); // a start that takes longer has failed

// Starts a program with `env` added to this one's; its output goes nowhere.
pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            int keepFd = -1)
{
    const pid_t pid = fork();
    if (pid != 0) return pid;
    for (const std::string& e : env)
        putenv(const_cast<char*>(e.c_str()));
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd) close(fd);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Whether the 16 x 16 square in the middle of the screen holds any pixel that is not black.
bool drawn(Display* d)
{
    const int screen = DefaultScreen(d);
    const int x = DisplayWidth(d, screen) / 2 - 8, y = DisplayHeight(d, screen) / 2 - 8;
    XImage* image = XGetImage(d, RootWindow(d, screen), x, y, 16, 16, AllPlanes, ZPixmap);
    if (!image) return false;
    bool any = false;
    for (int i = 0; i < 16 && !any; ++i)
        for (int j = 0; j < 16 && !any; ++j)
            any = (XGetPixel(image, i, j) & 0xffffff) != 0;
    XDestroyImage(image);
    return any;
}

// Polls `done` until it holds or the bound passes; whether it held.
template <typename Done> bool waitFor(Done done)
{
    const auto until = Clock::now() + kBound;
    while (!done()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

} // namespace

int main()
{
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    const std::string app = (here.parent_path() / "app" / "tembrix").string();
    const ScratchFolder scratch("start");

    // An X server of our own, on a display it picks; it writes the number into the pipe.
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return 1;
    const pid_t xvfb = start({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-br", "-nolisten",
                              "tcp", "-screen", "0", "1280x1024x24"},
                             {}, pipeFds[1]);
    close(pipeFds[1]);
    char number[16] = {};
    const ssize_t got = read(pipeFds[0], number, sizeof number - 1);
    close(pipeFds[0]);
    const std::string display = ":" + std::string(number, size_t(std::max<ssize_t>(got, 0)));
    Display* d = got > 0 ? XOpenDisplay(display.substr(0, display.find('\n')).c_str()) : nullptr;
    if (!d) {
        std::fprintf(stderr, "no X server at \"%s\"\n", display.c_str());
        kill(xvfb, SIGTERM);
        return 1;
    }
    const std::vector<std::string> env = {"DISPLAY=" + display.substr(0, display.find('\n')),
                                          "TEMBRIX_HOME=" + (scratch.dir / "home").string()};

    std::vector<double> seconds, cpu;
    bool ok = true;
    for (int r = 0; r <= kRuns && ok; ++r) {
        const auto t0 = Clock::now();
        const pid_t pid = start({app}, env);
        ok = waitFor([&] { return drawn(d); });
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        kill(pid, SIGTERM);
        int status = 0;
        rusage use{};
        wait4(pid, &status, 0, &use);
        ok = ok && waitFor([&] { return !drawn(d); });
        if (r == 0) continue; // the home is made
        seconds.push_back(s);
        cpu.push_back(double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                      double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6);
    }
    XCloseDisplay(d);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    if (!ok) {
        std::fprintf(stderr, "the app drew no frame\n");
        return 1;
    }
    double load[1] = {0};
    getloadavg(load, 1);
    std::sort(seconds.begin(), seconds.end());
    std::printf("app start to first drawn frame (Xvfb), %d runs at a load of %.1f:\n", kRuns,
                load[0]);
    std::printf("  median %.0f ms (%.0f to %.0f ms); cpu of a whole run, start to stop, %.0f ms\n",
                1000 * medianOf(seconds), 1000 * seconds.front(), 1000 * seconds.back(),
                1000 * medianOf(cpu));
    return 0;
}
