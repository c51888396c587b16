#pragma once

#include "Engine/VxClipChain.h"
#include "Engine/VxPlaybackSession.h"

#include <memory>

namespace audio {
class Engine;
class MixerNode;
class OutputDevice;
} // namespace audio

// What the engine players share: an engine on one output with its main mixer, and the steps
// around their clips' chains (start, a failed start, stop). Main thread only; the engine
// renders on its device's thread.
class VxAudioGraphBase
{
public:
    VxAudioGraphBase(const VxAudioGraphBase&) = delete;
    VxAudioGraphBase& operator=(const VxAudioGraphBase&) = delete;

    bool inProgressing = false;
    std::unique_ptr<audio::Engine> engine;
    std::shared_ptr<audio::MixerNode> mixer;

protected:
    // Plays to `device`, or to the default output when none is given.
    explicit VxAudioGraphBase(std::shared_ptr<audio::OutputDevice> device);
    ~VxAudioGraphBase();

    // A fresh engine on the same output, its main mixer in `mixer`.
    void renewEngine();
    // Marks the player busy and puts the playback session on.
    void beginPlayback(VxSessionOrder order);
    // Builds a clip's chain into `mixer`; a failure is one console line.
    fnd::Result<ClipNodes> buildChain(const VxFileModel& clip, const VxChainRules& rules);
    // Starts the engine; when it cannot start, one console line and the player is idle.
    bool startEngine();
    // While the engine runs, quiets each chain `eachChain` hands to its argument.
    template <typename EachChain> void quietChains(EachChain&& eachChain)
    {
        if (engineRunning()) eachChain([this](ClipNodes& n) { vxQuietClipChain(*engine, n); });
    }
    // Detaches the main mixer, stops the engine; the player is idle.
    void stopEngine();

private:
    bool engineRunning() const;

    std::shared_ptr<audio::OutputDevice> device;
};
