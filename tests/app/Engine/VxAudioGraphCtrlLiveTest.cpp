/*
 * Plays clips through VxAudioGraphCtrl on a test device and compares the pulled samples with
 * values worked out by hand. Except in the last test the device renders when the test pulls, so
 * sound and parameter changes interleave in a fixed order: mixPlay builds and schedules the nodes,
 * play() pulls frames, setters act between pulls, stop() drops the nodes. The staircase sound
 * carries its own frame number in each sample, so one sample tells both the file position and the
 * gain. The last test gives rendering its own thread and changes parameters during it.
 */
#include "Engine/VxAudioGraphCtrl.h"
#include "audio/Engine.h"
#include "audio/TestDevice.h"
#include "audio/device/AudioSession.h"
#include "audio/nodes/EqBandNode.h"
#include "audio/nodes/FilePlayerNode.h"
#include "audio/nodes/PannerNode.h"
#include "audio/nodes/ReverbNode.h"
#include "audio/nodes/TimePitchNode.h"
#include "support/TempHome.h"
#include "support/audio/Fixtures.h"

#include "ClipFixtures.h"

#include <gtest/gtest.h>

#include <thread>

using namespace audiotest;
using namespace enginetest;

namespace {

// Expected positions are written as kLead plus an offset into the sound, so the lead has to be
// added whenever a frame index is compared.
constexpr int64_t kLead = 240; // 0.03 s at 8 kHz: the common start after scheduling

// One controller on a caller-driven mono device at 8 kHz. The device is declared before ctrl
// because ctrl is constructed from it, and home before stairs because the sound is written there.
class LivePlay : public ::testing::Test
{
protected:
    TempHome home;
    std::shared_ptr<audio::TestDevice> device = std::make_shared<audio::TestDevice>(
        audio::TestDevice::Options{{8000, 1}, audio::TestDevice::Pull::ByCaller, false, true, 200});
    VxAudioGraphCtrl ctrl{device};
    // 12 s, mono, 8 kHz: frame i holds (i + 1) / 2^20.
    std::string stairs = writeSound(home.path / "stairs.wav", staircase(8000 * 12, 1, kScale));

    // Successive calls continue where the last one ended: after play(1000) the next out[0] is
    // device frame 1000, which is staircase frame 760 for a clip at 0.
    std::vector<float> play(int64_t frames) { return device->pull(frames); }
};

} // namespace

// The expected sample follows from 10 - 4 + 2 = 8 s, which is file frame 64000 with the value
// 64001 / 2^20. The second check, 5000 frames on, shows that the file then runs at its own rate.
TEST_F(LivePlay, StartsInsideAClipAtTheFilePositionOfThePlayLine)
{
    // Playing from 10 s a clip placed at 4 s with its range from 2 s: file position 8 s.
    ASSERT_TRUE(ctrl.mixPlay(nullptr, {{clip(stairs, 4, 2, 12)}}, false, false, 10));
    EXPECT_TRUE(ctrl.getInProgressing());
    auto out = play(8000);
    EXPECT_EQ(onset(out), kLead);
    EXPECT_FLOAT_EQ(out[kLead], (8 * 8000 + 1) / kScale);
    EXPECT_FLOAT_EQ(out[kLead + 5000], (8 * 8000 + 5001) / kScale);
    ctrl.stop();
    EXPECT_FALSE(ctrl.getInProgressing());
}

TEST_F(LivePlay, ClipsCloseToThePlayLineStartTogetherAndLaterOnesOnTime)
{
    // A single full-scale frame followed by silence makes each clip's start visible as one spike
    // whose height is its gain.
    std::vector<float> click(8000, 0.0f);
    click[0] = 1.0f;
    auto a = writeSound(home.path / "a.wav", click);
    auto a1 = clip(a, 0, 0, 1), a2 = clip(a, 0.05, 0, 1), a3 = clip(a, 0.5, 0, 1);
    a2->volumeEffectItem->volume = std::sqrt(2.0f); // gains multiply: 2
    a3->volumeEffectItem->volume = 2;               // 4
    ASSERT_TRUE(ctrl.mixPlay(nullptr, {{a1}, {a2}, {a3}}, false, false, 0));
    auto out = play(8000);
    EXPECT_EQ(onset(out), kLead);
    // Gain 1 from the first clip plus sqrt(2) x sqrt(2) = 2 from the second. Unshifted, the second
    // spike would stand 400 frames later, where the silence check below would catch it.
    EXPECT_NEAR(out[kLead], 3.0f, 1e-5) << "the clip 0.05 s later starts with the first";
    EXPECT_NEAR(out[kLead + 4000], 4.0f, 1e-5) << "the clip 0.5 s later starts 0.5 s later";
    EXPECT_EQ(rms(out, kLead + 1, kLead + 4000), 0);
}

TEST_F(LivePlay, MuteStaysSilentThroughVolumeChanges)
{
    // Both clips play the same sound at the same time, so a muted clip that became audible would
    // double the expected values.
    auto muted = clip(stairs, 0, 0, 12);
    muted->mute = 1;
    auto other = clip(stairs, 0, 0, 12);
    ASSERT_TRUE(ctrl.mixPlay(nullptr, {{muted}, {other}}, false, false, 0));
    auto out = play(1000);
    EXPECT_FLOAT_EQ(out[kLead], 1 / kScale);
    // Index -1 addresses all tracks, the muted one included.
    ctrl.setTrackVolume(-1, 0.5);
    out = play(1000);
    // The pull before rendered 1000 frames, 240 of them lead, so this one begins at staircase
    // frame 760 with the value 761 / 2^20. Frame 200 below is the first one after the ramp.
    EXPECT_LT(out[0], (1000 - kLead + 1) / kScale) << "the change ramps over one block";
    EXPECT_FLOAT_EQ(out[200], (1000 - kLead + 201) / kScale * 0.25f)
        << "player and clip mixer: 0.5 x 0.5";
    ctrl.setTrackVolume(7, 2.0);
    ctrl.setTrackVolume(-2, 2.0);
    out = play(10);
    EXPECT_FLOAT_EQ(out[0], (2000 - kLead + 1) / kScale * 0.25f) << "bad indexes change nothing";
    EXPECT_DOUBLE_EQ(other->volumeEffectItem->volume, 1.0) << "the record is the caller's";
}

TEST_F(LivePlay, PanAndPitchRateReachOnlyNodesThatExist)
{
    auto plain = clip(stairs, 0, 0, 12);
    ASSERT_TRUE(ctrl.mixPlay(nullptr, {{plain}}, false, false, 0));
    // nodesFor gives the live nodes of a clip in this controller, and null once the controller has
    // stopped.
    const auto* n = ctrl.nodesFor(*plain);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->timePitch, nullptr);
    EXPECT_EQ(n->equalizer.size(), 10u);
    EXPECT_EQ(n->equalizer[9]->frequency(), 16000);
    EXPECT_EQ(n->equalizer[9]->bandwidth(), 4000);
    EXPECT_EQ(n->equalizer[0]->gain(), 0);
    ctrl.setTrackPitchRate(0, 2);
    EXPECT_DOUBLE_EQ(plain->pitchRate, 1.0) << "no time-pitch node: untouched";
    ctrl.setTrackPan(0, -0.5);
    EXPECT_DOUBLE_EQ(plain->pan, -0.5);
    EXPECT_FLOAT_EQ(n->panner->pan(), -0.5f);
    // There is one track, so index 3 matches nothing and neither the node nor the record may
    // change.
    ctrl.setTrackPan(3, 1);
    EXPECT_DOUBLE_EQ(plain->pan, -0.5);

    auto tempo = clip(stairs, 0, 0, 12);
    // With the fourth argument true the chain gets a time-pitch node, so the same setter now
    // reaches both the record and the node.
    ASSERT_TRUE(ctrl.mixPlay(nullptr, {{tempo}}, false, true, 0));
    ctrl.setTrackPitchRate(0, 2);
    EXPECT_DOUBLE_EQ(tempo->pitchRate, 2.0);
    EXPECT_FLOAT_EQ(ctrl.nodesFor(*tempo)->timePitch->rate(), 2.0f);
}

TEST_F(LivePlay, ReverbIsThereFullyDryUnlessSwitchedOn)
{
    auto dry = clip(stairs, 0, 0, 12);
    auto wet = clip(stairs, 0, 0, 12);
    wet->reverbFlag = 1;
    wet->scene = 11;
    // The record holds a fraction while the node works in percent: 0.3 becomes 30.
    wet->reverbsDryWetMix = 0.3;
    ASSERT_TRUE(ctrl.mixPlay(nullptr, {{dry}, {wet}}, false, false, 0));
    auto d = ctrl.nodesFor(*dry)->reverb;
    auto w = ctrl.nodesFor(*wet)->reverb;
    ASSERT_TRUE(d && w);
    EXPECT_EQ(d->effectiveWetDryMix(), 0.0f);
    EXPECT_EQ(w->preset(), 0) << "scene 11 plays preset 0";
    EXPECT_FLOAT_EQ(w->effectiveWetDryMix(), 30.0f);
    EXPECT_EQ(dry->graphReverb.get(), static_cast<void*>(d.get())) << "the clip mirrors its nodes";
}

TEST_F(LivePlay, TwoEnginesOverTheSameClipsKeepTheirOwnNodes)
{
    auto shared = clip(stairs, 0, 0, 12);
    VxAudioGraphCtrl other{std::make_shared<audio::TestDevice>(audio::TestDevice::Options{
        {8000, 1}, audio::TestDevice::Pull::ByCaller, false, true, 200})};
    ASSERT_TRUE(ctrl.mixPlay(nullptr, {{shared}}, false, false, 0));
    ASSERT_TRUE(other.mixPlay(nullptr, {{shared}}, false, false, 0));
    // The copied pointer keeps the first engine's player alive after stop(), so the comparison
    // below can't meet a new node at a reused address.
    auto mine = ctrl.nodesFor(*shared)->player;
    ctrl.stop();
    EXPECT_EQ(ctrl.nodesFor(*shared), nullptr);
    ASSERT_NE(other.nodesFor(*shared), nullptr) << "the other engine's nodes survive";
    EXPECT_NE(other.nodesFor(*shared)->player, mine);
    // The clip has room for one set of mirrored nodes, and the engine that played last owns it.
    // Stopping the first engine must therefore leave graphPlayer alone, and stopping the second
    // clears it.
    EXPECT_EQ(shared->graphPlayer.get(), static_cast<void*>(other.nodesFor(*shared)->player.get()));
    other.setTrackVolume(0, 0.5);
    EXPECT_FLOAT_EQ(other.nodesFor(*shared)->player->volume(), 0.5f);
    other.stop();
    EXPECT_EQ(shared->graphPlayer, nullptr);
}

TEST_F(LivePlay, FadesFollowThePlayPositionInsideTheClip)
{
    auto ones = writeSound(home.path / "ones.wav", std::vector<float>(8000 * 4, 0.5f));
    struct Case
    {
        double from;         // play position
        int64_t fadeOutFrom; // output frames after the start
    };
    // Range 1 s ... 3 s with a 1 s fade-out: it begins 1 s into the range.
    for (Case c : {Case{0, 8000}, Case{0.5, 4000}}) {
        auto a = clip(ones, 0, 1, 3);
        a->fadeOutEffectItem->duration = 1;
        ASSERT_TRUE(ctrl.mixPlay(nullptr, {{a}}, false, false, c.from));
        auto out = play(kLead + 24000);
        EXPECT_FLOAT_EQ(out[kLead], 0.5f) << "no fade-in: full gain at once";
        EXPECT_FLOAT_EQ(out[kLead + c.fadeOutFrom - 1], 0.5f) << c.from;
        EXPECT_NEAR(out[kLead + c.fadeOutFrom + 4000], 0.25f, 1e-3) << c.from;
        EXPECT_EQ(rms(out, kLead + c.fadeOutFrom + 8000), 0) << "silent at the end of the range";
        ctrl.stop();
    }
}

TEST_F(LivePlay, PlaybackActivatesTheSessionAndGoesOnWhenThatFails)
{
    auto& session = audio::AudioSession::shared();
    session.failActivation("busy");
    EXPECT_TRUE(ctrl.mixPlay(nullptr, {{clip(stairs, 0, 0, 12)}}, false, false, 0));
    EXPECT_GT(rms(play(1000)), 0);
    // Clears the forced failure. The session is reached through shared(), so a failure left in
    // place would carry over to later plays.
    session.failActivation(std::nullopt);
    ASSERT_TRUE(ctrl.mixPlay(nullptr, {{clip(stairs, 0, 0, 12)}}, false, false, 0));
    EXPECT_TRUE(session.isActive());
    EXPECT_EQ(session.category(), audio::SessionCategory::Playback);
}

TEST_F(LivePlay, AMissingFileFailsAndStopWithoutPlayIsHarmless)
{
    VxAudioGraphCtrl idle{device};
    idle.stop();
    EXPECT_FALSE(idle.getInProgressing());
    // The first clip is playable and the second is missing: one bad file makes the whole call
    // fail, and nothing of the good clip may sound.
    EXPECT_FALSE(idle.mixPlay(
        nullptr, {{clip(stairs, 0, 0, 1)}, {clip((home.path / "no.wav").string(), 0, 0, 1)}}, false,
        false, 0));
    EXPECT_FALSE(idle.getInProgressing());
    EXPECT_EQ(rms(play(1000)), 0);
}

// Parameters change from this thread while the device renders on its own (run under TSan).
TEST_F(LivePlay, LiveChangesWhileRenderingOnAnotherThread)
{
    auto threaded = std::make_shared<audio::TestDevice>(audio::TestDevice::Options{
        {8000, 1}, audio::TestDevice::Pull::OwnThread, false, false, 256});
    VxAudioGraphCtrl live{threaded};
    auto a = clip(stairs, 0, 0, 12);
    a->reverbFlag = 1;
    a->equalizerFlag = 1;
    auto b = clip(stairs, 0.2, 1, 12);
    b->fadeInEffectItem->duration = 0.5;
    // The fourth argument is true so that setTrackPitchRate has time-pitch nodes to change during
    // rendering.
    ASSERT_TRUE(live.mixPlay(nullptr, {{a}, {b}}, false, true, 0));
    // The differing moduli vary the combinations: volume 0 to 0.9, pan from -1 to about 0.71, rate
    // 0.5 to 2, band gain -12 to 11 and reverb mix 0 to 99.
    for (int i = 0; i < 2000; ++i) {
        live.setTrackVolume(-1, (i % 10) / 10.0);
        live.setTrackPan(i % 2, (i % 7) / 3.5 - 1);
        live.setTrackPitchRate(i % 2, 0.5 + (i % 4) * 0.5);
        if (auto* n = live.nodesFor(*a)) {
            n->equalizer[i % 10]->setGain(float(i % 24 - 12));
            n->reverb->setWetDryMix(float(i % 100));
        }
        if (i % 500 == 0) std::this_thread::yield();
    }
    // Waits until a second of sound has been pulled, so that stop() meets a device that is really
    // rendering.
    while (threaded->framesPulled() < 8000)
        std::this_thread::yield();
    live.stop();
    EXPECT_FALSE(live.getInProgressing());
}
