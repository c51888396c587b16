/*
 * Builds one node chain per clip, schedules the clips against the engine's host time and follows
 * the playback with a repeating timer. mixPlay() tears down the last run, builds the chains,
 * measures the longest track, starts the engine, schedules the clips and only then starts the
 * timer. tick() works out the position from fnd::now(), not from the engine, and ends the run
 * through stop(). trackNodes and trackDataArray share their indices, so chain [t][c] belongs to
 * clip [t][c].
 */
#include "Engine/VxAudioGraphCtrlWithTimer.h"

#include "Engine/VxAudioPlayer.h"
#include "Engine/VxLogText.h"
#include "audio/Engine.h"
#include "audio/nodes/FilePlayerNode.h"
#include "audio/nodes/MixerNode.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/MainThread.h"
#include "foundation/Timer.h"

#include <cmath>

namespace {

// The end of a clip's range in its file: its endTime, else the end of the file.
double clipEnd(const VxFileModel& clip, const audio::FilePlayerNode& player)
{
    // 441000 frames at 44100 Hz give an end of 10 seconds.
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
    : VxAudioGraphBase(std::move(dev)), startPlayTime(fnd::now())
{
}

VxAudioGraphCtrlWithTimer::~VxAudioGraphCtrlWithTimer()
{
    // The timer's callback holds a bare `this`, so it must be invalidated before the object goes.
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
    const VxChainRules rules = VxChainRules::timedPlayer();
    trackNodes.assign(trackDataArray.size(), {});
    for (size_t t = 0; t < trackDataArray.size(); ++t) {
        for (const VxFileModelPtr& clip : trackDataArray[t]) {
            // A null clip fails the whole build; skipping it would shift the later chains against
            // their clips.
            if (!clip) return false;
            fnd::log("createAudioGraphNotes path=" + clip->filePath.value_or(""));
            auto built = buildChain(*clip, rules);
            if (!built) return false;
            trackNodes[t].push_back(std::move(built.value()));
        }
    }
    return true;
}

double VxAudioGraphCtrlWithTimer::longestTrackSeconds() const
{
    double longest = 0;
    for (size_t t = 0; t < trackNodes.size(); ++t)
        for (size_t c = 0; c < trackNodes[t].size(); ++c) {
            const VxFileModel& clip = *trackDataArray[t][c];
            // A clip at 5 on the track that covers 2 to 10 of its file at rate 2 lasts 8 / 2 = 4
            // seconds and ends at 9.
            const double range =
                clipEnd(clip, *trackNodes[t][c].player) - finiteOr(clip.startTime, 0);
            longest = std::max(longest, finiteOr(clip.posOnTrack, 0) + range / vxClipRate(clip));
        }
    return longest;
}

bool VxAudioGraphCtrlWithTimer::mixPlay(VxProjectModelPtr project,
                                        const std::vector<VxFileModelList>& tracks, bool reverse,
                                        ProgressHandler handler, double x)
{
    FND_MAIN_THREAD_ONLY();
    VxAudioPlayer::shared().silence();
    trackDataArray = tracks;
    projectModel = std::move(project);
    resetEngine();
    progressHandler = std::move(handler);
    if (!std::isfinite(x)) x = 0;
    beginPlayback(VxSessionOrder::ActivateFirst);

    if (!createAudioGraphNotes()) {
        report(-200);
        inProgressing = false;
        return false;
    }
    // The chains must exist by now, since a clip without an endTime takes its length from its
    // opened player.
    allTracksMaxSecond = longestTrackSeconds();
    if (!startEngine()) {
        report(-100);
        return false;
    }

    for (size_t t = 0; t < trackNodes.size(); ++t) {
        for (size_t c = 0; c < trackNodes[t].size(); ++c) {
            const VxFileModel& clip = *trackDataArray[t][c];
            ClipNodes& n = trackNodes[t][c];
            n.player->setVolume(vxClipVolume(clip));
            n.subMixer->setVolume(vxClipVolume(clip));

            const double p = finiteOr(clip.posOnTrack, 0);
            const double start = finiteOr(clip.startTime, 0);
            // With p = 10 and start = 3, x = 12 starts at 5 in the file with no delay, while x = 4
            // starts at 3 after a delay of 6 seconds.
            const double s = x <= p ? start : start + (x - p);
            const audio::AudioTime when =
                engine->timeAtHostTime(engine->hostTime() + std::max(0.0, p - x));
            // The fade-out ends with the range also when playback starts inside the clip.
            vxPlayClip(n, clip, s, clipEnd(clip, *n.player), when, reverse);
        }
    }
    startTimer(x);
    return true;
}

void VxAudioGraphCtrlWithTimer::startTimer(double x)
{
    FND_MAIN_THREAD_ONLY();
    // The start position and the clock are set before the timer fires, because tick() adds the
    // time passed since startPlayTime to beginTimeOfPlay.
    beginTimeOfPlay = x;
    startPlayTime = fnd::now();
    if (timer) timer->invalidate();
    timer = fnd::Timer::scheduled(0.1, fnd::Repeats::Yes, [this](fnd::Timer&) { tick(); });
    // Reports the starting position without waiting for the first 0.1 seconds to pass.
    timer->fire();
}

void VxAudioGraphCtrlWithTimer::tick()
{
    const double position = beginTimeOfPlay + (fnd::now() - startPlayTime);
    // Nothing to play (every range empty) ends at once rather than ticking forever.
    if (position >= allTracksMaxSecond) {
        fnd::log("-------------forTimer------------end");
        // Stops before the handler is told, so a handler that calls mixPlay() is not cut off by
        // the old run's stop().
        stop();
        currentPlayPos = 0;
        startPlayTime = fnd::now();
        report(allTracksMaxSecond);
        return;
    }
    currentPlayPos = position;
    report(position);
}

void VxAudioGraphCtrlWithTimer::stop()
{
    FND_MAIN_THREAD_ONLY();
    if (timer) timer->invalidate();
    timer.reset();
    // The chains must still be there to be quieted, so they are cleared last, after the engine has
    // stopped.
    quietChains([&](auto&& quiet) {
        for (auto& track : trackNodes)
            for (ClipNodes& n : track)
                quiet(n);
    });
    stopEngine();
    trackNodes.clear();
    fnd::log(std::string("stop inProgressing = ") + vxBoolText(inProgressing));
}

void VxAudioGraphCtrlWithTimer::resetEngine()
{
    FND_MAIN_THREAD_ONLY();
    stop();
    renewEngine();
}

bool VxAudioGraphCtrlWithTimer::getInProgressing()
{
    fnd::log(std::string("inProgressing = ") + vxBoolText(inProgressing));
    return inProgressing;
}

void VxAudioGraphCtrlWithTimer::setTrackVolume(int64_t track, double volume)
{
    FND_MAIN_THREAD_ONLY();
    if (track < -1 || track >= static_cast<int64_t>(trackDataArray.size())) return;
    // Track 2 covers the range 2 to 3, and -1 covers 0 to the number of tracks.
    const size_t from = track == -1 ? 0 : static_cast<size_t>(track);
    const size_t to = track == -1 ? trackDataArray.size() : from + 1;
    for (size_t t = from; t < to && t < trackNodes.size(); ++t)
        for (size_t c = 0; c < trackNodes[t].size() && c < trackDataArray[t].size(); ++c) {
            VxFileModel& clip = *trackDataArray[t][c];
            clip.volumeEffectItem->volume = volume;
            // A muted clip keeps the new volume in its model, but its nodes stay as they are.
            if (clip.mute == 1) continue;
            fnd::log(std::string(track == -1 ? "setVolumn 1 volume=" : "setVolumn 2 volume=") +
                     vxNumberText(volume));
            trackNodes[t][c].player->setVolume(static_cast<float>(volume));
            trackNodes[t][c].subMixer->setVolume(static_cast<float>(volume));
        }
}
