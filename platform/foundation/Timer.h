#pragma once

#include "foundation/RunLoop.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace fnd {

enum class Repeats
{
    No,
    Yes,
};

// A timer on the main run loop. The loop keeps a valid timer alive; invalidate() releases it.
// Scheduling and firing happen on the main thread; invalidate() and isValid() from any thread.
class Timer : public std::enable_shared_from_this<Timer>
{
public:
    using Callback = std::function<void(Timer&)>;

    // Schedules a timer that first fires `interval` seconds from now (at least 0.1 ms).
    // A repeating timer keeps its phase: firings missed while the loop was busy are skipped.
    static std::shared_ptr<Timer> scheduled(double interval, Repeats repeats, Callback callback,
                                            RunLoopMode mode = RunLoopMode::Default);

    // Runs the callback now, leaving the schedule of a repeating timer as it is; a one-shot
    // timer is invalidated afterwards. Nothing happens once the timer is invalid.
    void fire();
    void invalidate();
    bool isValid() const { return valid.load(); }

    double interval() const { return period; }
    // The interval as the run loop counts it.
    std::int64_t periodNanoseconds() const { return periodNanos; }
    bool repeats() const { return repeating == Repeats::Yes; }

    // Only for the run loop.
    struct Key
    {
    };
    Timer(Key, double interval, Repeats repeats, Callback callback);

private:
    friend class RunLoop;
    void fireFromLoop();

    double period;
    std::int64_t periodNanos;
    Repeats repeating;
    Callback callback;
    std::atomic<bool> valid{true};
};

} // namespace fnd
