/*
 * Ties callbacks to the main run loop: scheduled() gives the loop a shared pointer, firing runs
 * the callback, and invalidate() takes the entry out.
 */
#include "foundation/Timer.h"

#include "foundation/Clock.h"

#include <algorithm>

namespace fnd {

Timer::Timer(Key, double interval, Repeats repeats, Callback callback)
    : period(std::max(interval, 0.0001)),
      periodNanos(std::max<std::int64_t>(toNanoseconds(interval), 100000)), repeating(repeats),
      callback(std::move(callback))
{
}

std::shared_ptr<Timer> Timer::scheduled(double interval, Repeats repeats, Callback callback,
                                        RunLoopMode mode)
{
    auto timer = std::make_shared<Timer>(Key{}, interval, repeats, std::move(callback));
    RunLoop::main().addTimer(timer, nowNanoseconds() + timer->periodNanos, mode);
    return timer;
}

void Timer::fire()
{
    // Another thread may invalidate the timer after the loop has picked it; the callback is then
    // skipped.
    if (!valid.load()) return;
    // The callback may drop the last other reference.
    auto keep = shared_from_this();
    if (callback) callback(*this);
    if (repeating == Repeats::No) invalidate();
}

void Timer::fireFromLoop() { fire(); }

void Timer::invalidate()
{
    // The exchange lets only the first caller remove the entry.
    if (!valid.exchange(false)) return;
    RunLoop::main().removeTimer(this);
}

} // namespace fnd
