#include "foundation/Clock.h"

#include "foundation/RunLoop.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace fnd {
namespace {

std::atomic<bool> virtualOn{false};
std::mutex virtualMutex;
double virtualTime = 0; // guarded by virtualMutex

double monotonic()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

double now()
{
    if (!virtualOn.load(std::memory_order_acquire)) return monotonic();
    std::lock_guard lock(virtualMutex);
    return virtualTime;
}

namespace VirtualClock {

void enable()
{
    {
        std::lock_guard lock(virtualMutex);
        virtualTime = monotonic();
    }
    virtualOn.store(true, std::memory_order_release);
}

void disable()
{
    virtualOn.store(false, std::memory_order_release);
    RunLoop::main().wake();
}

bool isEnabled() { return virtualOn.load(std::memory_order_acquire); }

void advance(double seconds)
{
    if (!(seconds > 0)) return;
    {
        std::lock_guard lock(virtualMutex);
        virtualTime += seconds;
    }
    RunLoop::main().wake();
}

void advanceTo(double time)
{
    {
        std::lock_guard lock(virtualMutex);
        if (!(time > virtualTime)) return;
        virtualTime = time;
    }
    RunLoop::main().wake();
}

} // namespace VirtualClock
} // namespace fnd
