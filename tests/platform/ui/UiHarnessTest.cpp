#include "support/ui/UiHarness.h"

#include "foundation/Dispatch.h"

#include <gtest/gtest.h>

#include <future>

// A block due within the time run queues more work for the loop's next turn. That work runs
// before runClock returns, also when background work kept the virtual clock still until the
// real-time bound ran out.
TEST(UiHarness, RunClockRunsWhatTheDueBlocksQueueWhileBackgroundWorkHoldsTheClock)
{
    ui::test::UiHarness h;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    fnd::globalQueue().async([released] { released.wait(); });
    bool followed = false;
    fnd::mainQueue().asyncAfter(0.1, [&] { fnd::mainQueue().async([&] { followed = true; }); });
    h.runClock(0.2);
    release.set_value();
    EXPECT_TRUE(followed);
}
