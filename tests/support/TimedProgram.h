#pragma once

#include "media/CommandRunner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

// The median of some figures; 0 when there are none.
inline double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// User and system seconds of the children this process has waited for.
inline double childCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    const auto sec = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

// A program a whole-process benchmark runs again and again, with the wall and CPU seconds
// (user and system, its own children's included) of each run.
struct TimedProgram
{
    std::string name;
    std::string path;
    std::vector<std::string> args;
    std::string output;
    std::vector<double> seconds;
    std::vector<double> cpuSeconds = {};
    std::function<void()> before = {}; // run before each run, untimed

    double median() const { return medianOf(seconds); }
    double cpuMedian() const { return medianOf(cpuSeconds); }
    // One run from a removed output; false (and a line on stderr) when it fails or writes
    // no output (when it is to write one).
    bool run()
    {
        std::error_code ec;
        if (!output.empty()) std::filesystem::remove(output, ec);
        if (before) before();
        const double cpu0 = childCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        const media::ProgramRun r = media::runProgram(path, args, {});
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = childCpuSeconds() - cpu0;
        if (!r.succeeded() || (!output.empty() && !std::filesystem::exists(output, ec))) {
            std::fprintf(stderr, "%s failed\n", name.c_str());
            return false;
        }
        seconds.push_back(s);
        cpuSeconds.push_back(cpu);
        return true;
    }
};

// One row: the wall and CPU medians, how many times realtime `audioSeconds` each is, and the
// cores the program kept busy (CPU over wall).
inline void printTimedRow(const TimedProgram& p, double audioSeconds)
{
    const double wall = p.median(), cpu = p.cpuMedian();
    std::printf("  %-32s wall %7.3f s %7.1fx realtime   cpu %7.3f s %7.1fx realtime   %4.1f "
                "cores\n",
                p.name.c_str(), wall, audioSeconds / wall, cpu, audioSeconds / cpu, cpu / wall);
}

// "A takes Rx B's wall time and Cx its CPU time" for two timed programs.
inline void printTimedRatio(const TimedProgram& a, const TimedProgram& b)
{
    std::printf("  %s takes %.2fx %s's wall time, %.2fx its cpu time\n", a.name.c_str(),
                a.median() / b.median(), b.name.c_str(), a.cpuMedian() / b.cpuMedian());
}

// Runs every program `runs` times in turn, each round starting one further on, so that no
// program always follows the same one; false at the first failure.
inline bool runAlternately(const std::vector<TimedProgram*>& programs, int runs)
{
    for (int r = 0; r < runs; ++r)
        for (size_t i = 0; i < programs.size(); ++i)
            if (!programs[(i + size_t(r)) % programs.size()]->run()) return false;
    return true;
}

// A benchmark's scratch folder, temp/tembrix-bench-NAME-PID, made at once and removed with
// what it holds when it goes out of scope.
struct ScratchFolder
{
    explicit ScratchFolder(const std::string& name)
        : dir(std::filesystem::temp_directory_path() /
              ("tembrix-bench-" + name + "-" + std::to_string(getpid())))
    {
        std::error_code e;
        std::filesystem::create_directories(dir, e);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder()
    {
        std::error_code e;
        std::filesystem::remove_all(dir, e);
    }

    const std::filesystem::path dir;
};
