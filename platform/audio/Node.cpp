/*
 * Renders nodes on demand: pull caches a node's block, and an effect asks its input whether
 * anything will sound before pulling it. The answers are cached too, so shared inputs and long
 * chains cost one evaluation per block.
 */
#include "audio/Node.h"

#include "audio/Engine.h"

namespace audio {

Node::~Node() = default;

const AudioBuffer& Node::pull(const RenderContext& ctx, int64_t time, int frames)
{
    frames = std::clamp(frames, 0, out.capacity());
    // A block passed on from an input is not kept: the input may have rendered another since.
    if (ctx.cycle == cachedCycle && time == cachedTime && frames == cachedFrames &&
        cachedResult == &out)
        return out;
    out.setFrames(frames);
    cachedResult = &render(ctx, time, frames, out);
    cachedCycle = ctx.cycle;
    cachedTime = time;
    cachedFrames = frames;
    return *cachedResult;
}

int64_t Node::firstActiveFrame(int64_t time, int frames)
{
    const Inputs* in = inputs();
    if (!in) return kNever;
    // frozenCycle moves only when the engine walks the graph again; between walks the time tells
    // blocks apart. That is why a restart at time 0 needs a new walk.
    if (activeCycle == frozenCycle && activeTime == time && activeFrames == frames)
        return activeFirst;
    int64_t first = kNever;
    for (const auto& n : in->nodes)
        first = std::min(first, n->firstActiveFrame(time, frames));
    activeCycle = frozenCycle;
    activeTime = time;
    activeFrames = frames;
    activeFirst = first;
    return first;
}

void Node::setFormat(const AudioFormat& f)
{
    fmt = f;
    out.allocate(f.channels, kMaxFrames);
    // Forces the next pull to render, as the cached block was made for the old buffer.
    cachedCycle = ~uint64_t{0};
    prepare(f);
}

void Node::retire(std::shared_ptr<void> garbage)
{
    if (Engine* e = owner ? owner : retireTo) e->retire(std::move(garbage));
}

int64_t EffectNode::firstActiveFrame(int64_t time, int frames)
{
    if (activeUntil > time) return time;
    return Node::firstActiveFrame(time, frames);
}

const AudioBuffer& EffectNode::render(const RenderContext& ctx, int64_t time, int frames,
                                      AudioBuffer& out)
{
    Node* in = firstInput();
    const bool unchanged = isBypassed() || passesThrough();
    if (in && in->firstActiveFrame(time, frames) < time + frames) {
        const AudioBuffer& block = in->pull(ctx, time, frames);
        if (unchanged && block.channels() == out.channels()) return block;
        // A block of 512 frames at 1000 with a tail of 2000 keeps the node active until frame
        // 3512.
        if (int64_t tail = tailFrames(); tail > 0) activeUntil = time + frames + tail;
        if (!unchanged && block.channels() == out.channels() && block.frames() == frames) {
            processInto(ctx, time, block, out);
            return out;
        }
        out.copyFrom(block);
        out.setFrames(frames);
    } else {
        // Silence still goes through process below, so a tail can ring out.
        out.clear();
    }
    if (!unchanged) process(ctx, time, out);
    return out;
}

} // namespace audio
