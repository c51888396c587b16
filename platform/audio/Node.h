#pragma once

#include "audio/AudioBuffer.h"
#include "audio/AudioFormat.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace audio {

class Engine;
class InputConverter;
class Node;
class RenderPool;

// What one render call shares with every node it pulls.
struct RenderContext
{
    uint64_t cycle = 0;
    bool offline = false; // manual rendering on the calling thread: blocking reads are fine
    // The output mixer, when its inputs share no node: it may pull them all before summing,
    // and on the pool where there is one.
    const Node* poolNode = nullptr;
    RenderPool* pool = nullptr;
};

// A unit of the render graph. Nodes are made on the main thread, attached to one engine and
// connected there; the engine pulls them on its render thread. Parameters are atomics, so
// setters may be called from the main thread while audio renders.
class Node : public std::enable_shared_from_this<Node>
{
public:
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Main thread. A bypassed effect passes its input through unchanged.
    virtual void setBypass(bool on) { bypassed.store(on); }
    bool isBypassed() const { return bypassed.load(); }
    // Clears the bypass.
    virtual void start() { setBypass(false); }

    AudioFormat format() const { return fmt; }
    Engine* engine() const { return owner; }
    // How many inputs the node takes: 0 for sources, 1 for effects, many for mixers.
    virtual int maxInputs() const { return 1; }

    // Render thread: the node's output for `frames` frames from `time` (its own timeline).
    // Pulling the same block twice in one cycle (fan-out) renders it once.
    const AudioBuffer& pull(const RenderContext& ctx, int64_t time, int frames);
    // Render thread: the first frame in [time, time + frames) that may not be silent, or
    // kNever when the node stays silent from there on unless scheduled again.
    virtual int64_t firstActiveFrame(int64_t time, int frames);

protected:
    Node() = default;
    // Main thread: (re)allocate for a format, before the node is rendered.
    virtual void prepare(const AudioFormat&) {}
    // Returns the buffer that holds the result: `out`, or an input's buffer passed on as it is.
    virtual const AudioBuffer& render(const RenderContext& ctx, int64_t time, int frames,
                                      AudioBuffer& out) = 0;
    // The output format for an input format (effects follow their input).
    virtual AudioFormat formatForInput(const AudioFormat& in) const { return in; }
    // Mixers keep their own format and convert their inputs.
    virtual bool convertsInputs() const { return false; }
    void setFormat(const AudioFormat& f);

    struct Inputs
    {
        std::vector<std::shared_ptr<Node>> nodes;
        std::vector<std::shared_ptr<InputConverter>> converters; // null where formats agree
        mutable std::vector<const AudioBuffer*> pulled;          // render thread scratch
    };
    // Render thread: the inputs as published when the current block began; may be null.
    const Inputs* inputs() const { return frozen; }
    Node* firstInput() const
    {
        const Inputs* in = inputs();
        return in && !in->nodes.empty() ? in->nodes.front().get() : nullptr;
    }
    // Hands an object to the engine to free once no render can still use it.
    void retire(std::shared_ptr<void> garbage);

private:
    friend class Engine;
    std::atomic<bool> bypassed{false};
    AudioFormat fmt{};
    Engine* owner = nullptr;
    // The engine that last had the node: a detached node may still be in a render there, so
    // what it replaces is freed by that engine too. Main thread.
    Engine* retireTo = nullptr;
    std::shared_ptr<Inputs> inputsOwned; // main thread
    std::atomic<const Inputs*> published{nullptr};
    // Render thread: the inputs this block uses, taken once per block by the engine, and the
    // branch of the output mixer the node was reached from.
    const Inputs* frozen = nullptr;
    uint64_t frozenCycle = ~uint64_t{0};
    int frozenBranch = -1;
    AudioBuffer out;
    const AudioBuffer* cachedResult = nullptr;
    uint64_t cachedCycle = ~uint64_t{0};
    int64_t cachedTime = 0;
    int cachedFrames = -1;
    // Render thread: what the inputs answered to firstActiveFrame in this block, so that a
    // long chain asks each node once however deep the question goes.
    uint64_t activeCycle = ~uint64_t{0};
    int64_t activeTime = 0;
    int activeFrames = -1;
    int64_t activeFirst = 0;
};

// A node with one input that changes the signal in place.
class EffectNode : public Node
{
public:
    int64_t firstActiveFrame(int64_t time, int frames) override;

protected:
    // Render thread: change `io` (the input's samples) in place. Not called while bypassed.
    virtual void process(const RenderContext& ctx, int64_t time, AudioBuffer& io) = 0;
    // Render thread: the same as copying `in` into `out` and processing that, for nodes that
    // save the copy by reading one and writing the other. `in` has out's channels and frames.
    virtual void processInto(const RenderContext& ctx, int64_t time, const AudioBuffer& in,
                             AudioBuffer& out)
    {
        out.copyFrom(in);
        process(ctx, time, out);
    }
    // How long the node keeps sounding after its input went silent (0: it stops at once).
    virtual int64_t tailFrames() const { return 0; }
    // Render thread: true when the current parameters leave the signal unchanged, so the
    // input's block is passed on without a copy.
    virtual bool passesThrough() { return false; }
    const AudioBuffer& render(const RenderContext& ctx, int64_t time, int frames,
                              AudioBuffer& out) override;

private:
    int64_t activeUntil = 0; // render thread: end of the current tail
};

} // namespace audio
