#pragma once

#include <cstdint>

namespace fnd {

// Monotonic seconds. While the virtual clock is on, this is the virtual time instead.
// Wall-clock time (seconds since 1970) lives in Date.h. Whatever schedules or decides reads
// this; the few places that need the machine's clock (device pacing, measuring work, waits on
// other processes) are named in tests/app/ClockReadsTest.cpp, which fails on any other.
double now();
// The same clock in whole nanoseconds, which timers count in so that their due times stay exact.
std::int64_t nowNanoseconds();

// Seconds as whole nanoseconds, rounded; 0 for what is not above 0, and bounded far below
// the overflow of a sum of two of them.
std::int64_t toNanoseconds(double seconds);

// A clock that tests drive by hand, so that long timers and delays run without waiting.
// The run loop jumps it forward to the next due timer while it pumps (RunLoop::runUntil).
namespace VirtualClock {

// Where virtual time starts: the same on every machine, whatever its uptime.
constexpr double defaultStart = 1000;

// Starts virtual time at `start` seconds; calling it again restarts from there. Switching
// clocks (here and in disable()) keeps what is left of every pending timer and delay.
void enable(double start = defaultStart);
void disable();
bool isEnabled();
// Moves virtual time forward by `seconds` (negative values are ignored). Wakes the run loop.
void advance(double seconds);
// Moves virtual time forward to `time` when it lies ahead; never moves it back.
void advanceTo(double time);
// The same in nanoseconds as nowNanoseconds() counts them.
void advanceToNanoseconds(std::int64_t time);

} // namespace VirtualClock
} // namespace fnd
