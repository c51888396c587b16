#pragma once

#include "Engine/VxAudioGraphBase.h"
#include "Model/VxFileModel.h"
#include "Model/VxProjectModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace audio {
class OutputDevice;
} // namespace audio
namespace fnd {
class Timer;
}

// Plays a set of tracks live and reports the play position ten times a second until the
// longest track has ended, when it stops by itself. Main thread only; the timer runs on the
// main run loop in the default mode.
class VxAudioGraphCtrlWithTimer : public VxAudioGraphBase
{
public:
    // Progress values: the position in seconds while playing, allTracksMaxSecond once at the
    // end, -100 when the engine cannot start, -200 when the graph cannot be built.
    using ProgressHandler = std::function<void(double)>;

    // Plays to `device`, or to the shared output when none is given.
    explicit VxAudioGraphCtrlWithTimer(std::shared_ptr<audio::OutputDevice> device = nullptr);
    ~VxAudioGraphCtrlWithTimer();

    bool mixPlay(VxProjectModelPtr project, const std::vector<VxFileModelList>& tracks,
                 bool reverse, ProgressHandler handler, double playPos);
    void stop();
    void resetEngine();
    bool getInProgressing();
    // Track -1 means every track.
    void setTrackVolume(int64_t track, double volume);
    void startTimer(double playPos);

    // The chains, per track and clip in the order of trackDataArray.
    std::vector<std::vector<ClipNodes>> trackNodes;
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
    void report(double value);
};
