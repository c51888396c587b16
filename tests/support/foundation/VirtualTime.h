#pragma once

#include "foundation/Clock.h"
#include "foundation/RunLoop.h"

#include <algorithm>

// Virtual time for one test: timers and delays run when the test pumps the main run loop,
// without waiting. Restores the real clock afterwards.
class VirtualTime
{
public:
    explicit VirtualTime(double start = fnd::VirtualClock::defaultStart)
    {
        fnd::VirtualClock::enable(start);
    }
    ~VirtualTime()
    {
        fnd::RunLoop::main().pump();
        fnd::VirtualClock::disable();
    }
    VirtualTime(const VirtualTime&) = delete;
    VirtualTime& operator=(const VirtualTime&) = delete;
};

// Starts of the virtual clock around the uptimes at which doubles of seconds grow coarse
// (2^11 s and up): a test that must hold on every machine runs under each.
inline constexpr double kClockStarts[] = {
    fnd::VirtualClock::defaultStart, 3000.3, 6000.7, 40000.1, 100000.9, 1000000.3,
};

// Moves the virtual clock on by `seconds`, running the main run loop's timers and blocks as
// they come due, then what those queued: a bounded number of turns, for blocks that queue
// themselves again.
inline void runVirtualClock(double seconds)
{
    seconds = std::max(0.0, seconds);
    const double end = fnd::now() + seconds;
    auto& loop = fnd::RunLoop::main();
    loop.runUntil([&] { return fnd::now() >= end; }, seconds);
    fnd::VirtualClock::advanceTo(end);
    for (int turn = 0; turn < 100 && loop.pump() > 0; ++turn) {
    }
}
