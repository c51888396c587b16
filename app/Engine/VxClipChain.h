#pragma once

#include "foundation/Result.h"

#include <memory>
#include <vector>

class VxFileModel;

namespace audio {
struct AudioTime;
class DelayNode;
class DistortionNode;
class Engine;
class EqBandNode;
class EqualizerNode;
class FaderNode;
class FilePlayerNode;
class MixerNode;
class PannerNode;
class ReverbNode;
class TimePitchNode;
} // namespace audio

// The nodes of one clip's chain as one engine built them; a stage the chain lacks is null.
struct ClipNodes
{
    std::shared_ptr<audio::MixerNode> subMixer;
    std::shared_ptr<audio::FilePlayerNode> player;
    std::shared_ptr<audio::FaderNode> fader;
    std::shared_ptr<audio::TimePitchNode> timePitch;
    std::shared_ptr<audio::DelayNode> delay;
    std::vector<std::shared_ptr<audio::EqBandNode>> equalizer; // the bands, set one by one
    std::shared_ptr<audio::EqualizerNode> equalizerNode;       // the node that runs them
    std::shared_ptr<audio::PannerNode> panner;
    std::shared_ptr<audio::DistortionNode> distortion;
    std::shared_ptr<audio::ReverbNode> reverb;
};

// Which stages a clip's chain holds and how it is wired: all the engine players differ in.
// The chain runs player, fader, time-pitch, delay, equaliser bands, panner, distortion,
// reverb, clip mixer; the panner is always there.
struct VxChainRules
{
    // A stage is left out, there while the clip has it on, or always there.
    enum class Stage
    {
        Never,
        WhenOn,
        Always,
    };
    // The time-pitch rate: the clip's speed when it is not 1, else the tempo (`pitchRate`)
    // while the pitch section is on; or the tempo whenever the section is on (the speed then
    // not applied), else the speed, a speed not above 0 counting as 0.1.
    enum class Tempo
    {
        SpeedFirst,
        TempoFirst,
    };
    // The reverb: left out, there while on, also there bypassed while off, or also there while
    // off as a copy at half mix summed beside the dry chain.
    enum class Reverb
    {
        Never,
        WhenOn,
        BypassedWhenOff,
        HalfWetCopyWhenOff,
    };
    enum class Render
    {
        Live,
        Offline,
    };

    Stage fader = Stage::WhenOn;
    Stage timePitch = Stage::WhenOn;
    Tempo tempo = Tempo::SpeedFirst;
    bool timePitchAlsoDry = false; // the time-pitch output also goes straight to the clip mixer
    Stage delay = Stage::WhenOn;
    Stage equalizer = Stage::Always; // always: ten flat bands while the clip has it off
    Stage distortion = Stage::WhenOn;
    Reverb reverb = Reverb::WhenOn;

    // The project engine's chains; a live one keeps the time-pitch for tempo changes when
    // asked to.
    static VxChainRules project(Render render, bool realTimeUpdateSpeed);
    // The timed player's chains.
    static VxChainRules timedPlayer();
    // A single item's chain: fader and panner.
    static VxChainRules singleItem();
};

// Builds the clip's chain in `engine` and connects its clip mixer into `destination` (an
// attached mixer). Fails, building nothing, when the clip's file is missing or unreadable.
// Main thread only.
fnd::Result<ClipNodes> vxBuildClipChain(audio::Engine& engine, const VxFileModel& clip,
                                        const VxChainRules& rules,
                                        const std::shared_ptr<audio::MixerNode>& destination);

// The rate a clip plays at: its own, or 0.1 where it holds no usable rate (as the offline
// render takes it), so that no clip lasts forever.
double vxClipRate(const VxFileModel& clip);

// The speed a clip sounds at under `rules`: what its time-pitch stage plays it at (as the
// stage clamps it), 1 without the stage.
double vxClipPlayRate(const VxFileModel& clip, const VxChainRules& rules);

// The clip's volume; 0 while it is muted.
float vxClipVolume(const VxFileModel& clip);

// Where an engine applies a clip's volume: on its player and again on its clip mixer (the two
// gains multiply), or on its player alone, so that the stored factor is the level heard.
enum class VxVolumeStages
{
    PlayerAndClipMixer,
    PlayerOnly,
};

// Gives the chain a clip volume as `stages` say.
void vxApplyClipVolume(ClipNodes& nodes, float volume, VxVolumeStages stages);

// Plays seconds `from` to `to` of the clip's file at `when`; a fade-in rises from `from`, a
// fade-out ends at `to`. Main thread only.
void vxPlayClip(ClipNodes& nodes, const VxFileModel& clip, double from, double to,
                const audio::AudioTime& when, bool reverse);

// Quiets a chain before its engine stops: the reverb bypassed and detached, the fader's
// automation ended and the fader bypassed. Main thread only.
void vxQuietClipChain(audio::Engine& engine, ClipNodes& nodes);
