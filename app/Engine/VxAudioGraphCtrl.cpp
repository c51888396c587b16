/*
 * Turns lists of clips into node chains and either plays them against the host clock or renders
 * them to a file. Both ways store the tracks, reset the engine, build a chain per clip and then
 * schedule each clip on its player. clipNodes records what this engine built, and the live setters
 * and the cleanup work from it. A render runs in stages, beginMix, renderMix and deliverMix, which
 * share one MixJob, so that only the middle stage has to leave the main thread.
 */
#include "Engine/VxAudioGraphCtrl.h"

#include "Common/SystemUtils.h"
#include "Engine/VxAudioPlayer.h"
#include "Engine/VxLogText.h"
#include "Network/VxDebugToServerLog.h"
#include "Network/VxHostDescription.h"
#include "audio/Engine.h"
#include "audio/OfflineRender.h"
#include "audio/nodes/FaderNode.h"
#include "audio/nodes/FilePlayerNode.h"
#include "audio/nodes/MixerNode.h"
#include "audio/nodes/PannerNode.h"
#include "audio/nodes/ReverbNode.h"
#include "audio/nodes/TimePitchNode.h"
#include "foundation/Bundle.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/MainThread.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>

namespace {

constexpr auto numberText = &vxNumberText;
constexpr auto boolText = &vxBoolText;

// Diagnostic lines of the offline render, tied together by their log id; sent from the main
// thread, whichever thread renders.
void postRemoteLog(const std::string& text)
{
    // Off the main thread the function queues itself again with its own copy of the text, so the
    // caller's string may go away at once.
    if (!fnd::isMainThread()) return fnd::mainQueue().async([text] { postRemoteLog(text); });
    VxDebugToServerLog::postLog("VxAudioGraphCtrl.mixSave", text);
}

// "version(build)-device-system" for the render's start line.
std::string appDescription()
{
    const fnd::Bundle& bundle = fnd::Bundle::main();
    const auto& device = SystemUtils::shared().deviceInfo;
    return bundle.infoString("CFBundleShortVersionString").value_or("1.0.0") + "(" +
           bundle.infoString("CFBundleVersion").value_or("1") + ")-" +
           (device ? device->deviceType : std::string()) + "-" + VxHostDescription::osVersion();
}

// Compares addresses only, as the clip's fields are untyped. A null node matches nothing, not even
// an empty field.
template <typename T> bool holds(const std::shared_ptr<void>& field, const std::shared_ptr<T>& node)
{
    return node && field.get() == static_cast<void*>(node.get());
}

} // namespace

VxAudioGraphCtrl::VxAudioGraphCtrl(std::shared_ptr<audio::OutputDevice> dev)
    : VxAudioGraphBase(std::move(dev))
{
}

// The order matters: stop quiets the chains while the engine still exists, and clearing the clips'
// fields walks trackDataArray, so the tracks are let go last.
VxAudioGraphCtrl::~VxAudioGraphCtrl()
{
    stop();
    clearAllClipNodes();
    trackDataArray.reset();
}

template <typename Fn> void VxAudioGraphCtrl::forEachClip(Fn&& fn)
{
    if (!trackDataArray) return;
    for (auto& track : *trackDataArray)
        for (auto& clip : track)
            if (clip) fn(*clip);
}

const ClipNodes* VxAudioGraphCtrl::nodesFor(const VxFileModel& clip) const
{
    auto it = clipNodes.find(&clip);
    return it == clipNodes.end() ? nullptr : &it->second;
}

// Forgets one clip's chain, both in the map and in the clip's own fields. A clip without an entry
// is left untouched, so repeated calls do no harm.
void VxAudioGraphCtrl::clearClipNodes(VxFileModel& clip)
{
    auto it = clipNodes.find(&clip);
    if (it == clipNodes.end()) return;
    const ClipNodes& n = it->second;
    // Clear only what this engine put there: another engine may have built the clip since.
    if (holds(clip.graphSubMixer, n.subMixer)) clip.graphSubMixer.reset();
    if (holds(clip.graphPlayer, n.player)) clip.graphPlayer.reset();
    if (holds(clip.graphPanner, n.panner)) clip.graphPanner.reset();
    if (holds(clip.graphDistortion, n.distortion)) clip.graphDistortion.reset();
    if (holds(clip.graphReverb, n.reverb)) clip.graphReverb.reset();
    if (holds(clip.graphTimePitch, n.timePitch)) clip.graphTimePitch.reset();
    if (holds(clip.graphDelay, n.delay)) clip.graphDelay.reset();
    if (holds(clip.graphFader, n.fader)) clip.graphFader.reset();
    // The first band stands for the whole list: if it is this engine's node, the list is dropped
    // as one. Empty lists are left alone.
    if (clip.graphEqualizer && !n.equalizer.empty() && !clip.graphEqualizer->empty() &&
        holds(clip.graphEqualizer->front(), n.equalizer.front()))
        clip.graphEqualizer.reset();
    // Erased last, because n refers into this entry.
    clipNodes.erase(it);
}

void VxAudioGraphCtrl::clearAllClipNodes()
{
    forEachClip([&](VxFileModel& clip) { clearClipNodes(clip); });
    // Drops entries whose clips are no longer in trackDataArray. The keys are plain pointers and
    // are not followed here.
    clipNodes.clear();
}

// Builds a chain for each clip and mirrors its nodes into the clip. A null clip or a failed chain
// ends the build with false, so after a true result the callers can dereference every clip and
// find its entry in clipNodes. Without tracks there is nothing to build and the result is true.
bool VxAudioGraphCtrl::buildGraph(VxChainRules::Render render)
{
    if (!trackDataArray) return true;
    const VxChainRules rules = VxChainRules::project(render, realTimeUpdateSpeed);
    for (auto& track : *trackDataArray) {
        for (auto& clipPtr : track) {
            if (!clipPtr) return false;
            VxFileModel& clip = *clipPtr;
            auto built = buildChain(clip, rules);
            if (!built) return false;
            // Comes after the chain has been built, so a failure leaves this clip's earlier fields
            // as they were, and before the new nodes are written, so that it can't clear them.
            clearClipNodes(clip);
            ClipNodes& n = built.value();
            clip.graphPlayer = n.player;
            clip.graphSubMixer = n.subMixer;
            clip.graphFader = n.fader;
            clip.graphTimePitch = n.timePitch;
            clip.graphDelay = n.delay;
            clip.graphEqualizer.emplace(n.equalizer.begin(), n.equalizer.end());
            clip.graphPanner = n.panner;
            clip.graphDistortion = n.distortion;
            clip.graphReverb = n.reverb;
            // The move has to follow the copies above, since it empties n.
            clipNodes[&clip] = std::move(n);
        }
    }
    return true;
}

// Starts all clips against one common host time. Each clip gets a place in its file and a moment
// to start, both worked out from audioStartTime and its position on the track.
bool VxAudioGraphCtrl::mixPlay(VxProjectModelPtr project, const VxTrackList& tracks, bool reverse,
                               bool updateSpeed, double audioStartTime)
{
    FND_MAIN_THREAD_ONLY();
    realTimeUpdateSpeed = updateSpeed;
    trackDataArray = tracks;
    projectModel = std::move(project);
    VxAudioPlayer::shared().silence();
    // Must precede beginPlayback: the stop inside resetEngine lowers inProgressing if an earlier
    // playback left it raised, and would undo the new mark.
    resetEngine();
    beginPlayback(VxSessionOrder::ActivateFirst);

    if (!buildGraph(VxChainRules::Render::Live)) {
        // beginPlayback raised the flag and buildGraph doesn't lower it; startEngine below does so
        // itself when it fails.
        inProgressing = false;
        return false;
    }
    if (!startEngine()) return false;
    // Read once, after the engine has started, and shared by all clips so that they stay in step.
    // The 0.03 seconds leave time to schedule them before the moment arrives.
    const double t0 = engine->hostTime() + 0.03;
    for (auto& track : *trackDataArray) {
        for (auto& clipPtr : track) {
            VxFileModel& clip = *clipPtr;
            ClipNodes& n = clipNodes[&clip];
            vxApplyClipVolume(n, vxClipVolume(clip), volumeStages);

            const double x = audioStartTime;
            const double p = clip.posOnTrack.value_or(0);
            const double r = clip.rateEffectItem->rate;
            const double start = clip.startTime.value_or(0);
            // Without an end time the clip runs to the end of its file: 441000 frames at 44100 per
            // second give 10 seconds.
            const double end = clip.endTime.value_or(static_cast<double>(n.player->fileFrames()) /
                                                     n.player->fileFormat().sampleRate);
            // A timeline already past the clip's position enters the file further in, scaled by
            // the rate. With x = 5, p = 2, start = 1 and r = 1.5 it enters at 1 + 3 * 1.5 = 5.5
            // seconds; with x = 1 it enters at start.
            const double s = x <= p ? start : start + (x - p) * r;
            const double wait = std::max(0.0, p - x);
            // A clip due within 0.09 seconds starts at t0 with the others: a wait of 0.05 is
            // dropped, while a wait of 2 gives t0 + 2.
            const double at = wait > 0.09 ? t0 + wait : t0;
            if (!engine->isRunning()) return false;
            fnd::log("mixPlay audioStartTime=" + numberText(s) + ", endTime=" + numberText(end) +
                     ", posTime=" + numberText(at));
            vxPlayClip(n, clip, s, end, engine->timeAtHostTime(at), reverse);
            fnd::log("mixer play...");
        }
    }
    return true;
}

// Quiets the chains and forgets them if the engine is running, then stops the engine if playback
// had marked it busy. With no running engine the entries stay, which is why resetEngine and the
// destructor also call clearAllClipNodes.
void VxAudioGraphCtrl::stop()
{
    FND_MAIN_THREAD_ONLY();
    quietChains([&](auto&& quiet) {
        forEachClip([&](VxFileModel& clip) {
            auto it = clipNodes.find(&clip);
            if (it == clipNodes.end()) return;
            // Quieted before clearClipNodes, which erases the entry that it points to.
            quiet(it->second);
            clearClipNodes(clip);
        });
    });
    // An offline render never set the flag: its engine stays as it is.
    if (inProgressing) stopEngine();
    fnd::log(std::string("stop inProgressing = ") + boolText(inProgressing));
}

// The old engine is replaced last, since stop still needs it to quiet its chains. Pointers taken
// from nodesFor are invalid afterwards.
void VxAudioGraphCtrl::resetEngine()
{
    FND_MAIN_THREAD_ONLY();
    stop();
    clearAllClipNodes();
    renewEngine();
}

bool VxAudioGraphCtrl::getInProgressing()
{
    fnd::log(std::string("inProgressing = ") + boolText(inProgressing));
    return inProgressing;
}

std::string VxAudioGraphCtrl::tracksDescription() const
{
    std::string out;
    if (!trackDataArray) return out;
    for (const auto& track : *trackDataArray) {
        for (const auto& clip : track) {
            if (!clip) continue;
            // Each clip adds at least its comma and numbers, so an empty string means that no clip
            // has been written yet. Clips of different tracks get the same separator.
            if (!out.empty()) out += ";";
            out += clip->filePath ? std::filesystem::path(*clip->filePath).filename().string() : "";
            out += "," + numberText(clip->startTime.value_or(0)) + "-" +
                   numberText(clip->endTime.value_or(0)) + "/" + numberText(clip->totalTime);
        }
    }
    return out;
}

// Any negative track gives null, -1 included, so the pan and tempo setters do nothing for it.
VxFileModelList* VxAudioGraphCtrl::trackClips(int64_t track)
{
    if (!trackDataArray || track < 0 || track >= static_cast<int64_t>(trackDataArray->size()))
        return nullptr;
    return &(*trackDataArray)[static_cast<size_t>(track)];
}

// Changes the nodes only. The clips keep their own volume, and the next mixPlay or render starts
// from vxClipVolume again.
void VxAudioGraphCtrl::setTrackVolume(int64_t track, double volume)
{
    FND_MAIN_THREAD_ONLY();
    if (!trackDataArray || track < -1 || track >= static_cast<int64_t>(trackDataArray->size()))
        return;
    for (size_t t = 0; t < trackDataArray->size(); ++t) {
        if (track != -1 && static_cast<int64_t>(t) != track) continue;
        for (auto& clip : (*trackDataArray)[t]) {
            // Muted clips are skipped, or a change to the track's volume would be applied to them
            // too.
            if (!clip || clip->mute != 0) continue;
            auto it = clipNodes.find(clip.get());
            if (it == clipNodes.end()) continue;
            vxApplyClipVolume(it->second, static_cast<float>(volume), volumeStages);
        }
    }
}

void VxAudioGraphCtrl::setTrackPan(int64_t track, double pan)
{
    FND_MAIN_THREAD_ONLY();
    VxFileModelList* clips = trackClips(track);
    if (!clips) return;
    for (auto& clip : *clips) {
        if (!clip) continue;
        // Stored even when the clip has no chain, unlike the tempo in setTrackPitchRate, which is
        // stored only when there is a time-pitch node to take it.
        clip->pan = pan;
        auto it = clipNodes.find(clip.get());
        if (it != clipNodes.end() && it->second.panner)
            it->second.panner->setPan(static_cast<float>(pan));
    }
}

void VxAudioGraphCtrl::setTrackPitchRate(int64_t track, double rate)
{
    FND_MAIN_THREAD_ONLY();
    VxFileModelList* clips = trackClips(track);
    if (!clips) return;
    for (auto& clip : *clips) {
        if (!clip) continue;
        auto it = clipNodes.find(clip.get());
        if (it == clipNodes.end() || !it->second.timePitch) continue;
        clip->pitchRate = rate;
        it->second.timePitch->setRate(static_cast<float>(rate));
    }
}

// What the stages of one render share. beginMix fills it in before renderMix reads it, and failed
// is touched only by deliverMix on the main thread, so the fields need no lock.
struct VxAudioGraphCtrl::MixJob
{
    std::string path;
    bool reverse = false;
    std::function<void(double)> progress;
    std::string logId;
    std::string startLog;
    double length = 0;
    bool failed = false; // after a failure nothing more reaches the caller
};

void VxAudioGraphCtrl::mixSave(const std::string& path, const VxTrackList& tracks,
                               std::function<void(double)> progress, bool reverse, bool updateSpeed)
{
    FND_MAIN_THREAD_ONLY();
    MixJob job;
    job.path = path;
    job.reverse = reverse;
    job.progress = std::move(progress);
    // The render finishes before this function returns, so the job can live on the stack and
    // reports can go straight to the caller.
    auto emit = [&](double value) { deliverMix(job, value); };
    if (beginMix(job, tracks, updateSpeed, emit)) renderMix(job, emit, nullptr);
}

void VxAudioGraphCtrl::mixSaveOnWorker(const std::string& path, const VxTrackList& tracks,
                                       std::function<void(double)> progress, bool reverse,
                                       bool updateSpeed,
                                       std::shared_ptr<const std::atomic<bool>> stop)
{
    FND_MAIN_THREAD_ONLY();
    auto job = std::make_shared<MixJob>();
    job->path = path;
    job->reverse = reverse;
    job->progress = std::move(progress);
    auto self = shared_from_this();
    // Used for failures in beginMix too, so the caller never hears a report before this call has
    // returned.
    auto later = [self, job](double value) {
        fnd::mainQueue().async([self, job, value] { self->deliverMix(*job, value); });
    };
    if (!beginMix(*job, tracks, updateSpeed, later)) return;
    fnd::globalQueue().async([self = std::move(self), job, stop]() mutable {
        std::optional<double> end; // held back until the engine is free again
        int shown = -1;
        self->renderMix(
            *job,
            [&](double value) {
                // After an end value, nothing further from the render counts.
                if (end) return;
                if (value < 0 || value == 1.0) return void(end = value);
                // Posts at most one report for each whole percent in a row: 0.503 and 0.509 both
                // give 50 and only the first is sent, while 0.512 gives 51. Starting shown at -1
                // lets a report of 0 through.
                const int percent = static_cast<int>(value * 100);
                if (percent == shown) return;
                shown = percent;
                fnd::mainQueue().async([self, job, value] { self->deliverMix(*job, value); });
            },
            stop.get());
        // The last reference goes back to the main thread, where the engine may be dropped.
        fnd::mainQueue().async([self = std::move(self), job, end, stop] {
            // An empty end compares unequal to 1.0, so this branch needs a completed render. The
            // stop flag is read again here because it may have been set after the worker's last
            // look at it.
            if (end == 1.0 && stop && stop->load()) {
                // Stopped after the last chunk, before the caller heard of it.
                std::error_code ec;
                std::filesystem::remove(job->path, ec);
                fnd::log("mixSave stopped");
                return self->deliverMix(*job, -1);
            }
            if (end) self->deliverMix(*job, *end);
        });
    });
}

// Passes on a report and sees to it that a failure is the last one: the flag is set before the
// callback runs, so a second -1 is dropped.
void VxAudioGraphCtrl::deliverMix(MixJob& job, double value)
{
    if (job.failed) return;
    if (value < 0) job.failed = true;
    if (value == 1.0) {
        // Runs before the caller's callback, so a caller that starts new playback on hearing 1 is
        // not cut off by it.
        stop();
        postRemoteLog("complete: logId=" + job.logId + ". in progress");
    }
    if (job.progress) job.progress(value);
}

bool VxAudioGraphCtrl::beginMix(MixJob& job, const VxTrackList& tracks, bool updateSpeed,
                                const std::function<void(double)>& emit)
{
    // Only the first track has to hold a clip, because renderMix takes the output format from its
    // first one. Later tracks may be empty.
    if (tracks.empty() || tracks.front().empty()) {
        fnd::log("mixSave exit 1");
        emit(-1);
        return false;
    }
    realTimeUpdateSpeed = updateSpeed;
    trackDataArray = tracks;
    resetEngine();
    job.logId = std::to_string(static_cast<long long>(std::time(nullptr)));

    if (!buildGraph(VxChainRules::Render::Offline)) {
        fnd::log("mixSave exit 2");
        emit(-1);
        return false;
    }
    // The same rules that buildGraph used, so the computed length agrees with the speeds in the
    // chains.
    const VxChainRules rules =
        VxChainRules::project(VxChainRules::Render::Offline, realTimeUpdateSpeed);
    forEachClip([&](VxFileModel& clip) {
        if (clip.rateEffectItem->rate == 0) clip.rateEffectItem->rate = 0.1;
        // The speed the clip's time-pitch stage plays it at: its speed, or its tempo.
        const double rate = vxClipPlayRate(clip, rules);
        const double span = clip.endTime.value_or(0) - clip.startTime.value_or(0);
        // The mix ends with the clip that ends last. A clip at 4 that plays seconds 1 to 7 of its
        // file at rate 2 ends at 4 + 6 / 2 = 7.
        job.length = std::max(job.length, clip.posOnTrack.value_or(0) + span / rate);
    });
    // Put together here on the main thread, but sent by renderMix only once the output file has
    // been created.
    job.startLog = "start: logId=" + job.logId + ";" + appDescription() +
                   ";allTracksMaxSecond=" + numberText(job.length) + ";data:" + tracksDescription();
    return true;
}

void VxAudioGraphCtrl::renderMix(MixJob& job, const std::function<void(double)>& emit,
                                 const std::atomic<bool>* stop)
{
    auto fail = [&](const std::string& error) {
        fnd::log("mixPlay session active failed, error :" + error);
        fnd::log("mixSave exit 5");
        emit(-1);
        postRemoteLog("exception: logId=" + job.logId + ". in progress");
    };

    // The first clip's file is opened just to learn the format for the output, and is let go
    // before the render begins.
    const auto& firstClip = trackDataArray->front().front();
    auto source =
        audio::openFileSource(firstClip && firstClip->filePath ? *firstClip->filePath : "");
    if (!source) return fail(source.message());
    const audio::AudioFormat format = source.value()->format();
    source.value().reset();
    if (!format.valid()) {
        fnd::log("mixSave exit 3");
        emit(-1);
        return;
    }
    auto file = audio::RenderFile::create(job.path, format);
    if (!file) return fail(file.message());
    postRemoteLog(job.startLog);

    // Both flags mean that -1 is dealt with elsewhere: prepare has already emitted it, or the
    // stopped branch below will. They keep the final check from reporting a second failure.
    bool prepareFailed = false;
    bool stopped = false;
    audio::OfflineRenderSteps steps;
    steps.prepare = [&]() -> fnd::Status {
        fnd::log("prerender...");
        for (auto& track : *trackDataArray) {
            for (auto& clipPtr : track) {
                VxFileModel& clip = *clipPtr;
                ClipNodes& n = clipNodes[&clip];
                vxApplyClipVolume(n, vxClipVolume(clip), volumeStages);
                const double sr = n.player->fileFormat().sampleRate;
                const std::optional<audio::AudioTime> last = n.player->lastRenderTime();
                if (!last) {
                    fnd::log("mixSave: the clip player has no last render time");
                    fnd::log("mixSave exit 4");
                    emit(-1);
                    postRemoteLog("error: logId=" + job.logId + ". in prerender");
                    prepareFailed = true;
                    return fnd::Status::failure("no render time");
                }
                // An offline start is counted in samples from the player's last render time, not
                // in host time as in mixPlay. A position of 1.5 seconds at 44100 lies 66150
                // samples after it.
                const audio::AudioTime when{
                    last->sampleTime + static_cast<int64_t>(clip.posOnTrack.value_or(0) * sr), sr};
                vxPlayClip(n, clip, clip.startTime.value_or(0), clip.endTime.value_or(0), when,
                           job.reverse);
            }
        }
        return fnd::Status::success();
    };
    steps.progress = [&](double value) {
        // Once stopped, later reports are swallowed, even a final 1, so the caller can't take a
        // stopped render for a complete one.
        if (stopped) return;
        // mixSave passes no flag, so its render can't be stopped this way.
        if (stop && stop->load()) {
            // The next chunk finds the engine stopped and the render ends there.
            stopped = true;
            engine->stop();
            return;
        }
        fnd::log("progress progress=" + numberText(value));
        emit(value);
    };
    fnd::Status rendered = audio::renderToFile(*engine, **file, job.length, 4096, steps);
    if (stopped) {
        // The render file is let go before its path is removed.
        file.value().reset();
        std::error_code ec;
        if (rendered) std::filesystem::remove(job.path, ec); // stopped after the last chunk
        fnd::log("mixSave stopped");
        emit(-1);
        return;
    }
    // Success emits nothing here, as the closing 1 has already come through steps.progress.
    if (!rendered && !prepareFailed) fail(rendered.message());
}
