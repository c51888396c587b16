/*
 * Holds the audio engine for the players built on it and tracks whether they are busy.
 * beginPlayback raises inProgressing; a failed startEngine or a stopEngine lowers it, while a
 * failed buildChain leaves that to the caller. Chains go into the current engine's mixer, so
 * renewEngine must come before they are built.
 */
#include "Engine/VxAudioGraphBase.h"

#include "audio/Engine.h"
#include "audio/device/OutputBus.h"
#include "audio/nodes/MixerNode.h"
#include "foundation/Log.h"

VxAudioGraphBase::VxAudioGraphBase(std::shared_ptr<audio::OutputDevice> dev)
    : device(dev ? std::move(dev) : audio::makeDefaultOutputDevice())
{
    renewEngine();
}

VxAudioGraphBase::~VxAudioGraphBase() = default;

void VxAudioGraphBase::renewEngine()
{
    engine = std::make_unique<audio::Engine>();
    engine->setOutputDevice(device);
    mixer = engine->mainMixer();
}

void VxAudioGraphBase::beginPlayback(VxSessionOrder order)
{
    inProgressing = true;
    fnd::log("mixPlay inProgressing = true");
    vxStartPlaybackSession(order);
}

fnd::Result<ClipNodes> VxAudioGraphBase::buildChain(const VxFileModel& clip,
                                                    const VxChainRules& rules)
{
    auto built = vxBuildClipChain(*engine, clip, rules, mixer);
    if (!built) fnd::log("buildGraph: " + built.message());
    return built;
}

bool VxAudioGraphBase::startEngine()
{
    if (engine->start()) return true;
    fnd::log("mixPlay session active failed");
    inProgressing = false;
    return false;
}

bool VxAudioGraphBase::engineRunning() const
{
    return engine->isRunning();
}

void VxAudioGraphBase::stopEngine()
{
    // mixer keeps pointing at the detached node, so the next playback needs renewEngine first.
    if (mixer) engine->detach(mixer);
    engine->stop();
    inProgressing = false;
}
