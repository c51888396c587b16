#include "foundation/Dispatch.h"

#include <gtest/gtest.h>

// Every test program lets its background blocks end before its static objects are destroyed.
namespace {
class BackgroundWorkEnds : public ::testing::Environment
{
public:
    void TearDown() override
    {
        EXPECT_TRUE(fnd::stopGlobalQueue(120)) << "a background block still runs at exit";
    }
};
const auto* backgroundWorkEnds = ::testing::AddGlobalTestEnvironment(new BackgroundWorkEnds);
} // namespace
