#pragma once

#include "Model/VxFileModel.h"
#include "Model/VxProjectModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace audio {
class DelayNode;
class DistortionNode;
class Engine;
class EqBandNode;
class FaderNode;
class FilePlayerNode;
class MixerNode;
class OutputDevice;
class PannerNode;
class ReverbNode;
class TimePitchNode;
} // namespace audio
namespace fnd {
class Timer;
}

// Nodes per track, then per clip.
template <typename T> using VxNodeGrid = std::vector<std::vector<std::shared_ptr<T>>>;

// Plays a set of tracks live and reports the play position ten times a second until the
// longest track has ended, when it stops by itself. Main thread only; the timer runs on the
// main run loop in the default mode.
class VxAudioGraphCtrlWithTimer
{
public:
    // Progress values: the position in seconds while playing, allTracksMaxSecond once at the
    // end, -100 when the engine cannot start, -200 when the graph cannot be built.
    using ProgressHandler = std::function<void(double)>;

    // Plays to `device`, or to the shared output when none is given.
    explicit VxAudioGraphCtrlWithTimer(std::shared_ptr<audio::OutputDevice> device = nullptr);
    ~VxAudioGraphCtrlWithTimer();
    VxAudioGraphCtrlWithTimer(const VxAudioGraphCtrlWithTimer&) = delete;
    VxAudioGraphCtrlWithTimer& operator=(const VxAudioGraphCtrlWithTimer&) = delete;

    bool mixPlay(VxProjectModelPtr project, const std::vector<VxFileModelList>& tracks,
                 bool reverse, ProgressHandler handler, double playPos);
    void stop();
    void resetEngine();
    bool getInProgressing();
    // Track -1 means every track.
    void setTrackVolume(int64_t track, double volume);
    void startTimer(double playPos);

    bool inProgressing = false;
    std::unique_ptr<audio::Engine> engine;
    std::shared_ptr<audio::MixerNode> mixer;
    VxNodeGrid<audio::MixerNode> subMixers;
    VxNodeGrid<audio::FilePlayerNode> players;
    VxNodeGrid<audio::PannerNode> panners;
    VxNodeGrid<audio::TimePitchNode> timePitchs;
    VxNodeGrid<audio::DelayNode> delays;
    std::vector<std::vector<std::vector<std::shared_ptr<audio::EqBandNode>>>> equalizers;
    VxNodeGrid<audio::ReverbNode> reverbs;
    VxNodeGrid<audio::FaderNode> faders;
    VxNodeGrid<audio::DistortionNode> distortions;
    VxProjectModelPtr projectModel;
    std::vector<VxFileModelList> trackDataArray;
    std::shared_ptr<fnd::Timer> timer;
    double startPlayTime = 0;
    double beginTimeOfPlay = 0;
    ProgressHandler progressHandler;
    double allTracksMaxSecond = 0;
    double currentPlayPos = 0;

private:
    bool createAudioGraphNotes();
    double longestTrackSeconds() const;
    void tick();
    void clearNodeLists();
    void report(double value);

    std::shared_ptr<audio::OutputDevice> device;
};

// The rate a clip plays at: its own, or 0.1 where it holds no usable rate (as the offline
// render takes it), so that no clip lasts forever.
double vxClipRate(const VxFileModel& clip);
