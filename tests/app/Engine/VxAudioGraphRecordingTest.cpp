/*
 * Checks how stop() takes down a recording graph whose clips keep their fader and reverb nodes in
 * trackNodes. With a running engine it stops the engine, detaches the reverb, and bypasses the
 * fader and clears its automation; with an idle one it just empties the lists.
 */
#include "Engine/VxAudioGraphRecording.h"
#include "audio/Engine.h"
#include "audio/TestDevice.h"
#include "audio/nodes/FaderNode.h"
#include "audio/nodes/MixerNode.h"
#include "audio/nodes/ReverbNode.h"

#include <gtest/gtest.h>

namespace {

TEST(VxAudioGraphRecording, StopTearsDownARunningEngineAndAlwaysEmptiesTheLists)
{
    VxAudioGraphRecording idle;
    EXPECT_FLOAT_EQ(idle.mixer->volume(), 1.0f);
    ClipNodes wet;
    wet.reverb = audio::ReverbNode::make();
    idle.trackNodes = {{wet}};
    idle.stop(); // never ran: the lists only
    EXPECT_TRUE(idle.trackNodes.empty());

    VxAudioGraphRecording rec;
    rec.engine->setOutputDevice(std::make_shared<audio::TestDevice>());
    auto reverb = audio::ReverbNode::make();
    auto fader = audio::FaderNode::make();
    rec.engine->attach(reverb);
    rec.engine->attach(fader);
    ClipNodes faded, reverberated;
    faded.fader = fader;
    // Both clips share one reverb, so stop() meets the same node twice and must cope with it being
    // detached already.
    faded.reverb = reverberated.reverb = reverb;
    rec.trackNodes = {{faded, reverberated}};
    fader->scheduleAutomation({{0, 0, 1}}, audio::AudioTime{});
    ASSERT_TRUE(rec.engine->start());
    rec.stop();
    EXPECT_FALSE(rec.engine->isRunning());
    EXPECT_FALSE(rec.engine->isAttached(reverb.get()));
    EXPECT_TRUE(fader->isBypassed());
    EXPECT_FALSE(fader->hasAutomation());
    EXPECT_TRUE(rec.trackNodes.empty());
}

} // namespace
