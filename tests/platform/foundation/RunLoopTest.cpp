#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/RunLoop.h"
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
        if (++ticks == 3) t.invalidate();
    });
    fnd::mainQueue().asyncAfter(5, [&] { note("after 5"); });
    fnd::mainQueue().asyncAfter(0.15, [&] { note("after 0.15"); });
    fnd::mainQueue().async([&] { note("async"); });

    ASSERT_TRUE(loop.runUntil([&] { return !longTimer->isValid(); }, 400));

    const std::vector<std::pair<std::string, double>> expected = {
        {"async", 0},     {"tick", 0.1},   {"after 0.15", 0.15}, {"tick", 0.2},
        {"tick", 0.3},    {"after 5", 5},  {"timer 8", 8},       {"timer 300", 300},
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
    EXPECT_EQ(oneShotRuns, 1);

    repeating->invalidate();
    repeating->fire();
    RunLoop::main().runUntil([] { return false; }, 1000);
    EXPECT_EQ(repeatingRuns, 2);
}

TEST(RunLoop, DefaultModeTimersWaitWhileTracking)
{
    VirtualTime clock;
    auto& loop = RunLoop::main();
    int defaultRuns = 0, commonRuns = 0, blocks = 0;
    auto plain = Timer::scheduled(1, Repeats::No, [&](Timer&) { ++defaultRuns; });
    auto common = Timer::scheduled(1, Repeats::No, [&](Timer&) { ++commonRuns; }, RunLoopMode::Common);
    fnd::mainQueue().asyncAfter(1, [&] { ++blocks; });

    loop.pushMode(RunLoopMode::Tracking);
    EXPECT_EQ(loop.currentMode(), RunLoopMode::Tracking);
    loop.runUntil([] { return false; }, 5);
    EXPECT_EQ(defaultRuns, 0);
    EXPECT_EQ(commonRuns, 1);
    EXPECT_EQ(blocks, 1);

    loop.popMode();
    EXPECT_EQ(loop.currentMode(), RunLoopMode::Default);
    loop.pump();
    EXPECT_EQ(defaultRuns, 1);
}

TEST(RunLoop, BlockPostedFromAnotherThreadWakesTheLoop)
{
    std::vector<int> order;
    std::atomic<int> wakes{0};
    RunLoop::main().setWakeHandler([&] { ++wakes; }); // as an outside event loop would
    std::thread other([&] {
        for (int i = 0; i < 3; ++i) fnd::mainQueue().async([&order, i] { order.push_back(i); });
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
        while (!ran) std::this_thread::yield();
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
    fnd::globalQueue().async([&] {
        while (!release) std::this_thread::yield();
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
    EXPECT_FALSE(RunLoop::main().runUntil([] { return false; }, 30));
    EXPECT_NEAR(fnd::now() - t0, 30, 1e-9);
}
