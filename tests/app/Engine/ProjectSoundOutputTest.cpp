#include "Engine/VxAudioGraphCtrl.h"
#include "audio/device/OutputBus.h"
#include "audio/device/SdlOutputDevice.h"
#include "audio/device/Underruns.h"
#include "support/TempHome.h"
#include "support/audio/Fixtures.h"
#include "support/audio/SoundFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <thread>

namespace {

VxFileModelPtr clipAt(const std::string& path, double pos, double seconds)
{
    auto c =
        VxFileModel::make("clip", path, std::nullopt, std::nullopt, std::nullopt, {}, false, false);
    c->posOnTrack = pos;
    c->startTime = 0;
    c->endTime = seconds;
    return c;
}

// SDL's disk driver writes what the device plays into a file, faster than real time.
TEST(ProjectSoundOutput, TwoClipsReachTheDiskDriverMixedAndAligned)
{
    TempHome home;
    const int rate = 44100;
    // A: a rising ramp from 0.1; B: a 300 Hz tone over a small offset, so that neither starts at 0.
    std::vector<float> a(2 * rate), b(2 * rate);
    for (int i = 0; i < rate; ++i) {
        a[2 * i] = a[2 * i + 1] = 0.1f + i / float(1 << 20);
        b[2 * i] = b[2 * i + 1] =
            0.01f + 0.2f * float(std::sin(2 * std::numbers::pi * 300 * i / rate));
    }
    const std::string pa = (home.path / "a.wav").string(), pb = (home.path / "b.wav").string();
    ASSERT_TRUE(audiotest::writeSoundFile(pa, a, rate, 2));
    ASSERT_TRUE(audiotest::writeSoundFile(pb, b, rate, 2));

    const std::string written = (home.path / "out.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", written.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    auto sdl = audio::SdlOutputDevice::open();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(sdl) << sdl.message();
    std::shared_ptr<audio::SdlOutputDevice> dev = std::move(sdl.value());
    ASSERT_EQ(dev->driverName(), "disk");
    audio::OutputBus bus;
    // The disk driver would run far ahead while the clips are scheduled: hold it meanwhile.
    dev->setPaused(true);
    bus.useDevice(dev);

    VxAudioGraphCtrl ctrl{bus.makeOutput()};
    const double gap = 0.5; // B starts half a second after A
    ASSERT_TRUE(ctrl.mixPlay(nullptr, {{clipAt(pa, 0, 1)}, {clipAt(pb, gap, 1)}}, false, false, 0));
    // No read-ahead keeps up with a driver that runs a hundred times faster than real time:
    // let it complete before the device goes.
    for (int i = 0; i < 20; ++i) bus.serviceStreams();
    const uint64_t underruns = audio::streamUnderruns();
    dev->setPaused(false);
    for (int i = 0; i < 60000 && dev->framesPlayed() < 2 * rate; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ctrl.stop();
    bus.useDevice(nullptr);
    dev.reset(); // closing completes the file

    std::ifstream in(written, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    const int64_t first = audiotest::onset(out) / 2; // A's first frame
    ASSERT_GE(first, 0);
    ASSERT_GE(int64_t(out.size() / 2), first + int64_t(1.6 * rate));

    const int64_t bStart = std::llround(gap * rate);
    int mismatches = 0;
    for (int64_t k = 0; k < int64_t(1.6 * rate); ++k) {
        const float expected = (k < rate ? a[2 * k] : 0.0f) +
                               (k >= bStart && k - bStart < rate ? b[2 * (k - bStart)] : 0.0f);
        for (int c = 0; c < 2; ++c)
            if (std::fabs(out[2 * (first + k) + c] - expected) > 1e-5f && mismatches++ < 5)
                ADD_FAILURE() << "frame " << k << " channel " << c << ": "
                              << out[2 * (first + k) + c] << " instead of " << expected;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(audio::streamUnderruns(), underruns);
}

} // namespace
