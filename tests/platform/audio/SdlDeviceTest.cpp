/*
 * Plays and captures real sound through SDL with no sound hardware, using SDL's dummy and disk
 * drivers. Playback runs from a file through an AudioPlayer and an OutputBus into the SDL device;
 * capture runs from a raw file through SDL into CaptureDevice, which also meters it. SDL takes its
 * driver from the environment when its audio starts, so the variables must be set before a device
 * is opened. Both tests wait in real time, with a limit.
 */
#include "audio/device/AudioPlayer.h"
#include "audio/device/CaptureDevice.h"
#include "audio/device/OutputBus.h"
#include "audio/device/SdlOutputDevice.h"
#include "foundation/RunLoop.h"
#include "support/TempHome.h"
#include "support/audio/Fixtures.h"
#include "support/audio/SoundFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using audio::CaptureDevice;
using audio::OutputBus;
using audio::SdlOutputDevice;

// Through SDL's dummy driver (set for every test program): real time, nothing heard.
TEST(SdlOutput, PlaysAFileToItsEndThroughTheDummyDriver)
{
    TempHome home;
    const std::string path = (home.path / "tone.wav").string();
    ASSERT_TRUE(audiotest::writeSoundFile(path, audiotest::sine(440, 44100, 4410)));
    auto sdl = SdlOutputDevice::open();
    ASSERT_TRUE(sdl) << sdl.message();
    EXPECT_EQ(sdl.value()->driverName(), "dummy");
    OutputBus bus;
    bus.useDevice(sdl.value());

    auto player = audio::AudioPlayer::open(path, bus.makeOutput());
    ASSERT_TRUE(player);
    int finished = 0;
    player.value()->setOnFinished([&](bool) { ++finished; });
    ASSERT_TRUE(player.value()->play());
    // The tone lasts 4410 / 44100 = 0.1 s, so the 20 only bounds a run that never finishes.
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return finished > 0; }, 20));
    EXPECT_EQ(finished, 1);
    EXPECT_GE(sdl.value()->framesPlayed(), 4410);
    EXPECT_GT(sdl.value()->callbacks(), 0);
}

// SDL's disk driver reads the capture from a raw file of the device format, as fast as asked.
TEST(SdlCapture, DeliversTheInputAndMetersItsLevel)
{
    TempHome home;
    const std::string in = (home.path / "in.raw").string();
    std::vector<float> tone = audiotest::sine(1000, 44100, 22050, 2, 0.5f);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // driver opens it.
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(tone.data()),
               std::streamsize(tone.size() * sizeof(float)));
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);

    auto cap = CaptureDevice::open();
    // Put back before the first assertion, so a failed open does not leave later tests in this
    // process on the disk driver.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(cap) << cap.message();
    EXPECT_EQ(cap.value()->driverName(), "disk");
    cap.value()->start();
    for (int i = 0; i < 20000 && cap.value()->available() < 22050; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    cap.value()->stop();

    std::vector<float> got(22050 * 2);
    ASSERT_EQ(cap.value()->read(got.data(), 22050), 22050);
    // The step is odd, so the samples checked alternate between left and right.
    for (size_t i = 0; i < got.size(); i += 997)
        ASSERT_FLOAT_EQ(got[i], tone[i]) << i;

    cap.value()->meter().update();
    // What came after the file's end is silence, so the level covers more than the tone.
    EXPECT_LE(cap.value()->meter().averagePower(0), -9.0f);
    // A sine of amplitude 0.5 peaks at 20 * log10(0.5) = -6.02 dB and averages -9.03 dB. Silence
    // can lower the average but not the peak, hence a bound above and a near match here.
    EXPECT_NEAR(cap.value()->meter().peakPower(1), -6.02f, 0.01f);
}

} // namespace
