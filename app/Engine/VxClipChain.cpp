/*
 * Turns a clip's settings into a chain of audio nodes, plays a range of its file through that
 * chain and quiets it again. A VxChainRules value says which stages exist, and vxBuildClipChain()
 * opens the file, appends each wanted stage to the end of the chain and connects the last one to
 * the clip mixer. vxPlayClip() then schedules the file range and the fades on the same start time.
 * vxClipPlayRate() goes through the same rule helpers as the builder, so the speed it computes
 * agrees with the stage that was built.
 */
#include "Engine/VxClipChain.h"

#include "Engine/VxGraphTables.h"
#include "Engine/VxLogText.h"
#include "Model/VxFileModel.h"
#include "audio/Engine.h"
#include "audio/nodes/DelayNode.h"
#include "audio/nodes/DistortionNode.h"
#include "audio/nodes/EqBandNode.h"
#include "audio/nodes/EqualizerNode.h"
#include "audio/nodes/FaderNode.h"
#include "audio/nodes/FilePlayerNode.h"
#include "audio/nodes/MixerNode.h"
#include "audio/nodes/PannerNode.h"
#include "audio/nodes/ReverbNode.h"
#include "audio/nodes/TimePitchNode.h"
#include "foundation/Log.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

using Stage = VxChainRules::Stage;

VxChainRules VxChainRules::project(Render render, bool realTimeUpdateSpeed)
{
    VxChainRules r;
    if (realTimeUpdateSpeed) r.timePitch = Stage::Always;
    // A live chain holds the reverb node even while the clip has it off; an offline one leaves it
    // out.
    r.reverb = render == Render::Live ? Reverb::BypassedWhenOff : Reverb::WhenOn;
    return r;
}

VxChainRules VxChainRules::timedPlayer()
{
    VxChainRules r;
    r.fader = Stage::Always;
    r.timePitch = Stage::Always;
    r.tempo = Tempo::TempoFirst;
    r.timePitchAlsoDry = true;
    r.equalizer = Stage::WhenOn;
    r.reverb = Reverb::HalfWetCopyWhenOff;
    return r;
}

VxChainRules VxChainRules::singleItem()
{
    VxChainRules r;
    r.fader = Stage::Always;
    r.timePitch = Stage::Never;
    r.delay = Stage::Never;
    r.equalizer = Stage::Never;
    r.distortion = Stage::Never;
    r.reverb = Reverb::Never;
    return r;
}

double vxClipRate(const VxFileModel& clip)
{
    const double r = clip.rateEffectItem ? clip.rateEffectItem->rate : 1.0;
    // A rate of 0, below 0 or not finite becomes 0.1, so callers may divide by the result.
    return std::isfinite(r) && r > 0 ? r : 0.1;
}

float vxClipVolume(const VxFileModel& clip)
{
    return clip.mute == 1 ? 0.0f : static_cast<float>(clip.volumeEffectItem->volume);
}

void vxApplyClipVolume(ClipNodes& nodes, float volume, VxVolumeStages stages)
{
    nodes.player->setVolume(volume);
    // A volume of 0.5 on both stages is heard as 0.25, and on the player alone as 0.5.
    nodes.subMixer->setVolume(stages == VxVolumeStages::PlayerOnly ? 1.0f : volume);
}

namespace {

bool present(Stage stage, bool on)
{
    return stage == Stage::Always || (stage == Stage::WhenOn && on);
}

bool hasTimePitch(const VxFileModel& clip, const VxChainRules& rules)
{
    return present(rules.timePitch, clip.commonFlag != 0 || clip.rateEffectItem->rate != 1.0);
}

// The rate the time-pitch stage is given, or nothing when it keeps its own.
std::optional<double> tempoRate(const VxFileModel& clip, VxChainRules::Tempo tempo)
{
    // With a speed of 1.5, a pitchRate of 0.8 and the section on, SpeedFirst gives 1.5 and
    // TempoFirst gives 0.8.
    const bool section = clip.commonFlag == 1;
    if (tempo == VxChainRules::Tempo::SpeedFirst) {
        const double rate = clip.rateEffectItem->rate;
        if (rate != 1.0) return rate;
        if (section) return clip.pitchRate;
    } else if (section) {
        return clip.pitchRate;
    } else if (vxClipRate(clip) != 1.0) {
        return vxClipRate(clip);
    }
    // Neither applies, so the node stays at the rate of 1 it was made with.
    return std::nullopt;
}

void setTempo(audio::TimePitchNode& node, const VxFileModel& clip, VxChainRules::Tempo tempo)
{
    if (clip.commonFlag == 1) node.setPitch(static_cast<float>(clip.pitch));
    if (auto rate = tempoRate(clip, tempo)) node.setRate(static_cast<float>(*rate));
}

// The equaliser gains of the chain: the clip's (at most ten) while on, else ten flat bands.
std::vector<float> equalizerGains(const VxFileModel& clip)
{
    if (clip.equalizerFlag != 1) return std::vector<float>(10, 0.0f);
    std::string values;
    for (float g : clip.equalizerValues)
        values += (values.empty() ? "" : ",") + vxNumberText(g);
    fnd::log("fileModel.equalizerValues values = [" + values + "]");
    return clip.equalizerValues;
}

} // namespace

double vxClipPlayRate(const VxFileModel& clip, const VxChainRules& rules)
{
    if (!hasTimePitch(clip, rules)) return 1.0;
    const double rate = tempoRate(clip, rules.tempo).value_or(1.0);
    if (!std::isfinite(rate)) return 1.0;
    // A rate of 50 counts as 32, and one of 0.01 as 1/32.
    return std::clamp(rate, 1.0 / 32.0, 32.0);
}

fnd::Result<ClipNodes> vxBuildClipChain(audio::Engine& engine, const VxFileModel& clip,
                                        const VxChainRules& rules,
                                        const std::shared_ptr<audio::MixerNode>& destination)
{
    using Reverb = VxChainRules::Reverb;
    // With an error code, exists() returns false on a file system error instead of throwing.
    std::error_code ec;
    if (!clip.filePath || !std::filesystem::exists(*clip.filePath, ec))
        return fnd::Result<ClipNodes>::failure("no file at \"" + clip.filePath.value_or("") + "\"");
    auto opened = audio::FilePlayerNode::open(*clip.filePath);
    if (!opened) return fnd::Result<ClipNodes>::failure(opened.message());

    ClipNodes n;
    n.player = opened.value();
    n.subMixer = audio::MixerNode::make(1.0f);
    // The engine is touched only once the file is open, so the failures above leave nothing behind
    // in it.
    engine.attach(n.player);
    engine.attach(n.subMixer);
    // Each stage feeds the next. The first refused connection fails the chain.
    fnd::Status wired = fnd::Status::success();
    auto connect = [&](const std::shared_ptr<audio::Node>& src,
                       const std::shared_ptr<audio::Node>& dst) {
        // Keeps the first error only; building goes on, and the result is checked once at the end.
        if (fnd::Status s = engine.connect(src, dst); !s && wired) wired = s;
    };
    // `end` is the last node so far, so the stages join in the order in which they are appended.
    std::shared_ptr<audio::Node> end = n.player;
    auto append = [&](const std::shared_ptr<audio::Node>& node) {
        engine.attach(node);
        connect(end, node);
        end = node;
    };

    const double fadeIn = clip.fadeInEffectItem->duration;
    if (present(rules.fader, fadeIn > 0 || clip.fadeOutEffectItem->duration > 0)) {
        n.fader = audio::FaderNode::make(1.0f);
        if (fadeIn > 0) n.fader->setGain(0); // silent until the fade automation raises it
        append(n.fader);
        fnd::log("createFaderNode...");
    }
    if (hasTimePitch(clip, rules)) {
        n.timePitch = audio::TimePitchNode::make(1.0f, 0.0f, 8.0f);
        setTempo(*n.timePitch, clip, rules.tempo);
        append(n.timePitch);
        if (rules.timePitchAlsoDry) connect(n.timePitch, n.subMixer);
        fnd::log("createTimePitchNode...");
    }
    if (present(rules.delay, clip.delayFlag == 1)) {
        n.delay = audio::DelayNode::make();
        // An Always stage is built also for a clip with the effect off, and then keeps the
        // settings it was made with.
        if (clip.delayFlag == 1) {
            n.delay->setDelayTime(clip.delayTime);
            n.delay->setFeedback(clip.delayFeedback);
            n.delay->setWetDryMix(clip.delayDryWetMix);
        }
        append(n.delay);
        fnd::log("createDelayNode...");
    }
    if (present(rules.equalizer, clip.equalizerFlag == 1)) {
        // The bands run in one node, which reads each band's settings as they change.
        const std::vector<float> gains = equalizerGains(clip);
        // A clip with fewer than ten gains gets fewer bands, and gains past the tenth are ignored.
        for (size_t i = 0; i < gains.size() && i < 10; ++i)
            n.equalizer.push_back(audio::EqBandNode::make(kVxEqBands[i].frequency,
                                                          kVxEqBands[i].bandwidth, gains[i]));
        n.equalizerNode = audio::EqualizerNode::make(n.equalizer);
        append(n.equalizerNode);
    }
    n.panner = audio::PannerNode::make(static_cast<float>(clip.pan));
    append(n.panner);
    fnd::log("createPannerNode...");
    if (present(rules.distortion, clip.distortionFlag == 1)) {
        n.distortion = audio::DistortionNode::make(50.0f, -6.0f);
        if (clip.distortionFlag == 1) {
            n.distortion->setWetDryMix(static_cast<float>(clip.distortionDryWetMix));
            n.distortion->loadFactoryPreset(static_cast<int>(clip.distortion));
        }
        append(n.distortion);
    }
    const bool reverbOn = clip.reverbFlag == 1;
    // With the clip's reverb off, WhenOn builds nothing, while the other two modes still add a
    // node.
    if (rules.reverb != Reverb::Never && (reverbOn || rules.reverb != Reverb::WhenOn)) {
        n.reverb = audio::ReverbNode::make(vxReverbPercent(0.5));
        if (reverbOn) {
            n.reverb->loadFactoryPreset(vxReverbPresetForScene(clip.scene));
            n.reverb->setWetDryMix(vxReverbPercent(clip.reverbsDryWetMix));
            append(n.reverb);
        } else if (rules.reverb == Reverb::BypassedWhenOff) {
            n.reverb->setBypass(true);
            append(n.reverb);
        } else {
            // Off: the chain's end reaches the clip mixer both dry and through the reverb.
            engine.attach(n.reverb);
            connect(end, n.reverb);
            connect(end, n.subMixer);
            // The connection below then brings the reverb to the clip mixer as a second feed
            // beside the dry one.
            end = n.reverb;
        }
        fnd::log("createReverbNode...");
    }
    connect(end, n.subMixer);
    connect(n.subMixer, destination);
    if (!wired) return fnd::Result<ClipNodes>::failure(wired.message());
    return n;
}

void vxPlayClip(ClipNodes& n, const VxFileModel& clip, double from, double to,
                const audio::AudioTime& when, bool reverse)
{
    const double sr = n.player->fileFormat().sampleRate;
    // From 1.5 to 4 seconds at 44100 Hz starts at frame 66150 and runs 176400 - 66150 = 110250
    // frames. Rounding both ends keeps the last frame the same wherever playback starts.
    const int64_t first = std::llround(from * sr);
    n.player->setReverse(reverse);
    if (fnd::Status s = n.player->scheduleSegment(first, std::llround(to * sr) - first, when); !s)
        fnd::log("vxPlayClip: " + s.message()); // this clip stays silent, the others play
    n.player->play();

    const double fadeIn = clip.fadeInEffectItem->duration;
    const double fadeOut = clip.fadeOutEffectItem->duration;
    // For a range from 2 to 10 with a fade-in of 1 and a fade-out of 3, the gain reaches 1 after 1
    // second, starts to fall at 10 - 3 - 2 = 5 and is 0 at 8, the length of the range.
    if (n.fader && (fadeIn > 0 || fadeOut > 0))
        n.fader->scheduleAutomation({{1, 0, fadeIn}, {0, to - fadeOut - from, fadeOut}}, when);
}

void vxQuietClipChain(audio::Engine& engine, ClipNodes& n)
{
    // The null checks let this run on a chain that was never built, with its nodes all empty.
    if (n.reverb) {
        n.reverb->setBypass(true);
        engine.detach(n.reverb);
    }
    if (n.fader) {
        n.fader->stopAutomation();
        n.fader->setBypass(true);
    }
}
