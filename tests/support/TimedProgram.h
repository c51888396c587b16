#pragma once

#include "media/CommandRunner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

// A program a whole-process benchmark runs again and again, with the seconds of each run.
struct TimedProgram
{
    std::string name;
    std::string path;
    std::vector<std::string> args;
    std::string output;
    std::vector<double> seconds;

    double median() const
    {
        std::vector<double> s = seconds;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[s.size() / 2];
    }
    // One run from a removed output; false (and a line on stderr) when it fails or writes
    // no output.
    bool run()
    {
        std::error_code ec;
        std::filesystem::remove(output, ec);
        const auto t0 = std::chrono::steady_clock::now();
        const media::ProgramRun r = media::runProgram(path, args, {});
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!r.succeeded() || !std::filesystem::exists(output, ec)) {
            std::fprintf(stderr, "%s failed\n", name.c_str());
            return false;
        }
        seconds.push_back(s);
        return true;
    }
};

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
