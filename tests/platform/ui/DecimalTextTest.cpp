/*
 * Checks that numbers are rounded to a fixed count of decimals as printf rounds them, but without
 * a minus sign on zero.
 */
#include "ui/DecimalText.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ui;

TEST(DecimalText, WritesAsPrintfDoesWithoutNegativeZero)
{
    struct Case
    {
        double value;
        int decimals;
        const char* text;
    };
    // 2.25 is an exact tie and goes to the even digit, while 0.35 is stored slightly below its
    // written value and so rounds down.
    for (auto c :
         {Case{2.25, 1, "2.2"}, Case{0.35, 1, "0.3"}, Case{1.0, 1, "1.0"}, Case{0.385, 2, "0.39"},
          Case{-0.004, 2, "0.00"}, Case{-0.4, 0, "0"}, Case{-0.0, 0, "0"}, Case{-0.6, 0, "-1"},
          Case{199.5, 0, "200"}, Case{-0.12, 2, "-0.12"}, Case{12.0, 0, "12"}}) {
        EXPECT_EQ(decimalText(c.value, c.decimals), c.text) << c.value;
    }
    EXPECT_EQ(decimalText(INFINITY, 1), "inf");
}

TEST(DecimalText, ValueReadsTheTextBack)
{
    EXPECT_DOUBLE_EQ(decimalValue(0.2944, 2), 0.29);
    EXPECT_DOUBLE_EQ(decimalValue(1.75, 1), 1.8);
    // Negative zero compares equal to zero, so the sign bit is tested.
    EXPECT_FALSE(std::signbit(decimalValue(-0.001, 2)));
    EXPECT_TRUE(std::isnan(decimalValue(NAN, 1)));
}
