#pragma once

namespace fnd {

// Monotonic seconds. While the virtual clock is on, this is the virtual time instead.
// Wall-clock time (seconds since 1970) lives in Date.h.
double now();

// A clock that tests drive by hand, so that long timers and delays run without waiting.
// The run loop jumps it forward to the next due timer while it pumps (RunLoop::runUntil).
namespace VirtualClock {

// Starts virtual time at the current monotonic time; calling it again restarts from there.
void enable();
void disable();
bool isEnabled();
// Moves virtual time forward by `seconds` (negative values are ignored). Wakes the run loop.
void advance(double seconds);
// Moves virtual time forward to `time` when it lies ahead; never moves it back.
void advanceTo(double time);

} // namespace VirtualClock
} // namespace fnd
