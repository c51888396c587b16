/*
 * Runs posted blocks, delayed blocks and timers on the loop's thread, while other threads add work
 * under one mutex. Immediate blocks queue in `blocks`; delayed blocks and timers share
 * `scheduled`, ordered by due time and then by sequence number. run() and runUntil() alternate
 * between pump(), which runs what is due with the lock released, and waitForWork(), which sleeps
 * or moves the virtual clock. The mutex is not recursive and notifyWaiters() takes it, so callers
 * must let go of it first.
 */
#include "foundation/RunLoop.h"

#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/Guarded.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"

#include <chrono>
#include <exception>
#include <limits>
#include <string>

namespace fnd {
namespace {

// Stands both for "no deadline" and for "nothing scheduled"; it compares later than any real due
// time, so std::min works without a special case.
constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();

} // namespace

namespace detail {
void markMainThread();
}

RunLoop& RunLoop::main()
{
    static RunLoop* loop = new RunLoop(); // never destroyed: other threads may post at exit
    return *loop;
}

void RunLoop::run()
{
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (stopRequested) {
                // Clearing the flag uses up the request, so a later run() does not return at once.
                stopRequested = false;
                return;
            }
        }
        pump();
        waitForWork(never, true);
    }
}

void RunLoop::stop()
{
    {
        std::lock_guard lock(mutex);
        stopRequested = true;
    }
    notifyWaiters();
}

int RunLoop::pump()
{
    detail::markMainThread();
    int ran = 0;
    std::deque<std::function<void()>> ready;
    std::uint64_t seqLimit = 0;
    {
        std::lock_guard lock(mutex);
        // Blocks posted from here on land in the emptied queue and wait for the next pump, so a
        // block that posts itself again cannot keep this call going.
        ready.swap(blocks);
        // Entries added or rescheduled after this point get a seq of at least seqLimit and are
        // passed over below. With nextSeq at 7, a repeating timer that fires is given seq 7 or
        // higher and cannot fire again in this pump, however short its period.
        seqLimit = nextSeq;
    }
    for (auto& block : ready) {
        detail::runGuarded("run loop", block);
        ++ran;
    }
    ready.clear();

    // Read after the blocks have run, so the time they took counts towards what is due; it then
    // stays fixed for the rest of the pump.
    const std::int64_t time = nowNanoseconds();
    for (;;) {
        std::function<void()> block;
        std::shared_ptr<Timer> timer;
        {
            std::lock_guard lock(mutex);
            // Searched afresh each round, since the callback just run may have added or removed
            // entries and changed the mode while the lock was free.
            const int i = earliestDue(time, seqLimit);
            if (i < 0) break;
            Scheduled& entry = scheduled[i];
            if (entry.timer && entry.timer->repeats()) {
                timer = entry.timer;
                // Whole periods from the first due time: the phase never drifts.
                const std::int64_t period = timer->periodNanoseconds();
                // With due 100, period 30 and time 175, next starts at 130, which has passed; (45
                // / 30 + 1) * 30 adds 60 and gives 190, three whole periods after 100.
                std::int64_t next = entry.due + period;
                if (next <= time) next += ((time - next) / period + 1) * period;
                entry.due = next;
                entry.seq = nextSeq++;
            } else {
                // A one-time entry leaves the list before it runs, so nothing can pick it a second
                // time. `entry` dangles after the erase, hence the moves first.
                timer = std::move(entry.timer);
                block = std::move(entry.block);
                scheduled.erase(scheduled.begin() + i);
            }
        }
        if (timer) {
            // Called without the lock, because the callback may post work or invalidate the timer,
            // and both take the mutex. The local pointer keeps the timer alive meanwhile.
            detail::runGuarded("run loop", [&] { timer->fireFromLoop(); });
        } else {
            detail::runGuarded("run loop", block);
        }
        ++ran;
    }
    return ran;
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds)
{
    const std::int64_t deadline = nowNanoseconds() + toNanoseconds(timeoutSeconds);
    for (;;) {
        pump();
        if (done && done()) return true;
        if (!waitForWork(deadline, false)) {
            // Time is up: one last pass runs what came due while waiting, so `done` gets its final
            // check on up-to-date state.
            pump();
            return done && done();
        }
    }
}

bool RunLoop::waitForWork(std::int64_t deadline, bool honourStop)
{
    std::unique_lock lock(mutex);
    for (;;) {
        // True only tells the caller to look again. A stop request counts for run() alone;
        // runUntil() passes false and leaves the flag for it.
        if (!blocks.empty() || (honourStop && stopRequested)) return true;
        const std::int64_t time = nowNanoseconds();
        const std::int64_t next = nextDueLocked();
        if (next <= time) return true;
        if (time >= deadline) return false;
        const std::int64_t target = std::min(next, deadline);
        if (VirtualClock::isEnabled()) {
            if (backgroundWork > 0) {
                // Let the caller look again once something changed: the work may have been
                // what it waits for. The clock stands still meanwhile: the rest of the wait
                // passes in real time.
                if (deadline == never) {
                    wakeup.wait(lock);
                } else if (wakeup.wait_for(lock, std::chrono::nanoseconds(deadline - time)) ==
                           std::cv_status::timeout) {
                    return false;
                }
                return true;
            }
            if (target == never) {
                wakeup.wait(lock);
                continue;
            }
            // Other threads can change the queues while the lock is free for the jump, so the loop
            // goes back and checks the work and the time again.
            lock.unlock();
            VirtualClock::advanceToNanoseconds(target);
            lock.lock();
            continue;
        }
        if (target == never) {
            wakeup.wait(lock);
        } else {
            // The result is ignored: after a notification, a timeout or a spurious wake-up, the
            // next round decides from the queues and the clock.
            wakeup.wait_for(lock, std::chrono::nanoseconds(target - time));
        }
    }
}

int RunLoop::earliestDue(std::int64_t time, std::uint64_t seqLimit) const
{
    int best = -1;
    for (int i = 0; i < static_cast<int>(scheduled.size()); ++i) {
        const Scheduled& e = scheduled[i];
        if (e.due > time || e.seq >= seqLimit || !runsNow(e.mode)) continue;
        // Entries due at the same moment run in the order of their seq, that is, as they were
        // added or last rescheduled.
        if (best < 0 || e.due < scheduled[best].due ||
            (e.due == scheduled[best].due && e.seq < scheduled[best].seq)) {
            best = i;
        }
    }
    return best;
}

std::int64_t RunLoop::nextDueLocked() const
{
    std::int64_t next = never;
    for (const Scheduled& e : scheduled) {
        if (runsNow(e.mode)) next = std::min(next, e.due);
    }
    return next;
}

bool RunLoop::runsNow(RunLoopMode mode) const
{
    // The mode pushed last is the current one, and an empty stack means Default. While Tracking is
    // on top, a Default entry stays in the list, overdue if need be, until the mode is popped.
    const RunLoopMode current = modes.empty() ? RunLoopMode::Default : modes.back();
    return mode == RunLoopMode::Common || mode == current;
}

RunLoopMode RunLoop::currentMode() const
{
    std::lock_guard lock(mutex);
    return modes.empty() ? RunLoopMode::Default : modes.back();
}

void RunLoop::pushMode(RunLoopMode mode)
{
    {
        std::lock_guard lock(mutex);
        modes.push_back(mode);
    }
    notifyWaiters();
}

void RunLoop::popMode()
{
    {
        std::lock_guard lock(mutex);
        if (!modes.empty()) modes.pop_back();
    }
    notifyWaiters();
}

void RunLoop::post(std::function<void()> block)
{
    {
        std::lock_guard lock(mutex);
        blocks.push_back(std::move(block));
    }
    notifyWaiters();
}

void RunLoop::postAfter(double seconds, std::function<void()> block)
{
    const std::int64_t due = nowNanoseconds() + toNanoseconds(seconds);
    {
        std::lock_guard lock(mutex);
        scheduled.push_back({due, nextSeq++, RunLoopMode::Common, std::move(block), nullptr});
    }
    notifyWaiters();
}

std::optional<double> RunLoop::secondsUntilNextWork() const
{
    std::lock_guard lock(mutex);
    if (!blocks.empty()) return 0.0;
    const std::int64_t next = nextDueLocked();
    if (next == never) return std::nullopt;
    // Overdue work gives 0, not a negative wait.
    return double(std::max<std::int64_t>(0, next - nowNanoseconds())) / 1e9;
}

void RunLoop::wake()
{
    // Taking the lock orders this wake-up after a waiter's last check.
    { std::lock_guard lock(mutex); }
    notifyWaiters();
}

void RunLoop::setWakeHandler(std::function<void()> handler)
{
    std::lock_guard lock(mutex);
    wakeHandler = handler ? std::make_shared<const std::function<void()>>(std::move(handler)) : nullptr;
}

void RunLoop::notifyWaiters()
{
    wakeup.notify_all();
    std::shared_ptr<const std::function<void()>> handler;
    {
        std::lock_guard lock(mutex);
        // Copied under the lock but called without it, so the handler may call back into the loop.
        // The shared pointer keeps it alive if setWakeHandler() replaces it during the call.
        handler = wakeHandler;
    }
    if (handler) (*handler)();
}

void RunLoop::backgroundWorkBegan()
{
    std::lock_guard lock(mutex);
    // Must be paired with one backgroundWorkEnded(): while the count is above zero, waitForWork()
    // does not advance the virtual clock.
    ++backgroundWork;
}

void RunLoop::backgroundWorkEnded()
{
    {
        std::lock_guard lock(mutex);
        --backgroundWork;
    }
    notifyWaiters();
}

void RunLoop::clockJumped(std::int64_t nanoseconds)
{
    {
        std::lock_guard lock(mutex);
        for (Scheduled& e : scheduled)
            e.due += nanoseconds;
    }
    notifyWaiters();
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer, std::int64_t due, RunLoopMode mode)
{
    {
        std::lock_guard lock(mutex);
        scheduled.push_back({due, nextSeq++, mode, {}, timer});
    }
    notifyWaiters();
}

// Finds nothing for a one-shot timer that pump() has already taken out, and then changes nothing.
void RunLoop::removeTimer(const Timer* timer)
{
    std::shared_ptr<Timer> released; // destroyed after the lock is let go
    std::lock_guard lock(mutex);
    for (auto it = scheduled.begin(); it != scheduled.end(); ++it) {
        if (it->timer.get() == timer) {
            released = std::move(it->timer);
            scheduled.erase(it);
            break;
        }
    }
}

} // namespace fnd
