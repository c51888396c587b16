/*
 * Pins down how effectiveRate() reads a clip's stored rate: finite positive values pass through,
 * while 0, -2, NaN and infinity become 0.1.
 */
#include "Document/ClipRate.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ClipRate, RatesThatAreNoPositiveNumberCountAsATenth)
{
    struct Case
    {
        double stored, effective;
    };
    for (auto c : {Case{1, 1}, Case{2.5, 2.5}, Case{0, 0.1}, Case{-2, 0.1}, Case{NAN, 0.1},
                   Case{INFINITY, 0.1}}) {
        VxFileModel clip;
        clip.rateEffectItem->rate = c.stored;
        EXPECT_DOUBLE_EQ(effectiveRate(clip), c.effective) << c.stored;
    }
}
