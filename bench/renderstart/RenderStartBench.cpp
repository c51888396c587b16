// The render program's start-up as a whole process (`tembrix-render --version`: the loader,
// the static set-up and the exit) beside an empty C++ program's, alternated, medians of wall
// and CPU time, with the machine's load.
#include "support/TimedProgram.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 41;
constexpr double kTargetSeconds = 0.030;

void printRow(const TimedProgram& p)
{
    std::printf("  %-36s wall %6.1f ms   cpu %6.1f ms\n", p.name.c_str(), p.median() * 1e3,
                p.cpuMedian() * 1e3);
}

} // namespace

int main()
{
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    TimedProgram render{
        "tembrix-render --version", (here / "tembrix-render").string(), {"--version"}, {}, {}};
    TimedProgram empty{"empty program", (here / "empty-program").string(), {}, {}, {}};

    double load[1] = {0};
    getloadavg(load, 1);
    std::printf("render program start-up, median of %d alternated runs at a load of %.1f:\n", kRuns,
                load[0]);
    if (!runAlternately({&render, &empty}, kRuns)) return 1;
    printRow(render);
    printRow(empty);
    printTimedRatio(render, empty);
    std::printf("  target under %.0f ms: %s\n", kTargetSeconds * 1e3,
                render.median() < kTargetSeconds ? "met" : "NOT met");
    return 0;
}
