/*
 * Time is counted in whole nanoseconds, read from the steady clock or, while the atomic flag is
 * on, from a counter moved by hand. Seconds become nanoseconds through one bounded conversion, so
 * both clocks share a unit. Switching clocks reports the difference in readings to the main run
 * loop, while advancing the counter only wakes it.
 */
#include "foundation/Clock.h"

#include "foundation/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace fnd {
namespace {

// About 73 years: sums of a few such values never overflow.
constexpr std::int64_t kMaxNanoseconds = INT64_MAX / 4;

std::atomic<bool> virtualOn{false};
std::mutex virtualMutex;
std::int64_t virtualNanos = 0; // guarded by virtualMutex

std::int64_t monotonic()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// Any time as whole nanoseconds, rounded and bounded like toNanoseconds.
std::int64_t timeToNanoseconds(double seconds)
{
    if (std::isnan(seconds)) return 0;
    const double ns = seconds * 1e9;
    // The bounds are tested as doubles because the result of llround is unspecified for values
    // outside its range.
    if (ns >= double(kMaxNanoseconds)) return kMaxNanoseconds;
    if (ns <= -double(kMaxNanoseconds)) return -kMaxNanoseconds;
    return std::llround(ns);
}

// The clock goes from `before` to the new reading: pending timers keep their delays.
void switched(std::int64_t before)
{
    // Going from a reading of 50 s to a virtual start of 1000 s reports a jump of +950 s.
    RunLoop::main().clockJumped(nowNanoseconds() - before);
}

} // namespace

std::int64_t toNanoseconds(double seconds)
{
    // Written as a negated test so that NaN, which fails every comparison, gives 0 as well.
    if (!(seconds > 0)) return 0;
    return timeToNanoseconds(seconds);
}

std::int64_t nowNanoseconds()
{
    if (!virtualOn.load(std::memory_order_acquire)) return monotonic();
    std::lock_guard lock(virtualMutex);
    return virtualNanos;
}

double now()
{
    return double(nowNanoseconds()) / 1e9;
}

namespace VirtualClock {

void enable(double start)
{
    const std::int64_t before = nowNanoseconds();
    {
        std::lock_guard lock(virtualMutex);
        virtualNanos = timeToNanoseconds(start);
    }
    // The start value is stored before the flag is raised, so a reader that sees the flag on also
    // finds that value.
    virtualOn.store(true, std::memory_order_release);
    switched(before);
}

void disable()
{
    const std::int64_t before = nowNanoseconds();
    virtualOn.store(false, std::memory_order_release);
    switched(before);
}

bool isEnabled() { return virtualOn.load(std::memory_order_acquire); }

void advance(double seconds)
{
    const std::int64_t step = toNanoseconds(seconds);
    if (step == 0) return;
    {
        std::lock_guard lock(virtualMutex);
        virtualNanos = std::min(virtualNanos + step, kMaxNanoseconds);
    }
    RunLoop::main().wake();
}

void advanceTo(double time)
{
    advanceToNanoseconds(timeToNanoseconds(time));
}

void advanceToNanoseconds(std::int64_t target)
{
    {
        // The lock ends before the wake, so the woken loop can read the time without blocking on
        // it.
        std::lock_guard lock(virtualMutex);
        if (target <= virtualNanos) return;
        virtualNanos = target;
    }
    RunLoop::main().wake();
}

} // namespace VirtualClock
} // namespace fnd
