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
    if (p == 0.0f || io.channels() < 2) return;
    // Balance: the side away from the pan loses level linearly.
    float* side = io.channel(p < 0 ? 1 : 0);
    const float g = 1.0f - std::abs(p);
    for (int i = 0; i < io.frames(); ++i)
        side[i] *= g;
}

} // namespace audio
