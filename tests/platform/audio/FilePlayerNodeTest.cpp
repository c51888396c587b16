/*
 * Checks that a file player puts the right frames at the right time: forwards, reversed, clipped
 * to the file, scaled, and streamed live. Every sample of the staircase tells which file frame it
 * came from, so the expected output follows from the segment's start, count and time. Most cases
 * use a manual engine, where rendering advances only when the test asks for it; the streaming case
 * pulls from a test device.
 */
#include "audio/nodes/FilePlayerNode.h"
#include "audio/TestDevice.h"
#include "support/audio/Fixtures.h"

#include <gtest/gtest.h>

using namespace audio;
using namespace audiotest;

namespace {

// Connects one player straight to the main mixer but neither schedules nor plays, so each test can
// set volume or direction first.
struct Rig
{
    std::unique_ptr<Engine> engine = manualEngine();
    std::shared_ptr<FilePlayerNode> node;
    explicit Rig(std::vector<float> samples, AudioFormat f = {44100, 2})
        : node(player(std::move(samples), f))
    {
        engine->attach(node);
        (void)engine->connect(node, engine->mainMixer());
    }
};

// Height of one stair: file frame n holds (n + 1) * kStep. Even frame 0 differs from silence, and
// floats hold these values exactly at the lengths used here.
constexpr float kStep = 1.0f / (1 << 20);

} // namespace

TEST(FilePlayer, PlaysARangeFromAFrameAtAnExactTime)
{
    struct Case
    {
        int64_t start, count, at;
        int block;
    };
    // The second case starts at 2500, 32 frames into the third block of 1234, and the third case
    // plays a single frame in the last place of its block.
    const Case cases[] = {
        {0, 5000, 0, 4096}, {1000, 3000, 2500, 1234}, {123, 1, 4095, 4096}, {0, 200000, 3, 4096}};
    for (const Case& c : cases) {
        Rig r(staircase(200000));
        ASSERT_TRUE(r.node->scheduleSegment(c.start, c.count, AudioTime{c.at, 44100}));
        r.node->play();
        auto out = channel(renderAll(*r.engine, c.at + c.count + 500, c.block), 2, 1);
        EXPECT_EQ(onset(out), c.at);
        for (int64_t i = 0; i < c.count; i += 331)
            ASSERT_FLOAT_EQ(out[c.at + i], (c.start + i + 1) * kStep) << i;
        // The stride of 331 can step over the end of the range, so the last frame gets a check of
        // its own.
        EXPECT_FLOAT_EQ(out[c.at + c.count - 1], (c.start + c.count) * kStep);
        EXPECT_EQ(rms(out, c.at + c.count), 0) << "silent after the range";
    }
}

TEST(FilePlayer, ReverseGivesTheSameLengthReversed)
{
    Rig r(staircase(10000));
    r.node->setReverse(true);
    ASSERT_TRUE(r.node->scheduleSegment(2000, 5000, AudioTime{100, 44100}));
    r.node->play();
    auto out = channel(renderAll(*r.engine, 6000), 2, 0);
    EXPECT_EQ(onset(out), 100);
    // The range covers file frames 2000 to 6999. Reversed, it opens with frame 6999, worth 7000
    // steps, and closes with frame 2000, worth 2001.
    EXPECT_FLOAT_EQ(out[100], 7000 * kStep);
    EXPECT_FLOAT_EQ(out[100 + 4999], 2001 * kStep);
    EXPECT_EQ(rms(out, 5100), 0);
}

TEST(FilePlayer, VolumeMultipliesAndRangesOutsideTheFileAreClipped)
{
    Rig r(staircase(1000));
    r.node->setVolume(0.25f);
    ASSERT_TRUE(r.node->scheduleSegment(900, 5000, AudioTime{0, 44100}));
    r.node->play();
    auto out = channel(renderAll(*r.engine, 1000), 2, 0);
    EXPECT_FLOAT_EQ(out[0], 901 * kStep * 0.25f);
    // onset gives -1 when nothing exceeds the threshold. Of the 5000 frames asked for, only 900 to
    // 999 exist.
    EXPECT_EQ(onset(out, 1e-9f, 100), -1) << "100 frames left in the file";

    Rig beyond(staircase(1000));
    bool done = false;
    ASSERT_TRUE(beyond.node->scheduleSegment(5000, 100, AudioTime{0, 44100}, [&] { done = true; }));
    beyond.node->play();
    EXPECT_EQ(rms(renderAll(*beyond.engine, 512)), 0);
    // done is a plain flag read right after rendering, so the completion must have run before
    // renderAll returns.
    EXPECT_TRUE(done) << "an empty segment completes at once";
}

TEST(FilePlayer, CompletionRunsOnceAfterTheLastFrame)
{
    Rig r(staircase(3000));
    int calls = 0;
    // The segment sounds from frame 1000 to 3999. The first render ends at 3000, inside it; the
    // second passes its end; the third must not call again.
    ASSERT_TRUE(r.node->scheduleSegment(0, 3000, AudioTime{1000, 44100}, [&] { ++calls; }));
    r.node->play();
    renderAll(*r.engine, 3000);
    EXPECT_EQ(calls, 0);
    renderAll(*r.engine, 3000);
    EXPECT_EQ(calls, 1);
    renderAll(*r.engine, 3000);
    EXPECT_EQ(calls, 1);
}

TEST(FilePlayer, StreamsLongRangesLiveThroughItsRing)
{
    auto device = std::make_shared<TestDevice>();
    Engine e;
    e.setOutputDevice(device);
    auto p = player(staircase(300000));
    e.attach(p);
    ASSERT_TRUE(e.connect(p, e.mainMixer()));
    ASSERT_TRUE(e.start());
    ASSERT_TRUE(p->scheduleSegment(5, 299995, std::nullopt));
    p->play();
    auto out = channel(device->pull(300000), 2, 0);
    // The range starts at file frame 5, so output frame i holds file frame i + 5, worth i + 6
    // steps. One block dropped or repeated in streaming shifts everything after it.
    for (int64_t i = 0; i < 299995; i += 7)
        ASSERT_FLOAT_EQ(out[i], (i + 6) * kStep) << i;
    EXPECT_EQ(out[299995], 0.0f);
    e.stop();
}

TEST(FilePlayer, StopSilencesAndLastRenderTimeFollowsTheEngine)
{
    Rig r(staircase(10000));
    ASSERT_TRUE(r.node->lastRenderTime());
    EXPECT_EQ(r.node->lastRenderTime()->sampleTime, 0);
    ASSERT_TRUE(r.node->scheduleSegment(0, 10000, std::nullopt));
    r.node->play();
    renderAll(*r.engine, 1000);
    EXPECT_EQ(r.node->lastRenderTime()->sampleTime, 1000);
    r.node->stop();
    EXPECT_EQ(rms(renderAll(*r.engine, 1000)), 0);
    r.engine->stop();
    EXPECT_FALSE(r.node->lastRenderTime());
}
