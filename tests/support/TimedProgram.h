#pragma once

#include "media/CommandRunner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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

// Removes a benchmark's scratch folder when it goes out of scope.
struct ScratchFolder
{
    std::filesystem::path dir;
    ~ScratchFolder()
    {
        std::error_code e;
        std::filesystem::remove_all(dir, e);
    }
};
