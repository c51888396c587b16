/*
 * Feeds a level meter known signals and reads back decibels. Samples collect through accumulate,
 * and update turns what has collected into the average and peak that the getters report for each
 * channel.
 */
#include "audio/device/LevelMeter.h"
#include "support/audio/Fixtures.h"

#include <gtest/gtest.h>

namespace {

using audio::LevelMeter;

TEST(LevelMeter, ReadsAverageAndPeakPowerInDecibels)
{
    struct Case
    {
        const char* name;
        float amplitude;
        float average, peak;
    } cases[] = {
        {"full-scale sine", 1.0f, -3.01f, 0.0f},
        {"half-scale sine", 0.5f, -9.03f, -6.02f},
        {"-40 dB sine", 0.01f, -43.01f, -40.0f},
        {"silence", 0.0f, LevelMeter::kSilenceDb, LevelMeter::kSilenceDb},
    };
    for (const Case& c : cases) {
        LevelMeter m;
        // At 48 kHz a 1000 Hz cycle takes 48 frames, so 4800 frames hold 100 whole cycles and no
        // partial one skews the average.
        auto s = audiotest::sine(1000, 48000, 4800, 2, c.amplitude);
        // Ten calls feed a single update, so the meter has to add up across calls.
        for (int at = 0; at < 4800; at += 480)
            m.accumulate(s.data() + at * 2, 480, 2);
        m.update();
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_NEAR(m.averagePower(ch), c.average, 0.02) << c.name;
            EXPECT_NEAR(m.peakPower(ch), c.peak, 0.02) << c.name;
        }
    }
}

TEST(LevelMeter, KeepsChannelsApartAndMeasuresOnlyWhatCameSinceTheLastUpdate)
{
    LevelMeter m;
    EXPECT_EQ(m.averagePower(0), LevelMeter::kSilenceDb); // before any update
    std::vector<float> leftOnly(2 * 100, 0.0f);
    for (int i = 0; i < 100; ++i)
        leftOnly[i * 2] = 0.5f;
    m.accumulate(leftOnly.data(), 100, 2);
    m.update();
    EXPECT_NEAR(m.averagePower(0), -6.02, 0.01);
    EXPECT_EQ(m.averagePower(1), LevelMeter::kSilenceDb);

    std::vector<float> quiet(2 * 100, 0.05f);
    m.accumulate(quiet.data(), 100, 2);
    m.update();
    // 20 * log10(0.05) is -26.02. Had the earlier 0.5 samples still counted, the left average
    // would read about -8.99.
    EXPECT_NEAR(m.averagePower(0), -26.02, 0.01);
    EXPECT_NEAR(m.peakPower(1), -26.02, 0.01);

    m.update(); // nothing new: the levels stay
    EXPECT_NEAR(m.averagePower(0), -26.02, 0.01);
    // A channel number out of range reads as silence.
    EXPECT_EQ(m.peakPower(-1), LevelMeter::kSilenceDb);
}

} // namespace
