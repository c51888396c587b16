#pragma once

#include "Engine/VxAudioGraphCtrlWithTimer.h"

#include <memory>
#include <optional>
#include <vector>

namespace audio {
class Engine;
class FaderNode;
class FilePlayerNode;
class MixerNode;
class PannerNode;
class ReverbNode;
class TimePitchNode;
} // namespace audio

// The engine holder of the recording page: an engine with a main mixer and per-track node
// lists, of which only the tear-down is used. Main thread only.
class VxAudioGraphRecording
{
public:
    VxAudioGraphRecording();
    ~VxAudioGraphRecording();
    VxAudioGraphRecording(const VxAudioGraphRecording&) = delete;
    VxAudioGraphRecording& operator=(const VxAudioGraphRecording&) = delete;

    void stop();

    std::unique_ptr<audio::Engine> engine;
    std::shared_ptr<audio::FilePlayerNode> player;
    std::shared_ptr<void> recorder;
    std::shared_ptr<audio::MixerNode> mixer;
    VxNodeGrid<audio::MixerNode> subMixers;
    VxNodeGrid<audio::FilePlayerNode> players;
    VxNodeGrid<audio::PannerNode> panners;
    VxNodeGrid<audio::TimePitchNode> timePitchs;
    VxNodeGrid<audio::ReverbNode> reverbs;
    VxNodeGrid<audio::FaderNode> faders;
    VxProjectModelPtr projectModel;
    std::optional<std::vector<VxFileModelList>> trackDataArray;
};
