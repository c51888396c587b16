/*
 * Checks the audio session's settings, activation and permission answers, and how a sound server's
 * sink becomes an output port. The session is one object shared by the tests, so counts are
 * compared with a value read at the start and an injected failure is cleared after use. Port
 * mapping is tested on made-up sinks first, then through the session with a server that cannot be
 * reached.
 */
#include "audio/device/AudioSession.h"
#include "audio/device/SoundServer.h"
#include "foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <pulse/def.h>

#include <cstdlib>

namespace {

using audio::AudioSession;
using audio::SessionCategory;

TEST(AudioSession, KeepsCategoryAndActivationAndFailsActivationOnRequest)
{
    AudioSession& s = AudioSession::shared();
    ASSERT_TRUE(s.setCategory(SessionCategory::PlayAndRecord, 9));
    EXPECT_EQ(s.category(), SessionCategory::PlayAndRecord);
    EXPECT_EQ(s.categoryOptions(), 9u);

    const int before = s.activations();
    EXPECT_TRUE(s.setActive(true));
    EXPECT_TRUE(s.isActive());
    EXPECT_EQ(s.activations(), before + 1);

    ASSERT_TRUE(s.setActive(false));
    s.failActivation("busy");
    fnd::Status st = s.setActive(true);
    EXPECT_FALSE(st);
    EXPECT_EQ(st.message(), "busy");
    EXPECT_FALSE(s.isActive());
    // Neither the deactivation nor the refused activation counts.
    EXPECT_EQ(s.activations(), before + 1);
    s.failActivation(std::nullopt);
    EXPECT_TRUE(s.setActive(true));
}

TEST(AudioSession, AnswersRecordPermissionOnTheMainQueue)
{
    std::optional<bool> granted;
    AudioSession::shared().requestRecordPermission([&](bool g) { granted = g; });
    // Asks whether an answer has come, not whether it is yes: the callback must wait until the
    // main loop runs.
    EXPECT_FALSE(granted);
    fnd::RunLoop::main().runUntil([&] { return granted.has_value(); }, 5);
    EXPECT_EQ(granted, true); // SDL's dummy driver has an input
}

TEST(AudioSession, OutputsComeFromTheSoundServersDefaultSinkWithoutTouchingTheSession)
{
    struct Case
    {
        audio::SinkDescription sink;
        const char* type;
    };
    // The USB headset has port type 0, so its other fields must decide. The two bluez sinks share
    // bus, port and port type, which leaves the sink's name to separate A2DP from hands-free. HDMI
    // comes out as a plain speaker.
    const Case cases[] = {
        {{"alsa_output.pci-0000_00_1f.3.analog-stereo", "pci", "analog-output-speaker", "Speakers",
          PA_DEVICE_PORT_TYPE_SPEAKER},
         "Speaker"},
        {{"alsa_output.pci-0000_00_1f.3.analog-stereo", "pci", "analog-output-headphones",
          "Headphones", PA_DEVICE_PORT_TYPE_HEADPHONES},
         "Headphones"},
        {{"alsa_output.usb-headset", "usb", "analog-output-headset", "Headset", 0}, "Headphones"},
        {{"bluez_sink.00_11_22_33_44_55.a2dp_sink", "bluetooth", "headset-output", "Headset",
          PA_DEVICE_PORT_TYPE_HEADSET},
         "BluetoothA2DPOutput"},
        {{"bluez_sink.00_11_22_33_44_55.handsfree_head_unit", "bluetooth", "headset-output", "",
          PA_DEVICE_PORT_TYPE_HEADSET},
         "BluetoothHFP"},
        {{"alsa_output.platform-hdmi", "", "hdmi-output-0", "HDMI", PA_DEVICE_PORT_TYPE_HDMI},
         "Speaker"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(audio::sessionPortFor(c.sink).portType, c.type) << c.sink.portName;

    AudioSession& s = AudioSession::shared();
    ASSERT_TRUE(s.setCategory(SessionCategory::PlayAndRecord, 9));
    const char* before = std::getenv("PULSE_SERVER");
    // Copied because setenv may invalidate the pointer getenv returned; afterwards that pointer
    // serves only to tell whether the variable was set.
    const std::string kept = before ? before : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/tembrix-pulse", 1);
    auto outputs = s.currentOutputs();
    // A variable that was not set is removed again, since an empty one is not the same as none.
    if (before)
        setenv("PULSE_SERVER", kept.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].portType, "Speaker"); // no server
    EXPECT_EQ(s.category(), SessionCategory::PlayAndRecord);
    EXPECT_EQ(s.categoryOptions(), 9u);
}

} // namespace
