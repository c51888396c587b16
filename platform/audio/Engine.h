#pragma once

#include "audio/AudioBuffer.h"
#include "audio/AudioFormat.h"
#include "audio/Node.h"
#include "audio/OutputDevice.h"
#include "audio/RenderPool.h"
#include "foundation/Result.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace audio {

class MixerNode;
class FilePlayerNode;

// The node graph: nodes attached to it, their connections, and a main mixer that is its
// output. Pulled in blocks of at most kMaxFrames by an output device (live) or by
// renderOffline (manual rendering) on the calling thread.
//
// Main thread only, unless a function says otherwise. Graph changes publish immutable input
// lists that the render thread picks up atomically; replaced lists are freed only once no
// render can still read them.
class Engine : public RenderSource
{
public:
    Engine();
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- graph
    void attach(const std::shared_ptr<Node>& node);
    // Feeds `src` into `dst` (both attached). A mixer takes many inputs, an effect one; a node
    // may feed several others. A repeated connection is refused.
    fnd::Status connect(const std::shared_ptr<Node>& src, const std::shared_ptr<Node>& dst);
    // Removes the node and, recursively, every node feeding it.
    void detach(const std::shared_ptr<Node>& node);
    bool isAttached(const Node* node) const;
    std::shared_ptr<MixerNode> mainMixer() const { return output; }
    // Makes an attached mixer the engine's output.
    void setOutput(const std::shared_ptr<MixerNode>& mixer);
    AudioFormat format() const { return fmt; }

    // --- live rendering
    // Takes the device's format; the engine must be stopped.
    void setOutputDevice(std::shared_ptr<OutputDevice> device);
    fnd::Status start();
    void stop();
    bool isRunning() const { return running.load(); }
    // Clears the state of every node (delay lines, tails); the engine must be stopped.
    void reset();
    // Worker threads that render the output mixer's inputs beside the render thread (0: none).
    // Takes effect at the next start.
    void setRenderWorkers(int workers);
    int renderWorkers() const { return workersWanted; }
    // Blocks whose inputs were shared with the workers so far (cheap blocks render alone).
    uint64_t sharedBlocks() const { return pool ? pool->batchesShared() : 0; }
    // What engines made from now on take; RenderPool::defaultWorkers() at first.
    static void setDefaultRenderWorkers(int workers);

    // --- manual (offline) rendering
    fnd::Status enableManualRendering(const AudioFormat& format, int maxFrames);
    void disableManualRendering();
    bool isManualRendering() const { return manual; }
    // Renders `frames` (at most the maximum given) into `out`, which must have the engine's
    // channel count. Needs a started engine in manual mode.
    fnd::Status renderOffline(int frames, AudioBuffer& out);

    // --- clock (any thread)
    double hostTime() const;
    // The output timeline now: the next frame to render, with its host time.
    std::optional<AudioTime> renderTime() const;
    // The output frame that sounds at a host time.
    AudioTime timeAtHostTime(double hostTime) const;

    // --- RenderSource
    void render(float* interleaved, int frames, double hostTime) override;
    void serviceStreams() override;

    // Any node: frees `garbage` once no render can still use what it held.
    void retire(std::shared_ptr<void> garbage);

private:
    // Takes the graph for a block that begins a new cycle: the output node, or null when
    // there is none of the engine's channel count; `ctx` learns whether it may use the pool.
    Node* freezeGraph(RenderContext& ctx);
    // Renders `frames` frames of a frozen graph into `into`.
    void renderBlock(const RenderContext& ctx, Node* outNode, int frames, AudioBuffer& into);
    bool freeze(Node& n, uint64_t cycle, int branch);
    void makePool();
    void publishInputs(Node& dst);
    void refreshFormats();
    void sweep();
    void startFeeder();
    void stopFeeder();
    std::vector<std::shared_ptr<Node>> snapshotNodes() const;

    struct Connection
    {
        Node* src;
        Node* dst;
    };
    struct Retired
    {
        uint64_t tag;
        std::shared_ptr<void> garbage;
    };

    AudioFormat fmt{};
    std::vector<std::shared_ptr<Node>> nodes;             // guarded by nodesLock for the feeder
    std::vector<std::shared_ptr<FilePlayerNode>> players; // those of `nodes` that stream, too
    mutable std::mutex nodesLock;
    std::vector<Connection> connections;
    std::shared_ptr<MixerNode> output;
    std::atomic<Node*> renderOutput{nullptr};
    // Raised by the main thread after each change of what a node's inputs are.
    std::atomic<uint64_t> graphVersion{0};
    // Render thread: the graph as last taken, which holds until the version changes.
    uint64_t frozenVersion = ~uint64_t{0};
    Node* frozenOutput = nullptr;
    bool frozenApart = false;
    std::vector<Retired> retired;
    std::vector<std::weak_ptr<Node>> detachedNodes; // that may still retire to this engine

    std::shared_ptr<OutputDevice> device;
    bool manual = false;
    int manualMaxFrames = kMaxFrames;
    std::atomic<bool> running{false};
    std::atomic<uint64_t> rendersBegun{0};
    std::atomic<uint64_t> rendersEnded{0};
    int workersWanted;
    std::unique_ptr<RenderPool> pool; // made before rendering starts

    // Timeline: sample time of the next frame and the host time of the last block's start.
    std::atomic<int64_t> sampleTime{0};
    std::atomic<uint32_t> anchorSeq{0};
    std::atomic<int64_t> anchorSample{0};
    std::atomic<double> anchorHost{0};
    std::atomic<bool> anchorValid{false};
    AudioBuffer block; // render thread

    std::thread feeder;
    std::mutex feederLock;
    std::condition_variable feederWake;
    bool feederStop = false;
};

} // namespace audio
