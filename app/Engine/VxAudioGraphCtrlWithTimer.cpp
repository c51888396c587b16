#include "Engine/VxAudioGraphCtrlWithTimer.h"

#include "Engine/VxAudioPlayer.h"
#include "Engine/VxGraphTables.h"
#include "audio/Engine.h"
#include "audio/device/OutputBus.h"
#include "audio/nodes/DelayNode.h"
#include "audio/nodes/DistortionNode.h"
#include "audio/nodes/EqBandNode.h"
#include "audio/nodes/FaderNode.h"
#include "audio/nodes/FilePlayerNode.h"
#include "audio/nodes/MixerNode.h"
#include "audio/nodes/PannerNode.h"
#include "audio/nodes/ReverbNode.h"
#include "audio/nodes/TimePitchNode.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"

#include <cmath>
#include <filesystem>

double vxClipRate(const VxFileModel& clip)
{
    const double r = clip.rateEffectItem ? clip.rateEffectItem->rate : 1.0;
    return std::isfinite(r) && r > 0 ? r : 0.1;
}

namespace {

// The end of a clip's range in its file: its endTime, else the end of the file.
double clipEnd(const VxFileModel& clip, const audio::FilePlayerNode& player)
{
    const double fileEnd =
        static_cast<double>(player.fileFrames()) / player.fileFormat().sampleRate;
    return clip.endTime && std::isfinite(*clip.endTime) ? *clip.endTime : fileEnd;
}

double finiteOr(const std::optional<double>& v, double fallback)
{
    return v && std::isfinite(*v) ? *v : fallback;
}

} // namespace

VxAudioGraphCtrlWithTimer::VxAudioGraphCtrlWithTimer(std::shared_ptr<audio::OutputDevice> dev)
    : startPlayTime(fnd::now()), device(dev ? std::move(dev) : audio::makeDefaultOutputDevice())
{
    engine = std::make_unique<audio::Engine>();
    engine->setOutputDevice(device);
    mixer = engine->mainMixer();
}

VxAudioGraphCtrlWithTimer::~VxAudioGraphCtrlWithTimer()
{
    stop();
}

void VxAudioGraphCtrlWithTimer::report(double value)
{
    if (progressHandler) {
        ProgressHandler handler = progressHandler; // the handler may replace itself
        handler(value);
    }
}

bool VxAudioGraphCtrlWithTimer::createAudioGraphNotes()
{
    for (size_t t = 0; t < trackDataArray.size(); ++t) {
        for (size_t c = 0; c < trackDataArray[t].size(); ++c) {
            const VxFileModelPtr& clipPtr = trackDataArray[t][c];
            if (!clipPtr) return false;
            const VxFileModel& clip = *clipPtr;
            fnd::log("createAudioGraphNotes path=" + clip.filePath.value_or(""));
            std::error_code ec;
            if (!clip.filePath || !std::filesystem::exists(*clip.filePath, ec)) return false;
            auto opened = audio::FilePlayerNode::open(*clip.filePath);
            if (!opened) {
                fnd::log("createAudioGraphNotes: " + opened.message());
                return false;
            }
            auto player = opened.value();
            auto subMixer = audio::MixerNode::make(1.0f);
            engine->attach(player);
            engine->attach(subMixer);
            std::shared_ptr<audio::Node> end;
            auto append = [&](const std::shared_ptr<audio::Node>& node) {
                engine->attach(node);
                (void)engine->connect(end, node);
                end = node;
            };
            end = player;

            auto fader = audio::FaderNode::make(1.0f);
            if (clip.fadeInEffectItem->duration > 0) fader->setGain(0);
            append(fader);

            auto timePitch = audio::TimePitchNode::make(1.0f, 0.0f, 8.0f);
            if (clip.commonFlag == 1) {
                timePitch->setPitch(static_cast<float>(clip.pitch));
                timePitch->setRate(static_cast<float>(clip.pitchRate));
            } else if (vxClipRate(clip) != 1.0) {
                timePitch->setRate(static_cast<float>(vxClipRate(clip)));
            }
            append(timePitch);
            (void)engine->connect(timePitch, subMixer);

            auto delay = audio::DelayNode::make();
            if (clip.delayFlag == 1) {
                delay->setDelayTime(clip.delayTime);
                delay->setFeedback(clip.delayFeedback);
                delay->setWetDryMix(clip.delayDryWetMix);
                append(delay);
            }

            std::vector<std::shared_ptr<audio::EqBandNode>> bands;
            if (clip.equalizerFlag == 1) {
                std::string values;
                for (float g : clip.equalizerValues)
                    values += (values.empty() ? "" : ",") + vxNumberText(g);
                fnd::log("fileModel.equalizerValues values = [" + values + "]");
                for (size_t i = 0; i < clip.equalizerValues.size() && i < 10; ++i) {
                    auto band = audio::EqBandNode::make(
                        kVxEqBands[i].frequency, kVxEqBands[i].bandwidth, clip.equalizerValues[i]);
                    append(band);
                    bands.push_back(band);
                }
            }

            auto panner = audio::PannerNode::make(static_cast<float>(clip.pan));
            append(panner);

            auto distortion = audio::DistortionNode::make(50.0f, -6.0f);
            if (clip.distortionFlag == 1) {
                distortion->setWetDryMix(static_cast<float>(clip.distortionDryWetMix));
                distortion->loadFactoryPreset(static_cast<int>(clip.distortion));
                append(distortion);
            }

            auto reverb = audio::ReverbNode::make(vxReverbPercent(0.5));
            engine->attach(reverb);
            (void)engine->connect(end, reverb);
            if (clip.reverbFlag == 1) {
                reverb->loadFactoryPreset(vxReverbPresetForScene(clip.scene));
                reverb->setWetDryMix(vxReverbPercent(clip.reverbsDryWetMix));
                end = reverb;
            }
            (void)engine->connect(end, subMixer);
            (void)engine->connect(reverb,
                                  subMixer); // refused as a repeat when the reverb is the end
            (void)engine->connect(subMixer, mixer);

            subMixers[t].push_back(subMixer);
            players[t].push_back(player);
            panners[t].push_back(panner);
            timePitchs[t].push_back(timePitch);
            delays[t].push_back(delay);
            equalizers[t].push_back(std::move(bands));
            reverbs[t].push_back(reverb);
            faders[t].push_back(fader);
            distortions[t].push_back(distortion);
        }
    }
    return true;
}

double VxAudioGraphCtrlWithTimer::longestTrackSeconds() const
{
    double longest = 0;
    for (size_t t = 0; t < players.size(); ++t)
        for (size_t c = 0; c < players[t].size(); ++c) {
            const VxFileModel& clip = *trackDataArray[t][c];
            const double range = clipEnd(clip, *players[t][c]) - finiteOr(clip.startTime, 0);
            longest = std::max(longest, finiteOr(clip.posOnTrack, 0) + range / vxClipRate(clip));
        }
    return longest;
}

bool VxAudioGraphCtrlWithTimer::mixPlay(VxProjectModelPtr project,
                                        const std::vector<VxFileModelList>& tracks, bool reverse,
                                        ProgressHandler handler, double x)
{
    VxAudioPlayer::shared().silence();
    trackDataArray = tracks;
    projectModel = std::move(project);
    resetEngine();
    inProgressing = true;
    fnd::log(std::string("mixPlay inProgressing = ") + vxBoolText(inProgressing));
    progressHandler = std::move(handler);
    if (!std::isfinite(x)) x = 0;

    vxStartPlaybackSession(VxSessionOrder::ActivateFirst);

    const size_t n = trackDataArray.size();
    subMixers.resize(n), players.resize(n), panners.resize(n), timePitchs.resize(n);
    delays.resize(n), equalizers.resize(n), reverbs.resize(n), faders.resize(n);
    distortions.resize(n);
    if (!createAudioGraphNotes()) {
        report(-200);
        inProgressing = false;
        return false;
    }
    allTracksMaxSecond = longestTrackSeconds();
    if (!engine->start()) {
        fnd::log("mixPlay session active failed");
        inProgressing = false;
        report(-100);
        return false;
    }

    for (size_t t = 0; t < players.size(); ++t) {
        for (size_t c = 0; c < players[t].size(); ++c) {
            const VxFileModel& clip = *trackDataArray[t][c];
            audio::FilePlayerNode& player = *players[t][c];
            const float volume =
                clip.mute == 1 ? 0.0f : static_cast<float>(clip.volumeEffectItem->volume);
            player.setVolume(volume);
            subMixers[t][c]->setVolume(volume);

            const double p = finiteOr(clip.posOnTrack, 0);
            const double start = finiteOr(clip.startTime, 0);
            const double end = clipEnd(clip, player);
            const double s = x <= p ? start : start + (x - p);
            const audio::AudioTime when =
                engine->timeAtHostTime(engine->hostTime() + std::max(0.0, p - x));
            player.setReverse(reverse);
            const double sr = player.fileFormat().sampleRate;
            const int64_t first = std::llround(s * sr);
            (void)player.scheduleSegment(first, std::llround(end * sr) - first, when);
            player.play();

            const double fadeIn = clip.fadeInEffectItem->duration;
            const double fadeOut = clip.fadeOutEffectItem->duration;
            if (fadeIn > 0 || fadeOut > 0) {
                // The fade-out ends with the range also when playback starts inside the clip.
                faders[t][c]->scheduleAutomation({{1, 0, fadeIn}, {0, end - fadeOut - s, fadeOut}},
                                                 when);
                faders[t][c]->start();
            }
            timePitchs[t][c]->start();
            reverbs[t][c]->start();
        }
    }
    startTimer(x);
    return true;
}

void VxAudioGraphCtrlWithTimer::startTimer(double x)
{
    beginTimeOfPlay = x;
    startPlayTime = fnd::now();
    if (timer) timer->invalidate();
    timer = fnd::Timer::scheduled(0.1, fnd::Repeats::Yes, [this](fnd::Timer&) { tick(); });
    timer->fire();
}

void VxAudioGraphCtrlWithTimer::tick()
{
    const double position = beginTimeOfPlay + (fnd::now() - startPlayTime);
    // Nothing to play (every range empty) ends at once rather than ticking forever.
    if (position >= allTracksMaxSecond) {
        fnd::log("-------------forTimer------------end");
        stop();
        currentPlayPos = 0;
        startPlayTime = fnd::now();
        report(allTracksMaxSecond);
        return;
    }
    currentPlayPos = position;
    report(position);
}

void VxAudioGraphCtrlWithTimer::clearNodeLists()
{
    subMixers.clear(), players.clear(), panners.clear(), timePitchs.clear(), delays.clear();
    equalizers.clear(), reverbs.clear(), faders.clear(), distortions.clear();
}

void VxAudioGraphCtrlWithTimer::stop()
{
    if (timer) timer->invalidate();
    timer.reset();
    if (engine->isRunning()) {
        for (auto& track : reverbs)
            for (auto& reverb : track) {
                reverb->setBypass(true);
                engine->detach(reverb);
            }
        for (auto& track : faders)
            for (auto& fader : track) {
                fader->stopAutomation();
                fader->setBypass(true);
            }
    }
    engine->detach(mixer);
    engine->stop();
    clearNodeLists();
    inProgressing = false;
    fnd::log(std::string("stop inProgressing = ") + vxBoolText(inProgressing));
}

void VxAudioGraphCtrlWithTimer::resetEngine()
{
    stop();
    engine = std::make_unique<audio::Engine>();
    engine->setOutputDevice(device);
    mixer = engine->mainMixer();
}

bool VxAudioGraphCtrlWithTimer::getInProgressing()
{
    fnd::log(std::string("inProgressing = ") + vxBoolText(inProgressing));
    return inProgressing;
}

void VxAudioGraphCtrlWithTimer::setTrackVolume(int64_t track, double volume)
{
    if (track < -1 || track >= static_cast<int64_t>(trackDataArray.size())) return;
    const size_t from = track == -1 ? 0 : static_cast<size_t>(track);
    const size_t to = track == -1 ? trackDataArray.size() : from + 1;
    for (size_t t = from; t < to && t < players.size(); ++t)
        for (size_t c = 0; c < players[t].size() && c < trackDataArray[t].size(); ++c) {
            VxFileModel& clip = *trackDataArray[t][c];
            clip.volumeEffectItem->volume = volume;
            if (clip.mute == 1) continue;
            fnd::log(std::string(track == -1 ? "setVolumn 1 volume=" : "setVolumn 2 volume=") +
                     vxNumberText(volume));
            players[t][c]->setVolume(static_cast<float>(volume));
            subMixers[t][c]->setVolume(static_cast<float>(volume));
        }
}
