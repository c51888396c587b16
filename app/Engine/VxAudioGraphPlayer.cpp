/*
 * Plays a single item through one chain that ends in a mixer of its own. playAudio() only queues
 * the start, and doPlayAudio() does the work: it tears down the old chain, builds and starts the
 * new one, then schedules the item against the engine's host time. startGeneration ties the two
 * together, since each request and each stop() raises it and so cancels the starts still waiting.
 */
#include "Engine/VxAudioGraphPlayer.h"

#include "Engine/VxAudioPlayer.h"
#include "Engine/VxLogText.h"
#include "audio/Engine.h"
#include "audio/nodes/FilePlayerNode.h"
#include "audio/nodes/MixerNode.h"
#include "audio/nodes/PannerNode.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/MainThread.h"

#include <cmath>

VxAudioGraphPlayer& VxAudioGraphPlayer::shared()
{
    // Never deleted, so its destructor does not run at exit.
    static VxAudioGraphPlayer* instance = new VxAudioGraphPlayer();
    return *instance;
}

VxAudioGraphPlayer::VxAudioGraphPlayer(std::shared_ptr<audio::OutputDevice> dev)
    : VxAudioGraphBase(std::move(dev))
{
}

VxAudioGraphPlayer::~VxAudioGraphPlayer()
{
    stop();
}

void VxAudioGraphPlayer::playAudio(const VxFileModelPtr& item, double playPos)
{
    FND_MAIN_THREAD_ONLY();
    inProgressing = true;
    VxAudioPlayer::shared().silence();
    const uint64_t generation = ++startGeneration;
    if (!std::isfinite(playPos)) playPos = 0;
    fnd::mainQueue().async([this, item, playPos, generation] {
        // Two requests in one turn get, say, 1 and 2; the first block then finds 2 and returns.
        if (generation != startGeneration) return; // stopped or replaced meanwhile
        doPlayAudio(item, playPos);
    });
}

bool VxAudioGraphPlayer::createAudioGraphNotes(const VxFileModel& item)
{
    fnd::log("createAudioGraphNotes path=" + item.filePath.value_or(""));
    mixer = audio::MixerNode::make(1.0f);
    // buildChain() connects the item's chain into this mixer, so it has to be attached first.
    engine->attach(mixer);
    auto built = buildChain(item, VxChainRules::singleItem());
    if (!built) return false;
    nodes = std::move(built.value());
    engine->setOutput(mixer);
    return true;
}

bool VxAudioGraphPlayer::doPlayAudio(const VxFileModelPtr& item, double x)
{
    FND_MAIN_THREAD_ONLY();
    if (!std::isfinite(x)) x = 0;
    fileModel = item;
    fnd::log("doPlayAudio playPos=" + vxNumberText(x));
    resetEngine();
    beginPlayback(VxSessionOrder::CategoryFirst);

    if (!item || !createAudioGraphNotes(*item)) {
        inProgressing = false;
        return false;
    }
    if (!startEngine()) return false;
    audio::FilePlayerNode& player = *nodes.player;
    player.setVolume(vxClipVolume(*item));

    const double sr = player.fileFormat().sampleRate;
    const double p = item->posOnTrack.value_or(0);
    const double start = item->startTime.value_or(0);
    const double end = item->endTime.value_or(static_cast<double>(player.fileFrames()) / sr);
    // With p = 4 and start = 1, x = 6 starts at 3 in the file at once, and x = 1 waits 3 seconds
    // and starts at 1.
    const double s = x <= p ? start : start + (x - p);
    const double wait = std::max(0.0, p - x);
    fnd::log("doPlayAudio startTime=" + vxNumberText(s));
    fnd::log("doPlayAudio posOnTrack=" + vxNumberText(p));
    fnd::log("doPlayAudio delay=" + vxNumberText(wait));
    fnd::log("doPlayAudio duration=" + vxNumberText(end - start));
    // The fade-out ends with the range also when playback starts inside the item.
    vxPlayClip(nodes, *item, s, end, engine->timeAtHostTime(engine->hostTime() + wait), false);
    return true;
}

void VxAudioGraphPlayer::stop()
{
    FND_MAIN_THREAD_ONLY();
    ++startGeneration;
    quietChains([&](auto&& quiet) { quiet(nodes); });
    if (nodes.panner) nodes.panner->setBypass(true);
    stopEngine();
    // Dropped only now, as the steps above still use the nodes.
    nodes = {};
    mixer.reset();
}

void VxAudioGraphPlayer::resetEngine()
{
    FND_MAIN_THREAD_ONLY();
    stop();
    renewEngine();
}

void VxAudioGraphPlayer::setVolume(double volume)
{
    FND_MAIN_THREAD_ONLY();
    // The item stays held after stop(), so its volume can still be stored while the checks below
    // skip the missing nodes.
    if (!fileModel) return;
    fileModel->volumeEffectItem->volume = volume;
    if (nodes.player) nodes.player->setVolume(static_cast<float>(volume));
    if (mixer) mixer->setVolume(static_cast<float>(volume));
}
