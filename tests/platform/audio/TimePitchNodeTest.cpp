#include "audio/nodes/TimePitchNode.h"
#include "NodeTestRig.h"

#include <gtest/gtest.h>

#include <random>

using namespace audio;
using namespace audiotest;

namespace {

// Frames from the onset to the last sample above -40 dB of the peak.
int64_t soundingLength(const std::vector<float>& v)
{
    float peak = 0;
    for (float x : v)
        peak = std::max(peak, std::abs(x));
    int64_t first = -1, last = -1;
    for (size_t i = 0; i < v.size(); ++i)
        if (std::abs(v[i]) > peak * 0.01f) {
            if (first < 0) first = int64_t(i);
            last = int64_t(i);
        }
    return first < 0 ? 0 : last - first + 1;
}

} // namespace

TEST(TimePitch, RateOneAndPitchZeroAreBitExact)
{
    auto in = sine(440, 44100, 30000);
    ChainRig rig(in, {TimePitchNode::make(1, 0)});
    EXPECT_EQ(rig.render(30000, 1234), in);
}

TEST(TimePitch, RateChangesTheLengthNotThePitch)
{
    struct Case
    {
        float rate;
        double length; // expected, as a share of the input's
    };
    for (Case c : {Case{2, 0.5}, Case{0.5, 2.0}}) {
        const int64_t frames = 44100;
        ChainRig rig(sine(440, 44100, frames), {TimePitchNode::make(c.rate, 0)}, {44100, 2}, 4410);
        auto out = channel(rig.render(int64_t(frames * c.length) + 44100, 1234), 2, 0);
        EXPECT_NEAR(double(soundingLength(out)) / frames, c.length, 0.04 * c.length) << c.rate;
        EXPECT_NEAR(onset(out, 1e-3f), 4410, 600) << "starts where the source is scheduled";
        const int64_t mid = 4410 + int64_t(frames * c.length / 2);
        EXPECT_NEAR(frequency(out, 44100, mid - 5000, mid + 5000), 440, 440 * 0.01) << c.rate;
    }
}

TEST(TimePitch, PlusTwelveHundredCentsDoublesTheFrequency)
{
    for (auto [cents, hz] : {std::pair{1200.0f, 880.0}, std::pair{-1200.0f, 220.0}}) {
        ChainRig rig(sine(440, 44100, 44100), {TimePitchNode::make(1, cents)});
        auto out = channel(rig.render(44100), 2, 0);
        EXPECT_NEAR(frequency(out, 44100, 10000, 40000), hz, hz * 0.01) << cents;
        EXPECT_NEAR(double(soundingLength(out)) / 44100, 1.0, 0.05) << "length unchanged";
    }
}

TEST(TimePitch, ExtremeRatesFinishAndClampToTheirRange)
{
    for (float rate : {1.0f / 32, 32.0f}) {
        ChainRig rig(sine(440, 44100, 8192), {TimePitchNode::make(rate, 0)});
        auto out = rig.render(44100, 4096);
        ASSERT_EQ(out.size(), 44100u * 2);
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v));
    }
    auto t = TimePitchNode::make(100, 5000);
    EXPECT_EQ(t->rate(), 32.0f);
    EXPECT_EQ(t->pitch(), 2400.0f);
    t->setRate(0);
    EXPECT_EQ(t->rate(), 1.0f / 32);
}

// A 3 kHz tone that steps to 1 kHz at the same amplitude: after the step the stretched level
// must settle within 50 ms and stay within 1 dB of the level before it.
TEST(TimePitch, OfflineLevelHoldsAfterAFrequencyStep)
{
    struct Case
    {
        float rate;
        float cents;
    };
    constexpr double kRate = 44100;
    constexpr int64_t kHalf = 44100; // one second of each tone
    std::vector<float> step = sine(3000, kRate, kHalf);
    const std::vector<float> low = sine(1000, kRate, kHalf);
    step.insert(step.end(), low.begin(), low.end());
    for (Case c : {Case{0.5f, 0}, Case{1, 200}}) {
        ChainRig rig(step, {TimePitchNode::make(c.rate, c.cents)});
        const int64_t stepAt = int64_t(kHalf / c.rate);
        auto out = channel(rig.render(2 * stepAt, 1234), 2, 0);
        const int64_t window = int64_t(0.01 * kRate);
        auto levelAt = [&](int64_t at) {
            return 20 * std::log10(rms(out, size_t(at), size_t(at + window)));
        };
        const double steady =
            20 * std::log10(rms(out, size_t(stepAt / 2), size_t(stepAt - window)));
        // From 50 ms after the step to shortly before the stretched input runs out.
        double worst = 0;
        int64_t worstAt = 0;
        for (int64_t at = stepAt + int64_t(0.05 * kRate);
             at + window < 2 * stepAt - int64_t(0.1 * kRate); at += window / 2)
            if (double d = std::abs(levelAt(at) - steady); d > worst) {
                worst = d;
                worstAt = at;
            }
        EXPECT_LT(worst, 1.0) << "rate " << c.rate << ", " << c.cents
                              << " cents: " << (worstAt - stepAt) * 1000 / int64_t(kRate)
                              << " ms after the step";
    }
}

// A held tone keeps its level through a shift: over the steady part every 20-ms window within
// 3 dB of the median window, and the median within 1 dB of the input's -12 dB, in both
// channels; also when the channels differ by half a 16-bit step of noise, as a dithered file's
// do (the faster engine beat on such tones, its dips moving by tens of dB with that noise).
TEST(TimePitch, OfflineHeldToneKeepsItsLevel)
{
    struct Case
    {
        double hz;
        float cents;
        bool noise;
    };
    constexpr double kRate = 44100;
    constexpr int64_t kFrames = 3 * 44100;
    constexpr size_t kWindow = 882;
    const float amp = float(std::pow(10.0, -12.0 / 20) * std::sqrt(2.0));
    for (Case c : {Case{1000, 1239, false}, Case{1000, 1239, true}, Case{1000, -700, false},
                   Case{2500, 200, false}}) {
        auto in = sine(c.hz, kRate, kFrames, 2, amp);
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> halfStep(-0.5f / 32768, 0.5f / 32768);
        if (c.noise)
            for (float& v : in)
                v += halfStep(rng);
        ChainRig rig(in, {TimePitchNode::make(1, c.cents)});
        const auto out = rig.render(kFrames, 4096);
        for (int ch = 0; ch < 2; ++ch) {
            const WindowLevels l = windowLevels(channel(out, 2, ch), kWindow, size_t(kRate / 4),
                                                size_t(kFrames - kRate / 4));
            SCOPED_TRACE(testing::Message()
                         << c.hz << " Hz, " << c.cents << " cents" << (c.noise ? " with noise" : "")
                         << ", channel " << ch);
            EXPECT_NEAR(l.median, -12.0, 1.0);
            EXPECT_GT(l.lowest, l.median - 3);
            EXPECT_LT(l.highest, l.median + 3);
        }
    }
}
