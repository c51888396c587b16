#pragma once

#include "Engine/VxAudioGraphBase.h"
#include "Model/VxFileModel.h"
#include "Model/VxProjectModel.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace audio {
class OutputDevice;
} // namespace audio

using VxTrackList = std::vector<VxFileModelList>;

// The project engine: one chain of nodes per clip (player, fader, time-pitch, delay, ten
// equaliser bands, panner, distortion, reverb, clip mixer) into a main mixer; plays the tracks
// from a timeline position, changes volume, pan and tempo live, and renders the mix offline.
// Every screen owns its own. Main thread only; the engine renders on its device's thread, or
// offline on the caller's thread or a worker.
class VxAudioGraphCtrl : public VxAudioGraphBase,
                         public std::enable_shared_from_this<VxAudioGraphCtrl>
{
public:
    // Plays to `device`, or to the default output when none is given.
    explicit VxAudioGraphCtrl(std::shared_ptr<audio::OutputDevice> device = nullptr);
    ~VxAudioGraphCtrl();

    // Builds the graph for `tracks` and starts every clip so that the timeline sounds from
    // `audioStartTime` seconds; true when playback started.
    bool mixPlay(VxProjectModelPtr project, const VxTrackList& tracks, bool reverse,
                 bool realTimeUpdateSpeed, double audioStartTime);
    void stop();
    void resetEngine();
    bool getInProgressing();
    // "name,start-end/total;..." for every clip, tracks in order.
    std::string tracksDescription() const;

    // Live changes; track -1 means every track (volume only).
    void setTrackVolume(int64_t track, double volume);
    void setTrackPan(int64_t track, double pan);
    void setTrackPitchRate(int64_t track, double rate);

    // Renders `tracks` into a 32-bit float file at `path`, synchronously. `progress` hears
    // fractions up to exactly 1 when the file is complete, or -1 once on failure.
    void mixSave(const std::string& path, const VxTrackList& tracks,
                 std::function<void(double)> progress, bool reverse, bool realTimeUpdateSpeed);
    // mixSave with the render on a worker: the graph is built here, then the worker has the
    // engine to itself until `progress` hears 1 or -1 (call nothing else on it until then).
    // `progress` hears the same reports, always later on the main queue. Once `stop` is set,
    // from any thread, the render ends early without a file at `path` and `progress` hears -1.
    // Made with std::make_shared: the render keeps the engine alive.
    void mixSaveOnWorker(const std::string& path, const VxTrackList& tracks,
                         std::function<void(double)> progress, bool reverse,
                         bool realTimeUpdateSpeed, std::shared_ptr<const std::atomic<bool>> stop);

    // The nodes this engine built for a clip; kept per engine, so that two engines over the
    // same clips never clear each other's nodes. The clip's own graph fields mirror them.
    const ClipNodes* nodesFor(const VxFileModel& clip) const;

    // The node graph itself; an output device pulls from it (see audio::Engine).
    audio::Engine& audioEngine() { return *engine; }

    VxProjectModelPtr projectModel;
    std::optional<VxTrackList> trackDataArray;
    bool realTimeUpdateSpeed = false;
    VxVolumeStages volumeStages = VxVolumeStages::PlayerAndClipMixer;

private:
    struct MixJob;
    // The main thread's part of a mix: the graph and the length; false once -1 was emitted.
    bool beginMix(MixJob& job, const VxTrackList& tracks, bool updateSpeed,
                  const std::function<void(double)>& emit);
    // The render itself, on the one thread that has the engine; reports go to `emit`.
    void renderMix(MixJob& job, const std::function<void(double)>& emit,
                   const std::atomic<bool>* stop);
    // A report reaching the caller, on the main thread.
    void deliverMix(MixJob& job, double value);
    bool buildGraph(VxChainRules::Render render);
    // The clips of a track, or null when there is no such track.
    VxFileModelList* trackClips(int64_t track);
    void clearClipNodes(VxFileModel& clip);
    void clearAllClipNodes();
    template <typename Fn> void forEachClip(Fn&& fn);

    std::unordered_map<const VxFileModel*, ClipNodes> clipNodes;
};
