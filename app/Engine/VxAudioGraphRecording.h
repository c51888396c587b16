#pragma once

#include "Engine/VxClipChain.h"
#include "Model/VxFileModel.h"
#include "Model/VxProjectModel.h"

#include <memory>
#include <optional>
#include <vector>

namespace audio {
class Engine;
class FilePlayerNode;
class MixerNode;
} // namespace audio

// The engine holder of the recording page: an engine with a main mixer and per-track chains,
// of which only the tear-down is used. Main thread only.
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
    // The chains, per track and clip.
    std::vector<std::vector<ClipNodes>> trackNodes;
    VxProjectModelPtr projectModel;
    std::optional<std::vector<VxFileModelList>> trackDataArray;
};
