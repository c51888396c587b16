/*
 * Creates an engine with its main mixer at full volume, and on stop quiets the chains before the
 * engine ends.
 */
#include "Engine/VxAudioGraphRecording.h"

#include "audio/Engine.h"
#include "audio/nodes/MixerNode.h"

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
    // Chains of an engine that is not running are dropped without being quieted.
    if (engine->isRunning()) {
        for (auto& track : trackNodes)
            for (ClipNodes& n : track)
                vxQuietClipChain(*engine, n);
        engine->detach(mixer);
        engine->stop();
    }
    trackNodes.clear();
}
