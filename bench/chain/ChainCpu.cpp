// Times tembrix-render's full project (8 tracks of 3 minutes through fades, delay, ten EQ
// bands, pan, distortion and reverb) as a whole process pinned to one core, and prints the
// median CPU seconds and how many times faster than real time that is.
//   chain-cpu [RUNS] [CPU]   RUNS renders (default 5) on processor CPU (default: the last one
//                            this process may use)
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kProjectSeconds = 180;

struct Run
{
    bool ok = false;
    double cpu = 0;  // user + system, all threads
    double wall = 0; // from fork to reaping
};

double seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// Runs `args` pinned to `cpu` (or unpinned for -1), its output sent to /dev/null.
Run run(const std::vector<std::string>& args, int cpu)
{
    timespec t0{}, t1{};
    clock_gettime(CLOCK_MONOTONIC, &t0);
    const pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        if (cpu >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
            if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(126);
        }
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage use{};
    if (wait4(pid, &status, 0, &use) != pid) return {};
    clock_gettime(CLOCK_MONOTONIC, &t1);
    Run r;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.cpu = seconds(use.ru_utime) + seconds(use.ru_stime);
    r.wall = double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) / 1e9;
    return r;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int lastAllowedCpu()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    int last = 0;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) last = c;
    return last;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int cpu = argc > 2 ? std::atoi(argv[2]) : lastAllowedCpu();
    const std::string render =
        (fs::path(fs::read_symlink("/proc/self/exe")).parent_path() / "tembrix-render").string();
    std::error_code ec;
    const fs::path home = fs::temp_directory_path() / ("chain-cpu-" + std::to_string(getpid()));
    fs::create_directories(home, ec);
    const std::string out = (home / "out.wav").string();

    int failed = 0;
    std::vector<double> cpus, walls;
    if (!run({render, "--make", home.string(), "full"}, -1).ok) {
        std::fprintf(stderr, "chain-cpu: could not make the project in %s\n", home.c_str());
        failed = 1;
    }
    for (int i = 0; i < runs && !failed; ++i) {
        const Run r = run({render, home.string(), out}, cpu);
        if (!r.ok) {
            std::fprintf(stderr, "chain-cpu: the render failed\n");
            failed = 1;
            break;
        }
        cpus.push_back(r.cpu);
        walls.push_back(r.wall);
    }
    fs::remove_all(home, ec);
    if (failed) return 1;

    double load[3] = {};
    const bool loadKnown = getloadavg(load, 3) > 0;
    const double cpuSeconds = median(cpus);
    const double wallSeconds = median(walls);
    std::printf("full chain 8 x 3 min, one core (cpu %d), median of %d: %.2f CPU-s, %.2f s wall, "
                "%.1fx realtime per core by CPU, %.1fx by wall (target >= 60x, <= 3 CPU-s)",
                cpu, runs, cpuSeconds, wallSeconds, kProjectSeconds / cpuSeconds,
                kProjectSeconds / wallSeconds);
    if (loadKnown) std::printf(", load %.1f", load[0]);
    std::printf("\n");
    return 0;
}
