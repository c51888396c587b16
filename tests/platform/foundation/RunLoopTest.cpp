/*
 * Drives the main run loop through timers, queued blocks, modes, wake-ups and stops, mostly on a
 * virtual clock so that waits of minutes need not pass in real time. Tests schedule work, let
 * runUntil or pump carry it out, then compare the recorded counts or times. The loop is shared by
 * all tests here, so repeating timers are invalidated and the wake handler is cleared before the
 * locals they capture go away.
 */
#include "foundation/RunLoop.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/Timer.h"
#include "support/foundation/VirtualTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using fnd::Repeats;
using fnd::RunLoop;
using fnd::RunLoopMode;
using fnd::Timer;

TEST(RunLoop, TimersAndDelayedBlocksFireInOrderOnTheVirtualClock)
{
    VirtualTime clock;
    auto& loop = RunLoop::main();
    const double t0 = fnd::now();
    std::vector<std::pair<std::string, double>> fired;
    auto note = [&](std::string what) { fired.emplace_back(std::move(what), fnd::now() - t0); };

    auto longTimer = Timer::scheduled(300, Repeats::No, [&](Timer&) { note("timer 300"); });
    auto midTimer = Timer::scheduled(8, Repeats::No, [&](Timer&) { note("timer 8"); });
    int ticks = 0;
    auto tick = Timer::scheduled(0.1, Repeats::Yes, [&](Timer& t) {
        note("tick");
        // The timer ends itself from inside its own callback: the third tick at 0.3 is the last,
        // and no entry follows at 0.4.
        if (++ticks == 3) t.invalidate();
    });
    fnd::mainQueue().asyncAfter(5, [&] { note("after 5"); });
    fnd::mainQueue().asyncAfter(0.15, [&] { note("after 0.15"); });
    fnd::mainQueue().async([&] { note("async"); });

    // Waits for the latest item, the 300 s one-shot, which turns invalid once fired. Everything
    // due earlier must have been noted by then, in order of due time and not of scheduling.
    ASSERT_TRUE(loop.runUntil([&] { return !longTimer->isValid(); }, 400));

    const std::vector<std::pair<std::string, double>> expected = {
        {"async", 0},  {"tick", 0.1},  {"after 0.15", 0.15}, {"tick", 0.2},
        {"tick", 0.3}, {"after 5", 5}, {"timer 8", 8},       {"timer 300", 300},
    };
    ASSERT_EQ(fired.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(fired[i].first, expected[i].first) << i;
        EXPECT_NEAR(fired[i].second, expected[i].second, 1e-6) << expected[i].first;
    }
    EXPECT_FALSE(tick->isValid());
    EXPECT_FALSE(midTimer->isValid());
}

TEST(RunLoop, RepeatingTimerKeepsPhaseAndSkipsMissedFirings)
{
    VirtualTime clock;
    const double t0 = fnd::now();
    std::vector<double> at;
    auto timer = Timer::scheduled(1, Repeats::Yes, [&](Timer&) { at.push_back(fnd::now() - t0); });
    // The firings due at 1, 2 and 3 have all been missed. The pump makes up for them with a single
    // call at 3.5, and the next comes at 4.0, on the original phase, rather than at 4.5.
    fnd::VirtualClock::advance(3.5); // the loop was busy for three and a half intervals
    RunLoop::main().pump();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return at.size() == 2; }, 10));
    timer->invalidate();
    ASSERT_EQ(at.size(), 2u);
    EXPECT_NEAR(at[0], 3.5, 1e-9);
    EXPECT_NEAR(at[1], 4.0, 1e-9);
}

TEST(RunLoop, FireRunsNowAndInvalidateStopsTheTimer)
{
    VirtualTime clock;
    int repeatingRuns = 0, oneShotRuns = 0;
    auto repeating = Timer::scheduled(300, Repeats::Yes, [&](Timer&) { ++repeatingRuns; });
    auto oneShot = Timer::scheduled(300, Repeats::No, [&](Timer&) { ++oneShotRuns; });

    repeating->fire();
    oneShot->fire();
    EXPECT_EQ(repeatingRuns, 1);
    EXPECT_EQ(oneShotRuns, 1);
    EXPECT_TRUE(repeating->isValid());
    EXPECT_FALSE(oneShot->isValid()); // a fired one-shot timer is done

    // The schedule is unchanged: the repeating timer still fires at 300 s.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return repeatingRuns == 2; }, 301));
    // The loop has now passed the one-shot's original due time of 300 s, so firing by hand used up
    // that run too.
    EXPECT_EQ(oneShotRuns, 1);

    repeating->invalidate();
    repeating->fire();
    // The condition is never true, so this runs the full 1000 s, past further due times of the
    // repeating timer. The count staying at 2 shows that neither the schedule nor a direct fire()
    // works after invalidate().
    RunLoop::main().runUntil([] { return false; }, 1000);
    EXPECT_EQ(repeatingRuns, 2);
}

TEST(RunLoop, DefaultModeTimersWaitWhileTracking)
{
    VirtualTime clock;
    auto& loop = RunLoop::main();
    int defaultRuns = 0, commonRuns = 0, blocks = 0;
    auto plain = Timer::scheduled(1, Repeats::No, [&](Timer&) { ++defaultRuns; });
    auto common = Timer::scheduled(
        1, Repeats::No, [&](Timer&) { ++commonRuns; }, RunLoopMode::Common);
    fnd::mainQueue().asyncAfter(1, [&] { ++blocks; });

    loop.pushMode(RunLoopMode::Tracking);
    EXPECT_EQ(loop.currentMode(), RunLoopMode::Tracking);
    // All three items are due at 1 s, well within these 5 s. Tracking mode lets the common-mode
    // timer and the queued block run but holds back the default-mode timer.
    loop.runUntil([] { return false; }, 5);
    EXPECT_EQ(defaultRuns, 0);
    EXPECT_EQ(commonRuns, 1);
    EXPECT_EQ(blocks, 1);

    loop.popMode();
    EXPECT_EQ(loop.currentMode(), RunLoopMode::Default);
    // The held timer was delayed, not dropped: it is overdue, so one pump in default mode runs it
    // without more waiting.
    loop.pump();
    EXPECT_EQ(defaultRuns, 1);
}

TEST(RunLoop, BlockPostedFromAnotherThreadWakesTheLoop)
{
    std::vector<int> order;
    // Atomic because the handler may run on the posting thread. The order vector needs no such
    // care, since it is touched only by main-queue blocks and by this thread.
    std::atomic<int> wakes{0};
    RunLoop::main().setWakeHandler([&] { ++wakes; }); // as an outside event loop would
    std::thread other([&] {
        for (int i = 0; i < 3; ++i)
            fnd::mainQueue().async([&order, i] { order.push_back(i); });
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return order.size() == 3; }, 60));
    other.join();
    RunLoop::main().setWakeHandler(nullptr);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_GE(wakes.load(), 3);
}

TEST(RunLoop, StopFromAnotherThreadEndsRun)
{
    std::atomic<bool> ran{false};
    fnd::mainQueue().async([&] { ran = true; });
    std::thread stopper([&] {
        // Holds the stop back until the queued block has run, so the stop reaches a loop that is
        // already running and has done its work.
        while (!ran)
            std::this_thread::yield();
        RunLoop::main().stop();
    });
    RunLoop::main().run();
    stopper.join();
    EXPECT_TRUE(ran);

    // A stop that comes first ends the next run at once.
    RunLoop::main().stop();
    RunLoop::main().run();
}

TEST(RunLoop, VirtualClockWaitsForBackgroundWorkBeforeJumping)
{
    VirtualTime clock;
    const double t0 = fnd::now();
    int pollRuns = 0;
    auto poll = Timer::scheduled(300, Repeats::Yes, [&](Timer&) { ++pollRuns; });
    std::atomic<bool> release{false};
    double arrived = -1;
    // This block stays busy until released, and only then posts to the main queue. Meanwhile the
    // poll timer at 300 s is the only thing scheduled, so a clock that jumped to the next due time
    // without waiting would fire it and make pollRuns 1.
    fnd::globalQueue().async([&] {
        while (!release)
            std::this_thread::yield();
        fnd::mainQueue().async([&] { arrived = fnd::now() - t0; });
    });
    std::thread([&] { release = true; }).detach();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return arrived >= 0; }, 1000));
    poll->invalidate();
    EXPECT_EQ(pollRuns, 0);
    EXPECT_LT(arrived, 300);
}

TEST(RunLoop, RunUntilGivesUpAtTheTimeout)
{
    VirtualTime clock;
    const double t0 = fnd::now();
    // With nothing to satisfy the condition, runUntil returns false and virtual time has moved by
    // just the timeout.
    EXPECT_FALSE(RunLoop::main().runUntil([] { return false; }, 30));
    EXPECT_NEAR(fnd::now() - t0, 30, 1e-9);
}

TEST(VirtualClock, StartsAtTheSameTimeOnEveryMachine)
{
    VirtualTime clock;
    EXPECT_EQ(fnd::now(), fnd::VirtualClock::defaultStart);
}

// Wherever the clock starts, a repeating timer fires on whole periods of its first due time:
// each step of a tenth of a second fires a tenth-of-a-second timer once, on the step.
TEST(VirtualClock, RepeatingTimersStayOnTheirPeriodFromAnyStart)
{
    for (const double start : kClockStarts) {
        SCOPED_TRACE(start);
        VirtualTime clock(start);
        // Whole nanoseconds allow an exact comparison, so rounding that builds up over the steps
        // would show: step 1000 must land on exactly 100'000'000'000.
        const std::int64_t t0 = fnd::nowNanoseconds();
        std::vector<std::int64_t> at;
        auto tick = Timer::scheduled(0.1, Repeats::Yes,
                                     [&](Timer&) { at.push_back(fnd::nowNanoseconds() - t0); });
        for (size_t step = 1; step <= 1000; ++step) {
            fnd::VirtualClock::advance(0.1);
            RunLoop::main().pump();
            ASSERT_EQ(at.size(), step);
            ASSERT_EQ(at.back(), std::int64_t(step) * 100'000'000);
        }
        tick->invalidate();
    }
}

// What is left of a delay stays when the clock is switched: virtual time restarted elsewhere,
// or the real clock back.
TEST(VirtualClock, SwitchingClocksKeepsWhatIsLeftOfEachDelay)
{
    auto& loop = RunLoop::main();
    {
        VirtualTime clock;
        std::vector<std::pair<std::string, double>> fired;
        double t0 = 0;
        auto timer = Timer::scheduled(
            5, Repeats::No, [&](Timer&) { fired.emplace_back("timer", fnd::now() - t0); });
        fnd::mainQueue().asyncAfter(3, [&] { fired.emplace_back("block", fnd::now() - t0); });
        fnd::VirtualClock::advance(1);
        // One second has passed, leaving 4 s on the timer and 2 s on the block. The callbacks read
        // t0 by reference, so once it is reset below they report times counted from the new start.
        fnd::VirtualClock::enable(fnd::VirtualClock::defaultStart + 100000);
        t0 = fnd::now();
        loop.pump();
        EXPECT_TRUE(fired.empty()) << "nothing is due yet";
        ASSERT_TRUE(loop.runUntil([&] { return fired.size() == 2; }, 10));
        EXPECT_EQ(fired[0], (std::pair<std::string, double>{"block", 2}));
        EXPECT_EQ(fired[1], (std::pair<std::string, double>{"timer", 4}));
    }
    // Far ahead of the real clock, then back to it: an hour's timer is still an hour away.
    fnd::VirtualClock::enable(fnd::now() + 1e6);
    auto hour = Timer::scheduled(3600, Repeats::No, [](Timer&) {});
    fnd::VirtualClock::disable();
    const auto left = loop.secondsUntilNextWork();
    // Invalidated before the assertions, since a failing ASSERT_TRUE returns early and would leave
    // the timer on the shared loop.
    hour->invalidate();
    ASSERT_TRUE(left);
    // If the due time were kept as an absolute value, about 1,003,600 s would be left. The range
    // allows for the real time that passes between the calls.
    EXPECT_GT(*left, 3000);
    EXPECT_LE(*left, 3600);
}
