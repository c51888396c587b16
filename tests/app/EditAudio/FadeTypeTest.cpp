/*
 * Checks that raw values 0 and 1 give fade types, 2 and -1 none.
 */
#include "EditAudio/FadeType.h"

#include <gtest/gtest.h>

TEST(FadeType, OnlyZeroAndOneAreCases)
{
    EXPECT_EQ(fadeTypeFromRaw(0), FadeType::fadeIn);
    EXPECT_EQ(fadeTypeFromRaw(1), FadeType::fadeOut);
    EXPECT_FALSE(fadeTypeFromRaw(2));
    EXPECT_FALSE(fadeTypeFromRaw(-1));
}
