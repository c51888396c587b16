// The output mixer's inputs rendered on worker threads must sound exactly as on one thread.
#include "audio/Engine.h"
#include "audio/RenderPool.h"
#include "audio/TestDevice.h"
#include "audio/nodes/DelayNode.h"
#include "audio/nodes/EqBandNode.h"
#include "audio/nodes/MixerNode.h"
#include "audio/nodes/PannerNode.h"
#include "audio/nodes/ReverbNode.h"
#include "audio/nodes/TimePitchNode.h"
#include "support/audio/Fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sched.h>

using namespace audio;
using namespace audiotest;

namespace {

// kFrames is one second at this rate, so a stereo render holds 88200 interleaved samples.
constexpr AudioFormat kFormat{44100, 2};
constexpr int64_t kFrames = 44100;

// Attaches every node before connecting it, since each link joins two attached nodes, and leads
// the last one into the main mixer. The list must not be empty, because back() is taken. A failed
// ASSERT leaves only this function, not the test that called it.
void chain(Engine& e, std::vector<std::shared_ptr<Node>> nodes)
{
    for (size_t i = 0; i < nodes.size(); ++i) {
        e.attach(nodes[i]);
        if (i > 0) {
            ASSERT_TRUE(e.connect(nodes[i - 1], nodes[i]));
        }
    }
    ASSERT_TRUE(e.connect(nodes.back(), e.mainMixer()));
}

// Schedules the whole file from its first frame. `at` counts frames at the output rate even for a
// file of another rate: 100 is 100/44100 s for the 22050 Hz clip too.
void play(FilePlayerNode& p, int64_t at)
{
    ASSERT_TRUE(p.scheduleSegment(0, p.fileFrames(), AudioTime{at, kFormat.sampleRate}));
    p.play();
}

// Eight clip chains: stretched, shifted, at another rate and in mono, one passing its input
// through untouched; with `shared`, one player also feeds a second chain.
void buildProject(Engine& e, bool shared)
{
    for (int i = 0; i < 6; ++i) {
        // Even chains are shifted and odd ones stretched. For i = 2 a 660 Hz sine gets rate 1 and
        // shift 200; for i = 3 a staircase gets rate 1.25 and no shift.
        auto p = player(i % 2 ? staircase(30000) : sine(220.0 * (i + 1), 44100, 30000));
        auto tp = TimePitchNode::make(i % 2 ? 1.25f : 1.0f, i % 2 ? 0.0f : 100.0f * i);
        auto eq = EqBandNode::make(1000, 500, 6.0f);
        auto delay = DelayNode::make();
        delay->setDelayTime(0.01f * (i + 1));
        delay->setFeedback(40);
        delay->setWetDryMix(30);
        auto reverb = ReverbNode::make(20);
        auto mixer = MixerNode::make(0.5f);
        chain(e, {p, tp, eq, delay, reverb, PannerNode::make(0.3f), mixer});
        // Staggered starts fall inside blocks rather than on their edges: with 1024-frame blocks,
        // 700 lies in the first and 1400 in the second.
        play(*p, 700 * i);
    }
    auto mono = player(sine(440, 22050, 15000, 1), {22050, 1});
    chain(e, {mono, EqBandNode::make(500, 200, -3.0f), MixerNode::make(0.8f)});
    play(*mono, 100);

    auto through = player(staircase(20000));
    auto bypassed = ReverbNode::make();
    bypassed->setBypass(true);
    chain(e, {through, EqBandNode::make(1000, 100, 0.0f), bypassed, PannerNode::make(0.0f)});
    play(*through, 3000);
    if (shared) {
        auto delay = DelayNode::make();
        delay->setDelayTime(0.02f);
        e.attach(delay);
        // The player now has two consumers, the equalizer above and this delay, and both must get
        // the same samples whichever thread renders them.
        ASSERT_TRUE(e.connect(through, delay));
        ASSERT_TRUE(e.connect(delay, e.mainMixer()));
    }
}

// Uses EXPECT, because ASSERT cannot stand in a function that returns a value. The block count is
// read while the engine still exists.
std::vector<float> renderOfflineWith(int workers, bool shared, uint64_t* sharedBlocks = nullptr)
{
    Engine e;
    e.setRenderWorkers(workers);
    EXPECT_TRUE(e.enableManualRendering(kFormat, 4096));
    buildProject(e, shared);
    EXPECT_TRUE(e.start());
    auto out = renderAll(e, kFrames, 1024);
    if (sharedBlocks) *sharedBlocks = e.sharedBlocks();
    return out;
}

std::vector<float> renderLiveWith(int workers)
{
    auto device = std::make_shared<TestDevice>(
        TestDevice::Options{kFormat, TestDevice::Pull::ByCaller, false, true, 512});
    Engine e;
    e.setRenderWorkers(workers);
    e.setOutputDevice(device);
    buildProject(e, false);
    EXPECT_TRUE(e.start());
    std::vector<float> out;
    // 441 divides kFrames, so 100 pulls give exactly 44100 frames; a size that did not divide it
    // would overshoot and break the size check in the test.
    for (int64_t done = 0; done < kFrames; done += 441) {
        auto part = device->pull(441);
        out.insert(out.end(), part.begin(), part.end());
    }
    e.stop();
    return out;
}

} // namespace

TEST(ParallelRender, OfflineOutputIsBitIdenticalWithAndWithoutWorkers)
{
    for (bool shared : {false, true}) {
        const auto alone = renderOfflineWith(0, shared);
        ASSERT_EQ(alone.size(), size_t(kFrames * 2));
        // Two silent renders would also be equal, so the reference must be audible before it is
        // compared.
        ASSERT_GT(rms(alone), 0.01);
        for (int workers : {1, 2, 3, 8}) {
            uint64_t pooled = 0;
            // The vectors are compared exactly, with no tolerance.
            EXPECT_TRUE(renderOfflineWith(workers, shared, &pooled) == alone)
                << workers << " workers, shared player " << shared;
            // With the shared player only the sound is checked, not how many blocks went to the
            // workers.
            if (!shared) {
                EXPECT_GT(pooled, 0u) << "a heavy graph is shared with the workers";
            }
        }
    }
}

// The test pulls the device itself, so both runs are asked for the same 441-frame parts and the
// number of workers is all that differs.
TEST(ParallelRender, LiveOutputIsBitIdenticalWithAndWithoutWorkers)
{
    const auto alone = renderLiveWith(0);
    ASSERT_EQ(alone.size(), size_t(kFrames * 2));
    ASSERT_GT(rms(alone), 0.01);
    EXPECT_TRUE(renderLiveWith(3) == alone);
}

TEST(ParallelRender, TheOutputSumsItsInputsInTheirOrderToTheBit)
{
    // Seven inputs, two of them mono, with values whose float sums depend on the order.
    constexpr int64_t frames = 9000;
    std::vector<std::vector<float>> inputs;
    std::vector<int> channels;
    for (int k = 0; k < 7; ++k) {
        const int chans = k == 2 || k == 5 ? 1 : 2;
        std::vector<float> v(size_t(frames) * chans);
        // Odd inputs are about 700 times quieter than even ones. Adding a small float to a large
        // one rounds away low bits, so another order of addition gives another last bit.
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = float(std::sin(0.37 * double(i + 1) * (k + 1))) * (k % 2 ? 1e-3f : 0.7f);
        inputs.push_back(std::move(v));
        channels.push_back(chans);
    }
    // Both worker counts are held against a sum worked out here, so an order that was wrong in
    // both would show too.
    for (int workers : {0, 3}) {
        Engine e;
        e.setRenderWorkers(workers);
        ASSERT_TRUE(e.enableManualRendering(kFormat, 4096));
        for (size_t k = 0; k < inputs.size(); ++k) {
            auto p = player(inputs[k], {kFormat.sampleRate, channels[k]});
            e.attach(p);
            ASSERT_TRUE(e.connect(p, e.mainMixer()));
            play(*p, 0);
        }
        ASSERT_TRUE(e.start());
        const auto out = renderAll(e, frames, 1500);
        ASSERT_EQ(out.size(), size_t(frames) * 2);
        for (int64_t i = 0; i < frames; ++i)
            for (int c = 0; c < 2; ++c) {
                // Added in float and in the order of connection, as the mixer must. A mono input
                // gives both channels the same sample: for frame 10, channel 1, a stereo input is
                // read at 21 and a mono one at 10.
                float want = 0;
                for (size_t k = 0; k < inputs.size(); ++k)
                    want += inputs[k][size_t(i * channels[k] + (channels[k] == 1 ? 0 : c))];
                ASSERT_EQ(out[size_t(i * 2 + c)], want)
                    << "frame " << i << " channel " << c << ", " << workers << " workers";
            }
    }
}

TEST(ParallelRender, ABlockWhoseInputsStartSoundingIsShared)
{
    // However cheap the silence before, the block where inputs start may cost a lot.
    Engine e;
    e.setRenderWorkers(2);
    ASSERT_TRUE(e.enableManualRendering(kFormat, 4096));
    for (int k = 0; k < 4; ++k) {
        auto p = player(sine(220.0 * (k + 1), 44100, 20000));
        e.attach(p);
        ASSERT_TRUE(e.connect(p, e.mainMixer()));
        // The first renderAll below ends exactly at frame 8192, so it covers nothing but silence
        // and the second one begins with the sound.
        play(*p, 8192);
    }
    ASSERT_TRUE(e.start());
    renderAll(e, 8192);
    EXPECT_EQ(e.sharedBlocks(), 0u);
    renderAll(e, 4096);
    // At least the slice where they start; later slices share when their own work asks for it,
    // which depends on the machine's speed.
    EXPECT_GE(e.sharedBlocks(), 1u);
}

TEST(RenderPool, RunsEveryJobOnceInEachBatch)
{
    RenderPool pool(3);
    std::atomic<int> runs[40] = {};
    struct Arg
    {
        // The job is a lambda without captures that gets a void pointer, so the counters reach it
        // through this struct.
        std::atomic<int>* runs;
    } arg{runs};
    for (int batch = 1; batch <= 500; ++batch) {
        // Sizes go 2, 3, up to 40, then 1, and round again, so each size from 1 to 40 comes up at
        // least twelve times.
        const int count = 1 + batch % 40;
        pool.run([](void* a, int i) { static_cast<Arg*>(a)->runs[i].fetch_add(1); }, &arg, count);
        // exchange reads and clears, so the next batch starts from zero. Reading right after run()
        // also demands that run() returns only when its jobs are done.
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(runs[i].exchange(0), 1) << "batch " << batch << " job " << i;
        // A job index left over from a larger batch would show here: batch 40 has one job and
        // follows batch 39 with forty.
        for (int i = count; i < 40; ++i)
            ASSERT_EQ(runs[i].load(), 0) << "batch " << batch << " job " << i;
    }
}

TEST(RenderPool, TakesNoWorkersBeyondTheCoresTheThreadMayUse)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    int first = 0;
    // Ends because a running thread is allowed at least one core. That core need not be 0, for
    // instance in a container.
    while (!CPU_ISSET(first, &all))
        ++first;
    // On a thread of its own, so that the test's other threads keep their cores.
    for (int cores : {1, 2}) {
        // With fewer cores allowed than asked for, the search below would run past the end of the
        // set.
        if (cores > CPU_COUNT(&all)) continue;
        // Stays -1 if the affinity cannot be set, which matches neither expected count and fails
        // the test.
        int workers = -1;
        std::thread([&] {
            cpu_set_t some;
            CPU_ZERO(&some);
            for (int cpu = first, n = 0; n < cores; ++cpu)
                if (CPU_ISSET(cpu, &all)) {
                    CPU_SET(cpu, &some);
                    ++n;
                }
            if (sched_setaffinity(0, sizeof some, &some) == 0)
                workers = RenderPool::defaultWorkers();
        }).join();
        // One less than the cores: none on a single core, one on two.
        EXPECT_EQ(workers, cores - 1) << cores << " cores";
    }
}
