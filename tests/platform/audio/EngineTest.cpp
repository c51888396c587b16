/*
 * Checks the engine both as a graph and as a clock: which connections it accepts, what sounds
 * after nodes are attached, connected or detached, and at which frame a player is heard. The
 * rendering cases attach nodes, connect them through to the main mixer, schedule a segment, call
 * play and then compare the rendered samples. Staircase input, whose frame n holds (n + 1) / 2^20,
 * turns a gain or timing error into a wrong number. One case drives a live engine through a test
 * device, because host times need a device clock.
 */
#include "audio/Engine.h"
#include "audio/TestDevice.h"
#include "audio/nodes/EqBandNode.h"
#include "audio/nodes/MixerNode.h"
#include "audio/nodes/PannerNode.h"
#include "support/audio/Fixtures.h"

#include <gtest/gtest.h>

using namespace audio;
using namespace audiotest;

TEST(Engine, ConnectRefusesDuplicatesLoopsAndStrangers)
{
    Engine e;
    auto a = EqBandNode::make(1000, 100);
    auto b = EqBandNode::make(1000, 100);
    auto stranger = EqBandNode::make(1000, 100);
    e.attach(a);
    e.attach(b);
    EXPECT_TRUE(e.connect(a, b));
    EXPECT_FALSE(e.connect(a, b)) << "duplicate";
    // a already feeds b, so an edge back from b would close a cycle and the render would have no
    // node to begin with.
    EXPECT_FALSE(e.connect(b, a)) << "loop";
    EXPECT_FALSE(e.connect(stranger, b)) << "not attached";
    auto c = EqBandNode::make(1000, 100);
    e.attach(c);
    // c is attached and closes no loop, so the only ground for refusal is that b's single input is
    // already taken by a.
    EXPECT_FALSE(e.connect(c, b)) << "an effect has one input";
    EXPECT_TRUE(e.connect(b, e.mainMixer()));
}

TEST(Engine, FanOutFeedsEveryDestinationTheSameBlock)
{
    // The player feeds two mixers that meet again in the main mixer. One passes the signal whole
    // and the other halves it, so the sum is 1 + 0.5 = 1.5 times the input. A player advanced once
    // per destination would hand the second mixer later frames and break that ratio.
    auto e = manualEngine();
    auto p = player(staircase(10000));
    auto left = MixerNode::make();
    auto right = MixerNode::make(0.5f);
    for (auto n : std::vector<std::shared_ptr<Node>>{p, left, right})
        e->attach(n);
    ASSERT_TRUE(e->connect(p, left));
    ASSERT_TRUE(e->connect(p, right));
    ASSERT_TRUE(e->connect(left, e->mainMixer()));
    ASSERT_TRUE(e->connect(right, e->mainMixer()));
    ASSERT_TRUE(p->scheduleSegment(0, 10000, AudioTime{0, 44100}));
    p->play();
    // 10000 is not a multiple of 1234, so block edges fall at odd places in the segment.
    auto out = renderAll(*e, 10000, 1234);
    auto in = staircase(10000);
    // The samples are interleaved stereo and 997 is odd, so successive checks alternate between
    // left and right.
    for (size_t i = 0; i < out.size(); i += 997)
        ASSERT_FLOAT_EQ(out[i], in[i] * 1.5f) << i;
}

TEST(Engine, DetachRemovesTheNodeAndEverythingFeedingIt)
{
    auto e = manualEngine();
    auto p = player(staircase(10000));
    auto eq = EqBandNode::make(1000, 100, 3);
    auto sub = MixerNode::make();
    for (auto n : std::vector<std::shared_ptr<Node>>{p, eq, sub})
        e->attach(n);
    ASSERT_TRUE(e->connect(p, eq));
    ASSERT_TRUE(e->connect(eq, sub));
    ASSERT_TRUE(e->connect(sub, e->mainMixer()));
    ASSERT_TRUE(p->scheduleSegment(0, 10000, std::nullopt));
    p->play();
    // Sound before the detach shows that the chain worked, so the silence after it can only come
    // from the detach.
    EXPECT_GT(rms(renderAll(*e, 1000)), 0);
    // Detaching eq also takes p, which feeds it, but leaves sub, which lies downstream. sub stays
    // connected to the main mixer with no input and must then render silence.
    e->detach(eq);
    EXPECT_FALSE(e->isAttached(eq.get()));
    EXPECT_FALSE(e->isAttached(p.get()));
    EXPECT_TRUE(e->isAttached(sub.get()));
    EXPECT_EQ(rms(renderAll(*e, 1000)), 0);
    EXPECT_FALSE(p->lastRenderTime()) << "a detached player has no render time";
}

// The render takes the graph afresh only after a change: every change must be seen.
TEST(Engine, ChainsConnectedBetweenBlocksSoundFromTheNextBlock)
{
    auto e = manualEngine();
    // Rendering the empty graph first makes the engine take it up, so the chain below really is a
    // change made between blocks.
    EXPECT_EQ(rms(renderAll(*e, 1000)), 0);
    auto p = player(staircase(10000));
    auto eq = EqBandNode::make(1000, 100, 3);
    e->attach(p);
    e->attach(eq);
    ASSERT_TRUE(e->connect(p, eq));
    ASSERT_TRUE(e->connect(eq, e->mainMixer()));
    ASSERT_TRUE(p->scheduleSegment(0, 10000, std::nullopt));
    p->play();
    EXPECT_GT(rms(renderAll(*e, 1000)), 0) << "a new input of the output";

    auto second = player(staircase(10000));
    auto sub = MixerNode::make();
    e->attach(second);
    e->attach(sub);
    ASSERT_TRUE(e->connect(second, sub));
    ASSERT_TRUE(e->connect(sub, e->mainMixer()));
    // Adding the second chain and removing the first fall between the same two blocks, so the next
    // render has to see both. Detaching eq removes p with it.
    e->detach(eq);
    EXPECT_EQ(rms(renderAll(*e, 1000)), 0) << "the first chain gone, the second not playing";
    ASSERT_TRUE(second->scheduleSegment(0, 10000, std::nullopt));
    second->play();
    EXPECT_GT(rms(renderAll(*e, 1000)), 0);
}

// A restart begins the timeline again with the same graph: what was silent at a time in the
// last run may sound at that time now.
TEST(Engine, ARestartedEngineHearsWhatWasScheduledMeanwhile)
{
    auto e = manualEngine();
    auto p = player(staircase(10000));
    auto eq = EqBandNode::make(1000, 100, 3);
    e->attach(p);
    e->attach(eq);
    ASSERT_TRUE(e->connect(p, eq));
    ASSERT_TRUE(e->connect(eq, e->mainMixer()));
    // The silent run matters: anything the engine remembers about this chain being silent at
    // frames 0 to 999 must not survive the restart, which renders those same frame numbers again.
    EXPECT_EQ(rms(renderAll(*e, 1000)), 0) << "nothing scheduled yet";
    e->stop();
    // No node is attached or connected between the two runs, so a graph change cannot be what
    // makes the chain audible.
    ASSERT_TRUE(p->scheduleSegment(0, 10000, std::nullopt));
    p->play();
    ASSERT_TRUE(e->start());
    EXPECT_GT(rms(renderAll(*e, 1000)), 0);
}

TEST(Engine, BypassedEffectPassesItsInputBitForBit)
{
    auto e = manualEngine();
    auto p = player(sine(440, 44100, 8000));
    // The band sits on the sine's own frequency with 12 dB of gain, so a filter that still ran
    // would change the samples about fourfold.
    auto eq = EqBandNode::make(440, 100, 12);
    e->attach(p);
    e->attach(eq);
    ASSERT_TRUE(e->connect(p, eq));
    ASSERT_TRUE(e->connect(eq, e->mainMixer()));
    eq->setBypass(true);
    ASSERT_TRUE(p->scheduleSegment(0, 8000, AudioTime{0, 44100}));
    p->play();
    // The comparison is exact, with no tolerance, so even a rounding difference from filtering or
    // mixing fails.
    EXPECT_EQ(renderAll(*e, 8000), sine(440, 44100, 8000));
}

TEST(Engine, MixerScalesClampsAndConvertsChannelsAndRate)
{
    struct Case
    {
        AudioFormat source;
        float volume;
        double gain; // expected output level against the source's
    };
    const Case cases[] = {
        {{44100, 2}, 0.5f, 0.5},
        {{44100, 2}, -3.0f, 0.0}, // negative volume is silence
        {{44100, 1}, 1.0f, 1.0},  // mono spread to both sides
        {{48000, 2}, 1.0f, 1.0},  // resampled to 44.1 kHz
    };
    for (const Case& c : cases) {
        auto e = manualEngine({44100, 2});
        // Every case plays one second of its source, whatever the rate: 48000 frames at 48 kHz
        // become 44100 at the output.
        auto p =
            player(sine(1000, c.source.sampleRate, int64_t(c.source.sampleRate), c.source.channels),
                   c.source);
        e->attach(p);
        ASSERT_TRUE(e->connect(p, e->mainMixer()));
        e->mainMixer()->setVolume(c.volume);
        ASSERT_TRUE(p->scheduleSegment(0, p->fileFrames(), AudioTime{0, 44100}));
        p->play();
        auto out = renderAll(*e, 44100);
        for (int ch = 0; ch < 2; ++ch) {
            auto side = channel(out, 2, ch);
            // A sine of peak 0.5 has an rms of 0.5 / sqrt(2), about 0.354, and a gain of 0.5
            // brings that to 0.177. The window from 4410 to 40000 keeps clear of the edges, where
            // resampling may differ.
            EXPECT_NEAR(rms(side, 4410, 40000), 0.5 / std::sqrt(2.0) * c.gain, 0.01)
                << c.source.sampleRate;
            // Silence has no frequency to measure. For the 48 kHz source this check proves the
            // resampling: played frame for frame it would sound at 1000 * 44100 / 48000 = 918.75
            // Hz.
            if (c.gain > 0) {
                EXPECT_NEAR(frequency(side, 44100, 4410, 40000), 1000, 2);
            }
        }
    }
}

TEST(Engine, StartAtHostTimeMapsToAnExactFrameForEveryPlayerOfABatch)
{
    auto device = std::make_shared<TestDevice>();
    Engine e;
    e.setOutputDevice(device);
    auto a = player(staircase(4000));
    auto b = player(staircase(4000));
    e.attach(a);
    e.attach(b);
    ASSERT_TRUE(e.connect(a, e.mainMixer()));
    ASSERT_TRUE(e.connect(b, e.mainMixer()));
    ASSERT_TRUE(e.start());
    device->pull(777); // the timeline is under way
    // Both start times derive from this one reading and no block is pulled before both players are
    // set, so their distance is exactly 0.5 s, or 22050 frames, however far apart the play calls
    // are.
    const double t0 = e.hostTime() + 0.03;
    ASSERT_TRUE(a->scheduleSegment(0, 4000, e.timeAtHostTime(t0)));
    ASSERT_TRUE(b->scheduleSegment(0, 4000, e.timeAtHostTime(t0 + 0.5)));
    a->play();
    b->play();
    device->pull(44100);
    // captured() also holds the 777 frames pulled before scheduling, so its indices are frames of
    // the engine's timeline.
    auto out = channel(device->captured(), 2, 0);
    const int64_t startA = 777 + 1323; // 0.03 s at 44.1 kHz
    EXPECT_EQ(onset(out), startA);
    EXPECT_FLOAT_EQ(out[startA], 1.0f / (1 << 20));
    EXPECT_FLOAT_EQ(out[startA + 3999], 4000.0f / (1 << 20));
    // a ends at 2100 + 4000 = 6100, so the search for b starts there and finds it at 2100 + 22050
    // = 24150. The threshold of 1e-7 lies below the first stair, about 9.5e-7.
    EXPECT_EQ(onset(out, 1e-7f, startA + 4000), startA + 22050);
    e.stop();
}

TEST(Engine, ManualRenderingRefusesWhatItCannotDo)
{
    Engine e;
    EXPECT_FALSE(e.enableManualRendering({0, 2}, 512));
    EXPECT_FALSE(e.enableManualRendering({44100, 2}, 5000)) << "blocks of at most 4096";
    ASSERT_TRUE(e.enableManualRendering({44100, 2}, 512));
    // With room for 4096 frames, the refusal of 1024 below comes from the maximum of 512 and not
    // from the buffer.
    AudioBuffer buf(2, 4096);
    EXPECT_FALSE(e.renderOffline(256, buf)) << "not started";
    ASSERT_TRUE(e.start());
    EXPECT_FALSE(e.renderOffline(1024, buf)) << "more than the maximum";
    // 512 frames would be enough for the request, so here the channel count is what is refused.
    AudioBuffer mono(1, 512);
    EXPECT_FALSE(e.renderOffline(256, mono));
    EXPECT_TRUE(e.renderOffline(512, buf));
    // Refused renders do not move the clock: only the one successful block of 512 counts.
    EXPECT_EQ(e.renderTime()->sampleTime, 512);
}

TEST(Engine, LiveStartWithoutDeviceFails)
{
    Engine e;
    EXPECT_FALSE(e.start());
    EXPECT_FALSE(e.isRunning());
}
