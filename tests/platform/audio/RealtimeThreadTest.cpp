// The threads that feed a live device ask for realtime scheduling, and play on without it.
#include "audio/device/RealtimeThread.h"

#include "audio/Engine.h"
#include "audio/TestDevice.h"
#include "audio/device/OutputBus.h"
#include "audio/device/SdlOutputDevice.h"
#include "audio/nodes/MixerNode.h"
#include "support/audio/Fixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace audio;
using namespace audiotest;

namespace {

struct Asked
{
    int policy;
    int priority;
};
std::mutex askedLock;
std::vector<Asked> asked;

int refuse(pthread_t, int policy, const sched_param* p)
{
    std::lock_guard lock(askedLock);
    asked.push_back({policy, p->sched_priority});
    return EPERM;
}

// Each test starts with nothing asked and nothing said.
class Realtime : public testing::Test
{
protected:
    void SetUp() override
    {
        setSchedulingForTesting(refuse);
        std::lock_guard lock(askedLock);
        asked.clear();
    }
    void TearDown() override { setSchedulingForTesting(nullptr); }

    static std::vector<Asked> askedSoFar()
    {
        std::lock_guard lock(askedLock);
        return asked;
    }
};

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Waits for `done`, with a generous real-time bound.
template <typename F> bool waitFor(F done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

// Two devices one after the other through SDL's dummy driver, with realtime refused: each
// callback thread asks (above the render workers' priority), the refusal is said once, and
// sound keeps being pulled.
TEST_F(Realtime, RefusedOutputThreadSaysSoOnceAndKeepsPulling)
{
    testing::internal::CaptureStderr();
    for (int round = 0; round < 2; ++round) {
        auto sdl = SdlOutputDevice::open();
        ASSERT_TRUE(sdl) << sdl.message();
        auto& device = *sdl.value();
        OutputBus bus;
        bus.useDevice(sdl.value());
        Engine engine;
        engine.setRenderWorkers(0);
        engine.setOutputDevice(bus.makeOutput());
        ASSERT_TRUE(engine.start());
        EXPECT_TRUE(waitFor([&] { return device.callbacks() >= 3; })) << "round " << round;
        EXPECT_FALSE(device.realtimeCallbacks());
        engine.stop();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(said, "sound output thread runs at normal priority: realtime scheduling "
                          "refused (Operation not permitted)"),
              1u)
        << said;
    const auto got = askedSoFar();
    ASSERT_EQ(got.size(), 2u) << "one request per callback thread";
    for (const Asked& a : got) {
        EXPECT_EQ(a.policy, SCHED_FIFO);
        EXPECT_GT(a.priority, 3) << "above the render workers";
    }
}

// Refused render workers go back to normal scheduling, say so once, and still render.
TEST_F(Realtime, RefusedRenderWorkersSaySoOnceAndStillRender)
{
    testing::internal::CaptureStderr();
    for (int round = 0; round < 2; ++round) {
        auto device = std::make_shared<TestDevice>();
        Engine engine;
        engine.setRenderWorkers(3);
        engine.setOutputDevice(device);
        std::vector<std::shared_ptr<FilePlayerNode>> players;
        for (int i = 0; i < 4; ++i) {
            auto p = player(sine(220.0 * (i + 1), 44100, 44100));
            engine.attach(p);
            ASSERT_TRUE(engine.connect(p, engine.mainMixer()));
            ASSERT_TRUE(p->scheduleSegment(0, p->fileFrames(), AudioTime{0, 44100}));
            p->play();
            players.push_back(p);
        }
        ASSERT_TRUE(engine.start());
        EXPECT_GT(rms(device->pull(4096)), 0.1) << "round " << round;
        engine.stop();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(said, "render workers run at normal priority: realtime scheduling refused"), 1u)
        << said;
    const auto got = askedSoFar();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].policy, SCHED_FIFO);
    EXPECT_EQ(got[0].priority, 3);
}

} // namespace
