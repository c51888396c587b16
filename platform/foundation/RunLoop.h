#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <optional>
#include <vector>

namespace fnd {

class Timer;

// Default: ordinary running. Tracking: while the user drags a scroll view; timers of the
// default mode wait. Common: a timer in this mode fires in both.
enum class RunLoopMode
{
    Default,
    Tracking,
    Common,
};

// The main thread's loop: runs main-queue blocks, delayed blocks and timers.
// The loop's thread is the one that calls run(), pump() or runUntil(); in tests that is the
// test's own thread.
class RunLoop
{
public:
    static RunLoop& main();

    // Runs until stop() is called (from any thread). A stop() that comes before run() makes
    // the next run() return at once.
    void run();
    void stop();

    // Runs every block that is queued and every timer and delayed block that is due now, once.
    // Returns how many ran.
    int pump();

    // Pumps until `done` returns true or `timeoutSeconds` pass on fnd::now(); returns `done()`.
    // With the virtual clock on, it jumps virtual time to the next due timer or delayed block
    // instead of sleeping, once the work queued on the background queues has finished.
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds);

    // Main thread only.
    RunLoopMode currentMode() const;
    void pushMode(RunLoopMode mode);
    void popMode();

    // Any thread. Blocks run in every mode, in the order they were posted.
    void post(std::function<void()> block);
    void postAfter(double seconds, std::function<void()> block);

    // Seconds until the next work is due in the current mode (0 when a block is waiting),
    // nothing when no work is scheduled. For an outside event loop that drives this one.
    std::optional<double> secondsUntilNextWork() const;

    // Wakes a waiting loop (any thread).
    void wake();
    // Also called (on the waking thread) whenever work arrives, so that an outside event loop
    // that waits instead of run() can wake up and pump. Empty to remove.
    void setWakeHandler(std::function<void()> handler);

    // Used by the dispatch queues: background work in flight keeps the virtual clock still.
    void backgroundWorkBegan();
    void backgroundWorkEnded();

    // Used by the clock when it is switched: every pending timer and delayed block moves by
    // `nanoseconds`, so that what is left of its delay stays the same.
    void clockJumped(std::int64_t nanoseconds);

private:
    friend class Timer;
    RunLoop() = default;

    struct Scheduled
    {
        std::int64_t due = 0; // nanoseconds on the clock of fnd::nowNanoseconds()
        std::uint64_t seq = 0;
        RunLoopMode mode = RunLoopMode::Common;
        std::function<void()> block;
        std::shared_ptr<Timer> timer;
    };

    void addTimer(const std::shared_ptr<Timer>& timer, std::int64_t due, RunLoopMode mode);
    void removeTimer(const Timer* timer);
    // Waits until something is due; false when `deadline` passed first.
    bool waitForWork(std::int64_t deadline, bool honourStop);
    // Index of the earliest entry due by `time` that may run now, or -1. Needs the lock.
    int earliestDue(std::int64_t time, std::uint64_t seqLimit) const;
    std::int64_t nextDueLocked() const;
    bool runsNow(RunLoopMode mode) const;
    void notifyWaiters();

    mutable std::mutex mutex;
    std::condition_variable wakeup;
    std::deque<std::function<void()>> blocks;
    std::vector<Scheduled> scheduled;
    std::vector<RunLoopMode> modes;
    std::uint64_t nextSeq = 0;
    std::shared_ptr<const std::function<void()>> wakeHandler; // guarded by mutex
    int backgroundWork = 0;
    bool stopRequested = false;
};

} // namespace fnd
