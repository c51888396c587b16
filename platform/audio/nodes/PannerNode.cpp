/*
 * Turns the pan into a gain for each side and ramps the first two channels to it in place, leaving
 * further channels as they are.
 */
#include "audio/nodes/PannerNode.h"

namespace audio {

std::shared_ptr<PannerNode> PannerNode::make(float pan)
{
    std::shared_ptr<PannerNode> p(new PannerNode());
    p->setPan(pan);
    return p;
}

void PannerNode::process(const RenderContext&, int64_t, AudioBuffer& io)
{
    const float p = panParam.load(std::memory_order_relaxed);
    if (io.channels() < 2) return;
    // Balance: the side away from the pan loses level linearly.
    const float gl = p > 0 ? 1.0f - p : 1.0f;
    // A pan of -0.25 gives gr 0.75 and gl 1; setPan's clamp keeps both within 0 to 1.
    const float gr = p < 0 ? 1.0f + p : 1.0f;
    const float l0 = left.begin(gl), r0 = right.begin(gr);
    GainRamp::apply(io.channel(0), 0, io.frames(), io.frames(), l0, gl);
    GainRamp::apply(io.channel(1), 0, io.frames(), io.frames(), r0, gr);
}

} // namespace audio
