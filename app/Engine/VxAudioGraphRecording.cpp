#include "Engine/VxAudioGraphRecording.h"

#include "audio/Engine.h"
#include "audio/nodes/FaderNode.h"
#include "audio/nodes/FilePlayerNode.h"
#include "audio/nodes/MixerNode.h"
#include "audio/nodes/PannerNode.h"
#include "audio/nodes/ReverbNode.h"
#include "audio/nodes/TimePitchNode.h"

VxAudioGraphRecording::VxAudioGraphRecording()
{
    engine = std::make_unique<audio::Engine>();
    mixer = engine->mainMixer();
    mixer->setVolume(1.0f);
}

VxAudioGraphRecording::~VxAudioGraphRecording()
{
    stop();
    trackDataArray.reset();
}

void VxAudioGraphRecording::stop()
{
    if (engine->isRunning()) {
        for (size_t t = 0; t < reverbs.size(); ++t)
            for (size_t c = 0; c < reverbs[t].size(); ++c) {
                if (auto& reverb = reverbs[t][c]) {
                    reverb->setBypass(true);
                    engine->detach(reverb);
                }
                // The fader lists may be shorter than the reverb lists.
                if (t < faders.size() && c < faders[t].size() && faders[t][c]) {
                    faders[t][c]->stopAutomation();
                    faders[t][c]->setBypass(true);
                }
            }
        engine->detach(mixer);
        engine->stop();
    }
    subMixers.clear();
    players.clear();
    panners.clear();
    timePitchs.clear();
    reverbs.clear();
    faders.clear();
}
