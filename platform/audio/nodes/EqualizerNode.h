#pragma once

#include "audio/Node.h"
#include "audio/nodes/EqBandNode.h"

#include <memory>
#include <vector>

namespace audio {

// Equaliser bands in one node. Each band keeps its own settings, read every block (the bands
// need not be attached to an engine); the bands that change the signal run one after another
// in one pass over the block, in double precision throughout. With every band flat the input
// passes on bit for bit.
class EqualizerNode : public EffectNode
{
public:
    static constexpr int kMaxBands = 16;
    // Main thread. Bands beyond kMaxBands and null bands are left out.
    static std::shared_ptr<EqualizerNode> make(std::vector<std::shared_ptr<EqBandNode>> bands);
    const std::vector<std::shared_ptr<EqBandNode>>& bands() const { return bandList; }

protected:
    EqualizerNode() = default;
    void prepare(const AudioFormat& f) override;
    void process(const RenderContext& ctx, int64_t time, AudioBuffer& io) override;
    void processInto(const RenderContext& ctx, int64_t time, const AudioBuffer& in,
                     AudioBuffer& out) override;
    bool passesThrough() override;

private:
    using D2 = double __attribute__((vector_size(16)));
    static constexpr int kPairs = (kMaxChannels + 1) / 2;
    // Render thread: one band's filter and its state for each channel pair.
    struct Stage
    {
        float f = -1, w = -1, g = -1; // the settings the design is for
        EqBandNode::Design design;
        D2 b0{}, c1{}, c2{}, a1{}, a2{};
        D2 z1[kPairs]{}, z2[kPairs]{};
    };
    // Render thread: brings each stage up to its band's settings; the number of stages that
    // change the signal.
    int update();
    // Filters `in` into `out`, which may be the same buffer.
    void filter(const AudioBuffer& in, AudioBuffer& out);

    std::vector<std::shared_ptr<EqBandNode>> bandList; // set once, before rendering
    Stage stages[kMaxBands];
    Stage* active[kMaxBands] = {};
};

} // namespace audio
