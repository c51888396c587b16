#include "Engine/VxAudioGraphPlayer.h"

#include "Engine/VxAudioPlayer.h"
#include "Engine/VxGraphTables.h"
#include "audio/Engine.h"
#include "audio/device/OutputBus.h"
#include "audio/nodes/FaderNode.h"
#include "audio/nodes/FilePlayerNode.h"
#include "audio/nodes/MixerNode.h"
#include "audio/nodes/PannerNode.h"
#include "audio/nodes/ReverbNode.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"

#include <cmath>
#include <filesystem>

VxAudioGraphPlayer& VxAudioGraphPlayer::shared()
{
    static VxAudioGraphPlayer* instance = new VxAudioGraphPlayer();
    return *instance;
}

VxAudioGraphPlayer::VxAudioGraphPlayer(std::shared_ptr<audio::OutputDevice> dev)
    : device(dev ? std::move(dev) : audio::makeDefaultOutputDevice())
{
    engine = std::make_unique<audio::Engine>();
    engine->setOutputDevice(device);
}

VxAudioGraphPlayer::~VxAudioGraphPlayer()
{
    stop();
}

void VxAudioGraphPlayer::playAudio(const VxFileModelPtr& item, double playPos)
{
    inProgressing = true;
    VxAudioPlayer::shared().silence();
    const uint64_t generation = ++startGeneration;
    if (!std::isfinite(playPos)) playPos = 0;
    fnd::mainQueue().async([this, item, playPos, generation] {
        if (generation != startGeneration) return; // stopped or replaced meanwhile
        doPlayAudio(item, playPos);
    });
}

bool VxAudioGraphPlayer::createAudioGraphNotes(const VxFileModel& item)
{
    fnd::log("createAudioGraphNotes path=" + item.filePath.value_or(""));
    std::error_code ec;
    if (!item.filePath || !std::filesystem::exists(*item.filePath, ec)) return false;
    auto opened = audio::FilePlayerNode::open(*item.filePath);
    if (!opened) {
        fnd::log("createAudioGraphNotes: " + opened.message());
        return false;
    }
    player = opened.value();
    mixer = audio::MixerNode::make(1.0f);
    subMixer = audio::MixerNode::make(1.0f);
    fader = audio::FaderNode::make(1.0f);
    panner = audio::PannerNode::make(static_cast<float>(item.pan));
    if (item.fadeInEffectItem->duration > 0) fader->setGain(0);
    for (const std::shared_ptr<audio::Node>& n :
         std::initializer_list<std::shared_ptr<audio::Node>>{player, fader, panner, subMixer,
                                                             mixer})
        engine->attach(n);
    (void)engine->connect(player, fader);
    (void)engine->connect(fader, panner);
    (void)engine->connect(panner, subMixer);
    (void)engine->connect(subMixer, mixer);
    engine->setOutput(mixer);
    return true;
}

bool VxAudioGraphPlayer::doPlayAudio(const VxFileModelPtr& item, double x)
{
    if (!std::isfinite(x)) x = 0;
    fileModel = item;
    fnd::log("doPlayAudio playPos=" + vxNumberText(x));
    resetEngine();
    inProgressing = true;

    vxStartPlaybackSession(VxSessionOrder::CategoryFirst);

    if (!item || !createAudioGraphNotes(*item)) {
        inProgressing = false;
        return false;
    }
    if (!engine->start()) {
        fnd::log("mixPlay session active failed");
        inProgressing = false;
        return false;
    }
    player->setVolume(item->mute == 1 ? 0.0f : static_cast<float>(item->volumeEffectItem->volume));

    const double sr = player->fileFormat().sampleRate;
    const double p = item->posOnTrack.value_or(0);
    const double start = item->startTime.value_or(0);
    const double end = item->endTime.value_or(static_cast<double>(player->fileFrames()) / sr);
    const double s = x <= p ? start : start + (x - p);
    const double wait = std::max(0.0, p - x);
    const audio::AudioTime when = engine->timeAtHostTime(engine->hostTime() + wait);
    fnd::log("doPlayAudio startTime=" + vxNumberText(s));
    fnd::log("doPlayAudio posOnTrack=" + vxNumberText(p));
    fnd::log("doPlayAudio delay=" + vxNumberText(wait));
    fnd::log("doPlayAudio duration=" + vxNumberText(end - start));
    const int64_t first = std::llround(s * sr);
    (void)player->scheduleSegment(first, std::llround(end * sr) - first, when);
    player->play();

    const double fadeIn = item->fadeInEffectItem->duration;
    const double fadeOut = item->fadeOutEffectItem->duration;
    if (fadeIn > 0 || fadeOut > 0) {
        // The fade-out ends with the range also when playback starts inside the item.
        fader->scheduleAutomation({{1, 0, fadeIn}, {0, end - fadeOut - s, fadeOut}}, when);
        fader->start();
    }
    panner->start();
    return true;
}

void VxAudioGraphPlayer::stop()
{
    ++startGeneration;
    if (fader) {
        fader->stopAutomation();
        fader->setBypass(true);
    }
    if (panner) panner->setBypass(true);
    if (reverb) reverb->setBypass(true);
    if (mixer) engine->detach(mixer);
    engine->stop();
    fader.reset();
    panner.reset();
    subMixer.reset();
    reverb.reset();
    mixer.reset();
    inProgressing = false;
}

void VxAudioGraphPlayer::resetEngine()
{
    stop();
    engine = std::make_unique<audio::Engine>();
    engine->setOutputDevice(device);
    mixer = engine->mainMixer();
}

void VxAudioGraphPlayer::setVolume(double volume)
{
    if (!fileModel) return;
    fileModel->volumeEffectItem->volume = volume;
    if (player) player->setVolume(static_cast<float>(volume));
    if (mixer) mixer->setVolume(static_cast<float>(volume));
}
