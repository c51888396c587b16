/*
 * Checks that one bus mixes several engines into a single device, and that its render path neither
 * allocates nor locks. For the second part, the file replaces operator new and delete and
 * pthread_mutex_lock for the whole test program, with counters that act only on a thread that has
 * set countingHere. BusRig joins a bus to a test device and makes engines that play through it.
 * Tests declare the rig before their engines, so the engines are destroyed first.
 */
#include "audio/device/OutputBus.h"
#include "audio/TestDevice.h"
#include "audio/nodes/DelayNode.h"
#include "audio/nodes/DistortionNode.h"
#include "audio/nodes/EqBandNode.h"
#include "audio/nodes/FaderNode.h"
#include "audio/nodes/MixerNode.h"
#include "audio/nodes/PannerNode.h"
#include "audio/nodes/ReverbNode.h"
#include "audio/nodes/TimePitchNode.h"
#include "support/audio/Fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>

#include <dlfcn.h>
#include <pthread.h>

// Counts allocations and mutex locks made on a thread while `countingHere` is set.
namespace {
// Per thread, so allocations made by other threads during the measurement are not counted.
thread_local bool countingHere = false;
std::atomic<int> allocations{0};
std::atomic<int> locks{0};

// Returns null on failure, as the nothrow forms of new must; countedOrThrow turns that into
// bad_alloc for the others.
void* counted(std::size_t n, std::size_t align = 0) noexcept
{
    if (countingHere) allocations.fetch_add(1);
    // operator new must give a non-null pointer even for zero bytes, while malloc(0) may return
    // null.
    if (n == 0) n = 1;
    if (align <= alignof(std::max_align_t)) return std::malloc(n);
    // aligned_alloc wants a size that is a multiple of the alignment, so n is rounded up: 100
    // bytes at 64 become (100 + 63) / 64 * 64 = 128.
    return std::aligned_alloc(align, (n + align - 1) / align * align);
}

void* countedOrThrow(std::size_t n, std::size_t align = 0)
{
    if (void* p = counted(n, align)) return p;
    throw std::bad_alloc();
}

using LockFn = int (*)(pthread_mutex_t*);
std::atomic<LockFn> realLock{nullptr}; // constant-initialised: usable before any constructor
} // namespace

// Every form of operator new and delete, over malloc and free behind the counter.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n)
{
    return countedOrThrow(n);
}
void* operator new[](std::size_t n)
{
    return countedOrThrow(n);
}
void* operator new(std::size_t n, std::align_val_t a)
{
    return countedOrThrow(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a)
{
    return countedOrThrow(n, static_cast<std::size_t>(a));
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    return counted(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    return counted(n);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return counted(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return counted(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept
{
    // free takes back memory from malloc and aligned_alloc alike, so no form of delete needs the
    // size or alignment it is given.
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}

// Every std::mutex lock goes through here.
extern "C" int pthread_mutex_lock(pthread_mutex_t* m)
{
    if (countingHere) locks.fetch_add(1);
    LockFn real = realLock.load(std::memory_order_acquire);
    if (!real) {
        // RTLD_NEXT finds the next definition after this one; a plain call to pthread_mutex_lock
        // would come back here without end. Two threads may both find null and look it up, but
        // they store the same pointer.
        real = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
        realLock.store(real, std::memory_order_release);
    }
    return real(m);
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
        // The engine starts before its segment is scheduled. Frame `at` still lies ahead as long
        // as the test has not pulled from the device in between.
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
    // Frames 99 and 100 lie on either side of the second engine's entry, so a start one frame
    // early or late fails.
    for (int64_t i : {0, 99, 100, 1999}) {
        float expected = (i + 1) / float(1 << 20) + (i >= 100 ? 0.25f : 0.0f);
        EXPECT_FLOAT_EQ(out[i * 2], expected) << "frame " << i;
        EXPECT_FLOAT_EQ(out[i * 2 + 1], expected) << "frame " << i;
    }

    b->stop();
    EXPECT_EQ(rig.bus.activeSources(), 1);
    out = rig.device->pull(10);
    // 2000 frames were already pulled, so the next stair is 2001: b's leaving must neither restart
    // a nor make it skip.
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

// A clip's whole chain, as the project engine builds it, playing from frame 0.
std::unique_ptr<Engine> fullChainEngine(BusRig& rig)
{
    auto e = std::make_unique<Engine>();
    // countingHere is per thread, so anything a worker allocated or locked would go unnoticed.
    e->setRenderWorkers(0); // the probe watches the render thread
    e->setOutputDevice(rig.bus.makeOutput());
    // Ten seconds outlast the measurement, which covers about 2.3 s, even though the time pitch
    // node runs at 1.25.
    auto source = audiotest::player(audiotest::sine(330, 44100, 10 * 44100));
    auto fader = audio::FaderNode::make(0);
    auto delay = audio::DelayNode::make();
    delay->setDelayTime(0.25f);
    auto distortion = audio::DistortionNode::make();
    distortion->loadFactoryPreset(audio::DistortionNode::MultiEcho1);
    std::vector<std::shared_ptr<audio::Node>> chain{source, fader,
                                                    audio::TimePitchNode::make(1.25f, 0), delay};
    // The ten bands lie an octave apart, from 32 Hz to 32 * 512 = 16384 Hz.
    for (int band = 0; band < 10; ++band)
        chain.push_back(audio::EqBandNode::make(32.0f * float(1 << band), 50.0f, 3.0f));
    chain.insert(chain.end(), {audio::PannerNode::make(0.3f), distortion,
                               audio::ReverbNode::make(30), audio::MixerNode::make(0.8f)});
    // With the main mixer as the last element, one loop over neighbouring pairs connects
    // everything, including the output.
    chain.push_back(e->mainMixer());
    for (const auto& node : chain)
        e->attach(node);
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        EXPECT_TRUE(e->connect(chain[i], chain[i + 1]));
    }
    EXPECT_TRUE(e->start());
    EXPECT_TRUE(source->scheduleSegment(0, source->fileFrames(), audio::AudioTime{0, 44100}));
    source->play();
    fader->scheduleAutomation({{1, 0, 0.5}}, audio::AudioTime{0, 44100});
    fader->start();
    return e;
}

TEST(OutputBus, RenderAllocatesAndLocksNothingOnceRunning)
{
    BusRig rig;
    std::vector<std::unique_ptr<Engine>> engines;
    // These players hold one second each and run out during the 200 measured blocks, so the end of
    // a segment is measured as well as steady playing.
    for (int i = 0; i < 4; ++i)
        engines.push_back(rig.engineFor(audiotest::sine(440 + 100 * i, 44100, 44100)));
    engines.push_back(fullChainEngine(rig));
    rig.device->pull(1024); // first blocks may size what they need
    std::vector<float> buf(512 * 2);
    allocations = 0;
    locks = 0;
    countingHere = true;
    // Storing the pointer through a volatile keeps the compiler from dropping the new and delete
    // as a pair without effect.
    static void* volatile probe;
    probe = ::operator new(16); // the counters themselves work
    ::operator delete(probe);
    std::mutex m;
    m.lock();
    m.unlock();
    // exchange reads the count and clears it, so the render loop starts from zero. If the counters
    // did not count, the zeros expected below would prove nothing.
    ASSERT_EQ(allocations.exchange(0), 1);
    ASSERT_EQ(locks.exchange(0), 1);
    float peak = 0;
    for (int i = 0; i < 200; ++i) {
        // The bus is called directly because device->pull returns a new vector, which would itself
        // be counted.
        rig.bus.render(buf.data(), 512, 0);
        for (float v : buf)
            peak = std::max(peak, std::abs(v));
    }
    // Counting stops before the checks, since reporting a failure allocates.
    countingHere = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(locks.load(), 0);
    // A render that skipped its sources would also allocate nothing, so the output must be audible
    // too.
    EXPECT_GT(peak, 0.1f) << "the chains sound";
}

TEST(OutputBus, RefusesMoreSourcesThanItHasSlots)
{
    BusRig rig;
    std::vector<std::shared_ptr<audio::OutputDevice>> outs;
    std::vector<std::unique_ptr<Engine>> engines;
    // start is what takes a slot, not makeOutput: with every slot taken, the bus still hands out
    // an output and only the start on it fails.
    for (int i = 0; i < OutputBus::kMaxSources; ++i) {
        engines.push_back(std::make_unique<Engine>());
        engines.back()->setOutputDevice(rig.bus.makeOutput());
        ASSERT_TRUE(engines.back()->start());
    }
    Engine extra;
    extra.setOutputDevice(rig.bus.makeOutput());
    EXPECT_FALSE(extra.start());
    engines.front()->stop();
    // The same engine, with the same output, can start after its failed attempt as soon as another
    // has given up its slot.
    EXPECT_TRUE(extra.start());
}

} // namespace
