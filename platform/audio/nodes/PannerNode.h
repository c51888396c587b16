#pragma once

#include "audio/GainRamp.h"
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
    // Any thread; clamped to -1 ... 1. A change while playing ramps over one block.
    void setPan(float p) { panParam.store(std::clamp(p, -1.0f, 1.0f)); }
    float pan() const { return panParam.load(); }

protected:
    PannerNode() = default;
    AudioFormat formatForInput(const AudioFormat& in) const override
    {
        return {in.sampleRate, in.channels == 1 ? 2 : in.channels};
    }
    void process(const RenderContext& ctx, int64_t time, AudioBuffer& io) override;
    bool passesThrough() override
    {
        const float p = panParam.load(std::memory_order_relaxed);
        if (p != 0.0f || !left.startsAt(1.0f) || !right.startsAt(1.0f)) return false;
        left.begin(1.0f); // centred: the next change starts from unity
        right.begin(1.0f);
        return true;
    }

private:
    std::atomic<float> panParam{0.0f};
    GainRamp left, right; // render thread
};

} // namespace audio
