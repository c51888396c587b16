#pragma once

#include "ClipFixtures.h"
#include "Model/VxFileModel.h"
#include "audio/TestDevice.h"
#include "audio/device/OutputBus.h"
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "support/TempHome.h"
#include "support/audio/Fixtures.h"
#include "support/audio/SoundFiles.h"

#include <gtest/gtest.h>

namespace playertest {

using enginetest::kScale;
constexpr int kRate = 8000;

// The shared output pulled by the test (8 kHz mono), a fresh home and the virtual clock.
class PlayerTest : public ::testing::Test
{
protected:
    TempHome home;
    std::shared_ptr<audio::TestDevice> device =
        std::make_shared<audio::TestDevice>(audio::TestDevice::Options{
            {kRate, 1}, audio::TestDevice::Pull::ByCaller, false, true, 200});
    // 2 s, mono: frame i holds (i + 1) / 2^20.
    std::string stairs;

    void SetUp() override
    {
        audio::OutputBus::shared().useDevice(device);
        fnd::VirtualClock::enable();
        stairs = sound("stairs.wav", audiotest::staircase(2 * kRate, 1, kScale));
    }
    void TearDown() override
    {
        fnd::RunLoop::main().pump();
        fnd::VirtualClock::disable();
    }

    std::string sound(const std::string& name, const std::vector<float>& mono)
    {
        const std::string path = (home.path / name).string();
        EXPECT_TRUE(audiotest::writeSoundFile(path, mono, kRate, 1));
        return path;
    }
    // Runs what the main queue holds now.
    static void turn() { fnd::RunLoop::main().pump(); }
    // Pulls `frames` from the shared output, then runs the main queue.
    std::vector<float> pull(int64_t frames)
    {
        auto out = device->pull(frames);
        turn();
        return out;
    }
};

using enginetest::clip;

// The staircase value of file frame `i`.
inline float step(int64_t i)
{
    return static_cast<float>(i + 1) / kScale;
}

} // namespace playertest
