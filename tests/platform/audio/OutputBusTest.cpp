#include "audio/device/OutputBus.h"
#include "audio/TestDevice.h"
#include "support/audio/Fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Counts allocations made on a thread while `countingHere` is set.
namespace {
thread_local bool countingHere = false;
std::atomic<int> allocations{0};
} // namespace

// Plain malloc and free behind the counter.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n)
{
    if (countingHere) allocations.fetch_add(1);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

using audio::AudioFormat;
using audio::Engine;
using audio::OutputBus;
using audio::TestDevice;

struct BusRig
{
    OutputBus bus;
    std::shared_ptr<TestDevice> device = std::make_shared<TestDevice>();
    BusRig() { bus.useDevice(device); }

    // An engine on the bus playing `samples` from frame `at` of its timeline.
    std::unique_ptr<Engine> engineFor(std::vector<float> samples, int64_t at = 0)
    {
        auto e = std::make_unique<Engine>();
        e->setOutputDevice(bus.makeOutput());
        auto p = audiotest::player(std::move(samples));
        e->attach(p);
        (void)e->connect(p, e->mainMixer());
        EXPECT_TRUE(e->start());
        (void)p->scheduleSegment(0, p->fileFrames(), audio::AudioTime{at, 44100});
        p->play();
        return e;
    }
};

TEST(OutputBus, SumsEveryRunningEngineAndLetsOneLeave)
{
    BusRig rig;
    auto a = rig.engineFor(audiotest::staircase(3000));
    auto b = rig.engineFor(std::vector<float>(2 * 3000, 0.25f), 100);
    EXPECT_EQ(rig.bus.activeSources(), 2);

    std::vector<float> out = rig.device->pull(2000);
    for (int64_t i : {0, 99, 100, 1999}) {
        float expected = (i + 1) / float(1 << 20) + (i >= 100 ? 0.25f : 0.0f);
        EXPECT_FLOAT_EQ(out[i * 2], expected) << "frame " << i;
        EXPECT_FLOAT_EQ(out[i * 2 + 1], expected) << "frame " << i;
    }

    b->stop();
    EXPECT_EQ(rig.bus.activeSources(), 1);
    out = rig.device->pull(10);
    EXPECT_FLOAT_EQ(out[0], 2001 / float(1 << 20)); // only the staircase goes on
}

TEST(OutputBus, SharesOneClockAndFormatWithItsOutputs)
{
    BusRig rig;
    auto out = rig.bus.makeOutput();
    EXPECT_EQ(out->format(), rig.device->format());
    rig.device->pull(441);
    EXPECT_DOUBLE_EQ(out->hostTime(), rig.device->hostTime());
}

TEST(OutputBus, RenderAllocatesNothingOnceRunning)
{
    BusRig rig;
    std::vector<std::unique_ptr<Engine>> engines;
    for (int i = 0; i < 4; ++i)
        engines.push_back(rig.engineFor(audiotest::sine(440 + 100 * i, 44100, 44100)));
    rig.device->pull(1024); // first blocks may size what they need
    std::vector<float> buf(512 * 2);
    allocations = 0;
    countingHere = true;
    static void* volatile probe;
    probe = ::operator new(16); // the counter itself works
    ::operator delete(probe);
    ASSERT_EQ(allocations.exchange(0), 1);
    for (int i = 0; i < 20; ++i)
        rig.bus.render(buf.data(), 512, 0);
    countingHere = false;
    EXPECT_EQ(allocations.load(), 0);
}

TEST(OutputBus, RefusesMoreSourcesThanItHasSlots)
{
    BusRig rig;
    std::vector<std::shared_ptr<audio::OutputDevice>> outs;
    std::vector<std::unique_ptr<Engine>> engines;
    for (int i = 0; i < OutputBus::kMaxSources; ++i) {
        engines.push_back(std::make_unique<Engine>());
        engines.back()->setOutputDevice(rig.bus.makeOutput());
        ASSERT_TRUE(engines.back()->start());
    }
    Engine extra;
    extra.setOutputDevice(rig.bus.makeOutput());
    EXPECT_FALSE(extra.start());
    engines.front()->stop();
    EXPECT_TRUE(extra.start());
}

} // namespace
