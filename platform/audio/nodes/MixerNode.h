#pragma once

#include "audio/GainRamp.h"
#include "audio/Node.h"

#include <atomic>

struct SwrContext;

namespace audio {

// Brings one mixer input from its own rate to the mixer's rate (libswresample). The input
// keeps its own timeline, anchored at the first block it sounds in.
class InputConverter
{
public:
    // Main thread.
    InputConverter(const AudioFormat& in, double outRate);
    ~InputConverter();
    InputConverter(const InputConverter&) = delete;
    InputConverter& operator=(const InputConverter&) = delete;
    bool valid() const { return swr != nullptr; }

    // Render thread.
    const AudioBuffer& pull(const RenderContext& ctx, Node& src, int64_t outTime, int frames);
    bool idle(Node& src, int64_t outTime, int frames);

private:
    int64_t inputTime(int64_t outTime) const;
    SwrContext* swr = nullptr;
    double inRate;
    double outRate;
    AudioBuffer fifo;
    AudioBuffer result;
    int fifoFrames = 0;
    int64_t inTime = 0;
    bool anchored = false;
};

// Sums its inputs, converting each input's rate and channel count to its own format, and
// scales the sum by its volume.
class MixerNode : public Node
{
public:
    static std::shared_ptr<MixerNode> make(float volume = 1.0f);

    // Any thread. Negative volumes become 0. A change while playing ramps over one block.
    void setVolume(float v) { vol.store(v > 0 ? v : 0.0f); }
    float volume() const { return vol.load(); }

    int maxInputs() const override { return 1 << 20; }
    int64_t firstActiveFrame(int64_t time, int frames) override;

protected:
    MixerNode() = default;
    bool convertsInputs() const override { return true; }
    const AudioBuffer& render(const RenderContext& ctx, int64_t time, int frames,
                              AudioBuffer& out) override;

private:
    // Render thread: input i's block, or null while it is silent.
    const AudioBuffer* pullInput(const RenderContext& ctx, const Inputs& in, size_t i, int64_t time,
                                 int frames);
    std::atomic<float> vol{1.0f};
    GainRamp volRamp; // render thread
    // Render thread: how long the last block's inputs took to render, in nanoseconds; inputs
    // cheaper than a wake-up of the workers render on the calling thread.
    int64_t inputWork = 0;
    int64_t earlierWork = 0; // the same for the block before
    // Render thread: blocks shared since the inputs last rendered on this thread alone.
    int sharedBlocks = 0;
    // Render thread: inputs that sounded in the last block (of the output mixer).
    size_t activeInputs = 0;
};

} // namespace audio
