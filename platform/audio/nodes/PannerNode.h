#pragma once

#include "audio/Node.h"

#include <atomic>
#include <memory>

namespace audio {

// Places the signal between left (-1) and right (+1); 0 leaves it unchanged. A mono input
// comes out as two channels.
class PannerNode : public EffectNode
{
public:
    static std::shared_ptr<PannerNode> make(float pan = 0.0f);
    // Any thread; clamped to -1 ... 1.
    void setPan(float p) { panParam.store(std::clamp(p, -1.0f, 1.0f)); }
    float pan() const { return panParam.load(); }

protected:
    PannerNode() = default;
    AudioFormat formatForInput(const AudioFormat& in) const override
    {
        return {in.sampleRate, in.channels == 1 ? 2 : in.channels};
    }
    void process(const RenderContext& ctx, int64_t time, AudioBuffer& io) override;
    bool passesThrough() override { return panParam.load(std::memory_order_relaxed) == 0.0f; }

private:
    std::atomic<float> panParam{0.0f};
};

} // namespace audio
