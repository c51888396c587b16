#pragma once

#include "foundation/Clock.h"
#include "foundation/RunLoop.h"

// Virtual time for one test: timers and delays run when the test pumps the main run loop,
// without waiting. Restores the real clock afterwards.
class VirtualTime
{
public:
    VirtualTime() { fnd::VirtualClock::enable(); }
    ~VirtualTime()
    {
        fnd::RunLoop::main().pump();
        fnd::VirtualClock::disable();
    }
    VirtualTime(const VirtualTime&) = delete;
    VirtualTime& operator=(const VirtualTime&) = delete;
};
