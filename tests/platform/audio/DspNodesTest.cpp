/*
 * Runs known signals through one effect node at a time and checks the samples that come out.
 * Settings that should do nothing are compared bit for bit with the input, while the others are
 * checked at a few samples worked out by hand or by bounds and energy. Rendered frames are
 * interleaved, so most checks first pick out one channel.
 */
#include "NodeTestRig.h"
#include "audio/nodes/DelayNode.h"
#include "audio/nodes/DistortionNode.h"
#include "audio/nodes/EqBandNode.h"
#include "audio/nodes/FaderNode.h"
#include "audio/nodes/PannerNode.h"
#include "audio/nodes/ReverbNode.h"

#include <gtest/gtest.h>

using namespace audio;
using namespace audiotest;

namespace {
// With a constant input of 1 each output sample is the gain itself.
std::vector<float> ones(int64_t frames, int channels = 2)
{
    return std::vector<float>(frames * channels, 1.0f);
}
} // namespace

TEST(Fader, RampsFollowTheScheduleAndStopKeepsTheGainReached)
{
    auto fader = FaderNode::make(1.0f);
    ChainRig rig(ones(44100), {fader});
    // The fader was made at gain 1; setting 0 first gives the opening ramp silence to rise from.
    fader->setGain(0);
    // Up over 0.1 s, then down to silence over 0.2 s ending at 0.5 s.
    fader->scheduleAutomation({{1, 0, 0.1}, {0, 0.3, 0.2}}, AudioTime{0, 44100});
    // At 44100 Hz the first ramp covers frames 0 to 4410, with its middle at 2205. The gain then
    // holds at 1 until 0.3 s, frame 13230, and the second ramp ends at 13230 + 8820 = 22050,
    // passing one half at 17640.
    auto out = channel(rig.render(30000), 2, 0);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[2205], 0.5f, 1e-3);
    EXPECT_FLOAT_EQ(out[4410], 1.0f);
    EXPECT_FLOAT_EQ(out[13230], 1.0f);
    EXPECT_NEAR(out[17640], 0.5f, 1e-3);
    EXPECT_EQ(out[22050], 0.0f) << "silent at the end of the ramp";
    EXPECT_EQ(rms(out, 22050), 0);
    fader->stopAutomation();
    EXPECT_FALSE(fader->hasAutomation());
    // Stopping must not bring back the gain of 1 the fader was made with.
    EXPECT_EQ(rms(rig.render(1000)), 0) << "keeps the gain it reached";
}

TEST(Fader, AZeroLengthStepJumps)
{
    auto fader = FaderNode::make(0.0f);
    ChainRig rig(ones(2000), {fader});
    // The schedule starts at frame 100 and its ramp has no length, so frame 99 still has the old
    // gain and frame 100 already has the new one.
    fader->scheduleAutomation({{1, 0, 0}}, AudioTime{100, 44100});
    auto out = channel(rig.render(1000), 2, 0);
    EXPECT_EQ(out[99], 0.0f);
    EXPECT_EQ(out[100], 1.0f);
}

TEST(EqBand, ZeroGainAndBandsAboveNyquistLeaveTheSignalBitExact)
{
    auto in = sine(1000, 22050, 20000);
    // Half of 22050 Hz is 11025 Hz, so the 16000 Hz band cannot act on this stream even with a
    // gain of 12.
    for (auto [freq, gain] : {std::pair{1000.0f, 0.0f}, std::pair{16000.0f, 12.0f}}) {
        ChainRig rig(in, {EqBandNode::make(freq, 128, gain)}, {22050, 2});
        EXPECT_EQ(rig.render(20000), in) << freq;
    }
}

TEST(Panner, CentreLeavesTheSignalAndTheEdgesSilenceTheOtherSide)
{
    auto in = sine(440, 44100, 4096);
    ChainRig centre(in, {PannerNode::make(0)});
    // Exact equality means the centre position takes no level off either side.
    EXPECT_EQ(centre.render(4096), in);

    ChainRig left(in, {PannerNode::make(-1)});
    auto l = left.render(4096);
    EXPECT_EQ(channel(l, 2, 0), channel(in, 2, 0));
    EXPECT_EQ(rms(channel(l, 2, 1)), 0);

    auto mono = sine(440, 44100, 4096, 1);
    auto p = PannerNode::make(0.5f);
    ChainRig half(mono, {p}, {44100, 1});
    EXPECT_EQ(p->format().channels, 2) << "mono comes out as two channels";
}

TEST(Delay, EchoesAtItsTimeWithFeedbackAndWetDry)
{
    auto d = DelayNode::make();
    d->setDelayTime(0.01f); // 441 frames
    d->setFeedback(50);
    d->setWetDryMix(50);
    std::vector<float> impulse(4000 * 2, 0.0f);
    impulse[0] = impulse[1] = 1.0f;
    ChainRig rig(impulse, {d});
    auto out = channel(rig.render(4000), 2, 0);
    // A mix of 50 halves both the dry impulse and its first echo, which has not yet been through
    // the feedback. The second echo, at 2 * 441 = 882, has, so it is only required to be audible
    // and weaker than the first.
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[441], 0.5f) << "first echo";
    EXPECT_GT(std::abs(out[882]), 0.05f) << "echo of the echo";
    EXPECT_LT(std::abs(out[882]), std::abs(out[441]));
}

TEST(Delay, ZeroTimeAndFullFeedbackStayBounded)
{
    // A loop with no delay and full feedback of either sign is where the output could grow without
    // end; the bound of 100 would catch that.
    for (float fb : {100.0f, -100.0f}) {
        auto d = DelayNode::make();
        d->setDelayTime(0);
        d->setFeedback(fb);
        d->setWetDryMix(100);
        ChainRig rig(sine(100, 44100, 44100), {d});
        auto out = rig.render(44100);
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v) && std::abs(v) < 100.0f) << fb;
    }
    auto d = DelayNode::make();
    // Out-of-range values are clamped, not refused: 7 becomes 5, 400 becomes 100 and -1 becomes 0.
    d->setDelayTime(7);
    d->setFeedback(400);
    d->setWetDryMix(-1);
    EXPECT_EQ(d->delayTime(), 5.0f);
    EXPECT_EQ(d->feedback(), 100.0f);
    EXPECT_EQ(d->wetDryMix(), 0.0f);
}

TEST(Reverb, BypassAndZeroMixAreFullyDry)
{
    auto in = sine(440, 44100, 20000);
    auto bypassed = ReverbNode::make(50);
    bypassed->setBypass(true);
    ChainRig a(in, {bypassed});
    EXPECT_EQ(a.render(20000), in);
    EXPECT_EQ(bypassed->effectiveWetDryMix(), 0.0f);
    // Starting the node lifts the bypass, and the mix it was made with applies again.
    bypassed->start();
    EXPECT_EQ(bypassed->effectiveWetDryMix(), 50.0f);

    ChainRig b(in, {ReverbNode::make(0)});
    EXPECT_EQ(b.render(20000), in);
}

TEST(Reverb, LargerSpacesRingLonger)
{
    auto tail = [](int preset) {
        auto r = ReverbNode::make(100);
        r->loadFactoryPreset(preset);
        // The input lasts only 0.1 s, so whatever is measured after 1 s is the reverb's own tail.
        ChainRig rig(std::vector<float>(4410 * 2, 0.5f), {r});
        auto out = channel(rig.render(44100 * 3), 2, 0);
        for (float v : out)
            EXPECT_TRUE(std::isfinite(v));
        return rms(out, 44100, 44100 * 2); // energy between 1 s and 2 s
    };
    const double small = tail(ReverbNode::SmallRoom);
    const double hall = tail(ReverbNode::LargeHall);
    const double cathedral = tail(ReverbNode::Cathedral);
    EXPECT_LT(small, hall);
    EXPECT_LT(hall, cathedral);
    EXPECT_GT(tail(ReverbNode::Plate), 0);

    auto r = ReverbNode::make();
    r->loadFactoryPreset(ReverbNode::Plate);
    r->loadFactoryPreset(99);
    EXPECT_EQ(r->preset(), ReverbNode::Plate) << "unknown presets are ignored";
}

TEST(Distortion, EveryPresetChangesTheSoundAndStaysFinite)
{
    auto in = sine(440, 44100, 22050);
    for (int p = 0; p < DistortionNode::PresetCount; ++p) {
        auto d = DistortionNode::make(100, -6);
        d->loadFactoryPreset(p);
        ChainRig rig(in, {d});
        auto out = rig.render(22050);
        double diff = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_TRUE(std::isfinite(out[i])) << p;
            // -6 dB is a factor of about 0.501. For a sine of amplitude 1, pre-gain alone would
            // leave a mean difference near 0.0008, under the 1e-3 asked for below, so the preset
            // itself has to shape the sound.
            diff += std::abs(out[i] - in[i] * 0.5f); // against the pre-gain alone
        }
        EXPECT_GT(diff / out.size(), 1e-3) << "preset " << p;
        EXPECT_LT(rms(out), 2.0) << p;
    }
    auto dry = DistortionNode::make(0, -6);
    dry->loadFactoryPreset(DistortionNode::MultiDistortedSquared);
    ChainRig rig(in, {dry});
    // The dry signal also skips the -6 dB pre-gain, otherwise it would come out at half level.
    EXPECT_EQ(rig.render(22050), in) << "wet/dry 0 is the dry signal";
}
