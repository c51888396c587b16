/*
 * Checks the queues, groups and shared instances that carry work between threads. Blocks for the
 * main queue run while the test turns the main run loop, so those tests wait with runUntil or pump
 * instead of blocking. Delays run on a virtual clock. Stopping the global queue cannot be undone,
 * so those cases report through the exit code of a child process.
 */
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/RunLoop.h"
#include "foundation/Singleton.h"
#include "support/foundation/VirtualTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using fnd::RunLoop;

TEST(Dispatch, MainQueueRunsOnTheLoopThreadAndGlobalQueueElsewhere)
{
    EXPECT_TRUE(fnd::isMainThread());
    // Starts at -1 so that 0 can only mean that the block ran and was off the main thread. It is
    // set before done is queued, so it is final once done is true.
    std::atomic<int> onMain{-1};
    std::atomic<bool> done{false};
    fnd::globalQueue().async([&] {
        onMain = fnd::isMainThread();
        fnd::mainQueue().async([&] { done = fnd::isMainThread(); });
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 60));
    EXPECT_EQ(onMain, 0);
}

TEST(Dispatch, SerialQueueRunsInOrderAndSyncWaits)
{
    // Needs no lock: the blocks write it on the queue's thread, and it is read after sync or after
    // the queue is gone. It is declared outside the scope because the destructor still runs a
    // block that uses it.
    std::vector<int> order;
    {
        fnd::SerialQueue queue("test");
        for (int i = 0; i < 100; ++i) queue.async([&order, i] { order.push_back(i); });
        int seen = -1;
        queue.sync([&] { seen = static_cast<int>(order.size()); });
        EXPECT_EQ(seen, 100);
        // A nested sync from the queue's own thread runs at once.
        bool nested = false;
        // If the inner call queued its block and waited, it would wait for the outer block, which
        // is waiting for it.
        queue.sync([&] { queue.sync([&] { nested = true; }); });
        EXPECT_TRUE(nested);
        queue.async([&order] { order.push_back(100); }); // still run by the destructor
    }
    ASSERT_EQ(order.size(), 101u);
    for (int i = 0; i <= 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(Dispatch, DelayedBackgroundBlocksFollowTheVirtualClock)
{
    VirtualTime clock;
    fnd::SerialQueue queue;
    const double t0 = fnd::now();
    std::mutex m;
    std::vector<double> at;
    // The longer delay is queued first, so the expected order 0.1, 8.0 comes from the due times
    // and not from the order of the calls.
    for (double d : {8.0, 0.1}) {
        queue.asyncAfter(d, [&, d] {
            std::lock_guard lock(m);
            at.push_back(d);
        });
    }
    EXPECT_TRUE(RunLoop::main().runUntil([&] {
        std::lock_guard lock(m);
        return at.size() == 2;
    }, 10));
    EXPECT_EQ(at, (std::vector<double>{0.1, 8.0}));
    // The clock moves by the delay itself, so the tolerance can be this small; real waiting would
    // add time of its own.
    EXPECT_NEAR(fnd::now() - t0, 8.0, 1e-9);
}

TEST(Dispatch, GroupNotifiesOnceEveryBlockLeft)
{
    fnd::DispatchGroup group;
    std::atomic<int> finished{0};
    int notifiedWith = -1;
    for (int i = 0; i < 16; ++i) group.async(fnd::globalQueue(), [&] { ++finished; });
    // Entering by hand holds the group open, so the notification cannot fire before the separate
    // block below leaves. That block counts itself before leaving, which makes 16 + 1 = 17.
    group.enter();
    group.notify(fnd::mainQueue(), [&] { notifiedWith = finished.load(); });
    fnd::globalQueue().async([&] {
        ++finished;
        group.leave();
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return notifiedWith >= 0; }, 60));
    EXPECT_EQ(notifiedWith, 17);
    EXPECT_TRUE(group.wait(0));

    // notify on an empty group runs at once.
    bool ran = false;
    group.notify(fnd::mainQueue(), [&] { ran = true; });
    RunLoop::main().pump();
    EXPECT_TRUE(ran);
}

namespace {
struct Counter
{
    static inline std::atomic<int> made{0};
    Counter() { ++made; }
};
} // namespace

TEST(Dispatch, SharedInstanceIsMadeOnceAcrossThreads)
{
    std::vector<std::thread> threads;
    // Sized in advance, so each thread writes a slot of its own and the vector never moves. The
    // joins below come before the reads.
    std::vector<Counter*> seen(8);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] { seen[i] = fnd::sharedInstance<Counter>().get(); });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(Counter::made.load(), 1);
    for (auto* p : seen) EXPECT_EQ(p, seen[0]);
}

// Stopping the global queue ends it for the process, so each case runs in a child of its own.
TEST(GlobalQueueDeathTest, StopRunsWhatIsQueuedEndsTheWorkersAndDropsLaterBlocks)
{
    // With this style the child starts the test program afresh instead of only forking, which
    // would carry over a single thread of the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto child = [] {
        std::promise<void> go;
        const std::shared_future<void> started = go.get_future().share();
        std::atomic<int> done{0};
        for (int i = 0; i < 64; ++i) {
            fnd::globalQueue().async([&] {
                started.wait();
                ++done;
            });
        }
        // The blocks wait for this, so it must come before the stop, which waits for them.
        go.set_value();
        const bool stopped = fnd::stopGlobalQueue(60);
        const int doneAtStop = done;
        // Counts who still holds the late block: 2 if the queue kept it, 1 if it was dropped.
        auto witness = std::make_shared<int>();
        fnd::globalQueue().async([witness] {});
        std::_Exit(stopped && doneAtStop == 64 && witness.use_count() == 1 ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

TEST(GlobalQueueDeathTest, StopSaysSoWhenABlockStillRunsAtTheBound)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto child = [] {
        std::promise<void> started;
        std::promise<void> release;
        auto released = release.get_future();
        fnd::globalQueue().async([&] {
            started.set_value();
            released.wait();
        });
        // The block must already be running when the stop begins. It cannot end before release is
        // set, so the stop has to run into its bound and return false, which exits with 0.
        started.get_future().wait();
        const bool stopped = fnd::stopGlobalQueue(0.01);
        release.set_value();
        std::_Exit(stopped ? 1 : 0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}
