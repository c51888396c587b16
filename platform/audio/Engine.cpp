/*
 * Runs a graph of audio nodes that the main thread edits while blocks are pulled from it, by a
 * device callback or by renderOffline. An edit changes `connections`, then publishInputs swaps in
 * fresh input lists and raises graphVersion; the next block notices the new version in freezeGraph
 * and walks the graph again. Objects a render may still be reading go to retire, which tags them
 * with the number of renders begun, and sweep drops them once that many have ended. In live mode a
 * feeder thread services the file players, sharing the node lists with the main thread under
 * nodesLock.
 */
#include "audio/Engine.h"

#include "audio/nodes/FilePlayerNode.h"
#include "audio/nodes/MixerNode.h"
#include "foundation/Clock.h"
#include "foundation/MainThread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

namespace audio {

namespace {

// Block numbers are unique across engines, so a node moved to another engine never takes a
// block of the new one for one it already rendered.
std::atomic<uint64_t> lastCycle{0};

std::atomic<int> defaultWorkers{RenderPool::defaultWorkers()};

uint64_t nextCycle()
{
    return lastCycle.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

Engine::Engine() : workersWanted(defaultWorkers.load())
{
    block.allocate(fmt.channels, kMaxFrames);
    auto mixer = MixerNode::make(1.0f);
    attach(mixer);
    setOutput(mixer);
}

// Nodes may outlive the engine through pointers held elsewhere, so their links back to it are
// cleared once rendering has been stopped.
Engine::~Engine()
{
    stop();
    std::lock_guard lock(nodesLock);
    for (auto& n : nodes) {
        n->owner = nullptr;
        n->retireTo = nullptr;
        n->published.store(nullptr);
        n->inputsOwned.reset();
    }
    for (auto& w : detachedNodes)
        if (auto n = w.lock(); n && n->retireTo == this) n->retireTo = nullptr;
}

void Engine::attach(const std::shared_ptr<Node>& node)
{
    FND_MAIN_THREAD_ONLY();
    if (!node || node->owner == this) return;
    // Detaching takes everything upstream out of the old engine too; those nodes do not come along
    // and have to be attached here separately.
    if (node->owner) node->owner->detach(node);
    node->owner = this;
    node->retireTo = this;
    // Runs even when the format stays the same, because setFormat also allocates the output buffer
    // and calls prepare. Nodes that convert their inputs take the engine's format; others keep
    // theirs until a connection changes it.
    node->setFormat(node->convertsInputs() ? fmt : node->format());
    std::lock_guard lock(nodesLock);
    nodes.push_back(node);
    if (auto p = std::dynamic_pointer_cast<FilePlayerNode>(node)) players.push_back(std::move(p));
}

bool Engine::isAttached(const Node* node) const
{
    return node && node->owner == this;
}

fnd::Status Engine::connect(const std::shared_ptr<Node>& src, const std::shared_ptr<Node>& dst)
{
    FND_MAIN_THREAD_ONLY();
    if (!src || !dst) return fnd::Status::failure("connect: no node");
    if (src->owner != this || dst->owner != this)
        return fnd::Status::failure("connect: node not attached to this engine");
    if (src == dst) return fnd::Status::failure("connect: a node cannot feed itself");
    for (const auto& c : connections)
        if (c.src == src.get() && c.dst == dst.get())
            return fnd::Status::failure("connect: already connected");
    int inputs = 0;
    for (const auto& c : connections)
        inputs += c.dst == dst.get();
    if (inputs >= dst->maxInputs()) return fnd::Status::failure("connect: no free input");
    // Refuse loops: dst must not already feed src.
    std::function<bool(Node*)> feeds = [&](Node* n) {
        // Walks upstream from n looking for dst. With A→B→C in place, connect(C, A) asks feeds(C),
        // which goes on to B and then A, finds dst there and refuses.
        if (n == dst.get()) return true;
        for (const auto& c : connections)
            if (c.dst == n && feeds(c.src)) return true;
        return false;
    };
    if (feeds(src.get())) return fnd::Status::failure("connect: would make a loop");

    connections.push_back({src.get(), dst.get()});
    if (!dst->convertsInputs()) {
        AudioFormat f = dst->formatForInput(src->format());
        if (!(f == dst->format())) {
            dst->setFormat(f);
            refreshFormats();
        }
    }
    publishInputs(*dst);
    sweep();
    return fnd::Status::success();
}

// Connections are visited in the order they were made. If B→C was made before A→B, the first pass
// checks C against B's old format and then updates B; the second corrects C and the third finds
// nothing to change. The limit on passes ends the loop even if a node's inputs keep disagreeing.
void Engine::refreshFormats()
{
    // Formats flow from sources to followers; a few passes settle any chain.
    for (size_t pass = 0; pass <= connections.size(); ++pass) {
        bool changed = false;
        for (const auto& c : connections) {
            if (c.dst->convertsInputs()) continue;
            AudioFormat f = c.dst->formatForInput(c.src->format());
            if (!(f == c.dst->format())) {
                c.dst->setFormat(f);
                changed = true;
            }
        }
        if (!changed) break;
    }
    for (auto& n : snapshotNodes())
        publishInputs(*n);
}

void Engine::publishInputs(Node& dst)
{
    auto fresh = std::make_shared<Node::Inputs>();
    for (const auto& c : connections) {
        if (c.dst != &dst) continue;
        std::shared_ptr<Node> src = c.src->shared_from_this();
        std::shared_ptr<InputConverter> conv;
        // Only the rates are compared: 48000 into a 44100 mixer gets a converter, while mono into
        // stereo at one rate leaves the entry null.
        if (dst.convertsInputs() && src->format().sampleRate != dst.format().sampleRate) {
            // Keep a running converter so its state carries on.
            if (dst.inputsOwned)
                for (size_t i = 0; i < dst.inputsOwned->nodes.size(); ++i)
                    if (dst.inputsOwned->nodes[i] == src && dst.inputsOwned->converters[i])
                        conv = dst.inputsOwned->converters[i];
            if (!conv)
                conv = std::make_shared<InputConverter>(src->format(), dst.format().sampleRate);
            if (!conv->valid()) conv.reset();
        }
        fresh->nodes.push_back(std::move(src));
        fresh->converters.push_back(std::move(conv));
    }
    fresh->pulled.assign(fresh->nodes.size(), nullptr);
    std::shared_ptr<Node::Inputs> old = std::move(dst.inputsOwned);
    dst.inputsOwned = fresh->nodes.empty() ? nullptr : fresh;
    // The order matters. Renders keep using the list they froze until graphVersion moves, so the
    // new pointer goes out first, then the version, and only then does retire read rendersBegun. A
    // render that begins after that read sees the new version and takes the new list.
    dst.published.store(dst.inputsOwned.get(), std::memory_order_seq_cst);
    graphVersion.fetch_add(1, std::memory_order_seq_cst); // before the old list is retired
    if (old) retire(std::move(old));
}

void Engine::detach(const std::shared_ptr<Node>& node)
{
    FND_MAIN_THREAD_ONLY();
    if (!node || node->owner != this) return;
    // The node and everything upstream of it.
    std::vector<Node*> doomed{node.get()};
    // The list grows while it is walked, hence the index. The search keeps a source that feeds two
    // doomed nodes from being added twice.
    for (size_t i = 0; i < doomed.size(); ++i)
        for (const auto& c : connections)
            if (c.dst == doomed[i] &&
                std::find(doomed.begin(), doomed.end(), c.src) == doomed.end())
                doomed.push_back(c.src);
    auto isDoomed = [&](Node* n) {
        return std::find(doomed.begin(), doomed.end(), n) != doomed.end();
    };

    // Gathered before the connections that show it are erased. If a player feeds both an effect
    // and the mixer, detaching the effect removes the player too, and the mixer needs a new list
    // without it.
    std::vector<Node*> touched;
    for (const auto& c : connections)
        if (isDoomed(c.src) && !isDoomed(c.dst)) touched.push_back(c.dst);
    std::erase_if(connections,
                  [&](const Connection& c) { return isDoomed(c.src) || isDoomed(c.dst); });
    for (Node* t : touched)
        publishInputs(*t);

    if (output && isDoomed(output.get())) {
        renderOutput.store(nullptr, std::memory_order_seq_cst);
        retire(std::move(output));
    }
    std::vector<std::shared_ptr<Node>> removed;
    {
        std::lock_guard lock(nodesLock);
        std::erase_if(players, [&](const auto& p) { return isDoomed(p.get()); });
        for (auto it = nodes.begin(); it != nodes.end();) {
            if (isDoomed(it->get())) {
                removed.push_back(std::move(*it));
                it = nodes.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::erase_if(detachedNodes, [](const std::weak_ptr<Node>& w) { return w.expired(); });
    for (auto& n : removed) {
        detachedNodes.push_back(n);
        n->published.store(nullptr, std::memory_order_seq_cst);
        graphVersion.fetch_add(1, std::memory_order_seq_cst);
        if (n->inputsOwned) retire(std::move(n->inputsOwned));
        n->owner = nullptr;
        // The engine keeps the node itself until renders that may be inside it have ended, even if
        // the caller drops the last other pointer.
        retire(n);
    }
    sweep();
}

// A null mixer makes the output silent. The old mixer stays attached with its connections.
void Engine::setOutput(const std::shared_ptr<MixerNode>& mixer)
{
    FND_MAIN_THREAD_ONLY();
    if (mixer && mixer->owner != this) attach(mixer);
    std::shared_ptr<MixerNode> old = std::move(output);
    output = mixer;
    renderOutput.store(output.get(), std::memory_order_seq_cst);
    graphVersion.fetch_add(1, std::memory_order_seq_cst);
    if (old) retire(std::move(old));
}

void Engine::setOutputDevice(std::shared_ptr<OutputDevice> dev)
{
    if (running.load()) stop();
    device = std::move(dev);
    if (device && !manual) {
        fmt = device->format();
        block.allocate(fmt.channels, kMaxFrames);
        for (auto& n : snapshotNodes())
            if (n->convertsInputs()) n->setFormat(fmt);
        refreshFormats();
    }
}

fnd::Status Engine::start()
{
    if (running.load()) return fnd::Status::success();
    makePool();
    // The timeline starts again at 0: what the nodes answered for a time of the last run is
    // taken afresh.
    graphVersion.fetch_add(1, std::memory_order_seq_cst);
    if (manual) {
        sampleTime.store(0);
        running.store(true);
        return fnd::Status::success();
    }
    if (!device) return fnd::Status::failure("engine start: no output device");
    // The device's format may have changed since it was set, and fmt and the mixers must follow it
    // before the first callback.
    if (!(device->format() == fmt)) setOutputDevice(device);
    if (pool) pool->requestRealtime();
    sampleTime.store(0);
    anchorValid.store(false);
    // Set before the device starts, since render gives silence while this is false. The players
    // also get one service pass ahead of the first callback.
    running.store(true);
    serviceStreams();
    if (fnd::Status s = device->start(*this); !s) {
        running.store(false);
        return fnd::Status::failure("engine start: " + s.message());
    }
    startFeeder();
    return fnd::Status::success();
}

void Engine::stop()
{
    if (!running.load()) return;
    if (!manual && device) {
        device->stop();
        stopFeeder();
    }
    running.store(false);
    anchorValid.store(false);
    sweep();
}

// Setting the format a node already has allocates its buffer again, forgets its cached block and
// calls prepare, where the node can clear its own state. Does nothing while running.
void Engine::reset()
{
    if (running.load()) return;
    for (auto& n : snapshotNodes())
        n->setFormat(n->format());
    refreshFormats();
}

void Engine::setRenderWorkers(int workers)
{
    if (running.load()) return;
    workersWanted = std::max(workers, 0);
    if (pool && pool->workers() != workersWanted) pool.reset();
}

void Engine::setDefaultRenderWorkers(int workers)
{
    defaultWorkers.store(std::max(workers, 0));
}

void Engine::makePool()
{
    if (!pool && workersWanted > 0) pool = std::make_unique<RenderPool>(workersWanted);
}

fnd::Status Engine::enableManualRendering(const AudioFormat& format, int maxFrames)
{
    if (!format.valid()) return fnd::Status::failure("manual rendering: unusable format");
    if (maxFrames < 1 || maxFrames > kMaxFrames)
        return fnd::Status::failure("manual rendering: block size out of range");
    // The arguments are checked before this, so a refused call leaves a running engine as it was.
    // After success the engine is stopped and needs start.
    stop();
    manual = true;
    manualMaxFrames = maxFrames;
    fmt = format;
    block.allocate(fmt.channels, kMaxFrames);
    for (auto& n : snapshotNodes())
        if (n->convertsInputs()) n->setFormat(fmt);
    refreshFormats();
    return fnd::Status::success();
}

void Engine::disableManualRendering()
{
    if (!manual) return;
    stop();
    manual = false;
    if (device) setOutputDevice(device);
}

fnd::Status Engine::renderOffline(int frames, AudioBuffer& out)
{
    if (!manual) return fnd::Status::failure("render: not in manual rendering mode");
    if (!running.load()) return fnd::Status::failure("render: engine not started");
    if (frames < 0 || frames > manualMaxFrames || frames > out.capacity())
        return fnd::Status::failure("render: too many frames for one call");
    if (out.channels() != fmt.channels)
        return fnd::Status::failure("render: channel count differs");
    RenderContext ctx;
    ctx.offline = true;
    rendersBegun.fetch_add(1);
    // In one block: the graph's work per block is paid once, and whole blocks share the
    // workers' wake-up better than slices of them would.
    if (frames > 0) {
        Node* outNode = freezeGraph(ctx);
        renderBlock(ctx, outNode, frames, out);
    } else {
        out.setFrames(0);
    }
    rendersEnded.fetch_add(1);
    serviceStreams();
    sweep();
    return fnd::Status::success();
}

Node* Engine::freezeGraph(RenderContext& ctx)
{
    ctx.cycle = nextCycle();
    ctx.pool = nullptr;
    ctx.poolNode = nullptr;
    Node* outNode = renderOutput.load(std::memory_order_seq_cst);
    if (!outNode || outNode->format().channels != fmt.channels) return nullptr;
    // Walking the graph touches every node: only when the main thread changed it.
    const uint64_t version = graphVersion.load(std::memory_order_seq_cst);
    // The version was read before the walk, so a change that lands during the walk still differs
    // from frozenVersion at the next block and causes another one.
    if (version != frozenVersion || outNode != frozenOutput) {
        frozenApart = freeze(*outNode, ctx.cycle, -1);
        frozenVersion = version;
        frozenOutput = outNode;
    }
    if (frozenApart) {
        ctx.pool = pool.get();
        ctx.poolNode = outNode;
    }
    return outNode;
}

void Engine::renderBlock(const RenderContext& ctx, Node* outNode, int frames, AudioBuffer& into)
{
    const int64_t t = sampleTime.load(std::memory_order_relaxed);
    into.setFrames(frames);
    if (outNode && outNode->format().channels == into.channels()) {
        const AudioBuffer& b = outNode->pull(ctx, t, frames);
        for (int c = 0; c < into.channels(); ++c)
            std::copy(b.channel(c), b.channel(c) + frames, into.channel(c));
    } else {
        into.clear(0, frames);
    }
    sampleTime.store(t + frames, std::memory_order_release);
}

// Takes every node's inputs for this block, so that the block sees one graph whatever the main
// thread changes meanwhile. False when a node feeds more than one of the output's inputs.
bool Engine::freeze(Node& n, uint64_t blockCycle, int branch)
{
    // A player feeding inputs 0 and 1 of the output is reached first with branch 0, then with 1,
    // and 0 == 1 gives false. Two effects that share a player inside branch 0 still give true.
    if (n.frozenCycle == blockCycle) return n.frozenBranch == branch;
    n.frozenCycle = blockCycle;
    n.frozenBranch = branch;
    n.frozen = n.published.load(std::memory_order_acquire);
    if (!n.frozen) return true;
    bool apart = true;
    // `&=` still calls freeze after a false result. With a short circuit, later inputs would keep
    // the lists of an earlier walk, which may have been freed.
    for (size_t i = 0; i < n.frozen->nodes.size(); ++i)
        apart &= freeze(*n.frozen->nodes[i], blockCycle, branch < 0 ? static_cast<int>(i) : branch);
    return apart;
}

void Engine::render(float* interleaved, int frames, double host)
{
    rendersBegun.fetch_add(1, std::memory_order_seq_cst);
    const int chans = fmt.channels;
    if (!running.load(std::memory_order_acquire) || manual) {
        std::fill(interleaved, interleaved + static_cast<size_t>(frames) * chans, 0.0f);
        rendersEnded.fetch_add(1, std::memory_order_seq_cst);
        return;
    }
    // Anchor the timeline: this block's first frame sounds at `host`.
    anchorSeq.fetch_add(1, std::memory_order_acq_rel);
    anchorSample.store(sampleTime.load(std::memory_order_relaxed), std::memory_order_relaxed);
    anchorHost.store(host, std::memory_order_relaxed);
    anchorValid.store(true, std::memory_order_relaxed);
    anchorSeq.fetch_add(1, std::memory_order_acq_rel);

    RenderContext ctx;
    for (int done = 0; done < frames;) {
        // 10000 frames are rendered as 4096, 4096 and 1808, each a block with its own cycle, so a
        // graph change can take hold between them.
        int n = std::min(kMaxFrames, frames - done);
        Node* outNode = freezeGraph(ctx);
        renderBlock(ctx, outNode, n, block);
        block.interleave(interleaved + static_cast<size_t>(done) * chans, n);
        done += n;
    }
    rendersEnded.fetch_add(1, std::memory_order_seq_cst);
}

void Engine::serviceStreams()
{
    std::vector<std::shared_ptr<FilePlayerNode>> streaming;
    {
        std::lock_guard lock(nodesLock);
        // Copied so that the lock is not held while the players are serviced; the shared pointers
        // keep a player alive if it is detached meanwhile.
        streaming = players;
    }
    for (auto& p : streaming)
        p->service(manual);
}

std::vector<std::shared_ptr<Node>> Engine::snapshotNodes() const
{
    std::lock_guard lock(nodesLock);
    return nodes;
}

double Engine::hostTime() const
{
    return device && !manual ? device->hostTime() : fnd::now();
}

std::optional<AudioTime> Engine::renderTime() const
{
    if (!running.load()) return std::nullopt;
    AudioTime t;
    t.sampleRate = fmt.sampleRate;
    t.sampleTime = sampleTime.load(std::memory_order_acquire);
    if (!manual) {
        // An odd or changed counter means render was writing the anchor, so the three values may
        // not belong together. After 100 failed tries the time is returned without a host time.
        for (int tries = 0; tries < 100; ++tries) {
            uint32_t s1 = anchorSeq.load(std::memory_order_acquire);
            if (s1 & 1) continue;
            bool valid = anchorValid.load(std::memory_order_relaxed);
            int64_t as = anchorSample.load(std::memory_order_relaxed);
            double ah = anchorHost.load(std::memory_order_relaxed);
            if (anchorSeq.load(std::memory_order_acquire) != s1) continue;
            if (valid) {
                // With frame 48000 anchored at 10.0 s and 48480 the next to render, at 48000 Hz,
                // this gives 10.01 s.
                t.hostTime = ah + static_cast<double>(t.sampleTime - as) / fmt.sampleRate;
                t.hostTimeValid = true;
            }
            break;
        }
    }
    return t;
}

AudioTime Engine::timeAtHostTime(double host) const
{
    AudioTime t;
    t.sampleRate = fmt.sampleRate;
    t.hostTime = host;
    t.hostTimeValid = true;
    int64_t baseSample = sampleTime.load(std::memory_order_acquire);
    double baseHost = hostTime();
    for (int tries = 0; tries < 100; ++tries) {
        uint32_t s1 = anchorSeq.load(std::memory_order_acquire);
        if (s1 & 1) continue;
        bool valid = anchorValid.load(std::memory_order_relaxed);
        int64_t as = anchorSample.load(std::memory_order_relaxed);
        double ah = anchorHost.load(std::memory_order_relaxed);
        if (anchorSeq.load(std::memory_order_acquire) != s1) continue;
        if (valid) {
            baseSample = as;
            baseHost = ah;
        }
        break;
    }
    // Frame 48000 anchored at 10.0 s and a host time of 10.5 s give 72000 at 48000 Hz. Host times
    // before the anchor give earlier frames.
    t.sampleTime =
        baseSample + static_cast<int64_t>(std::llround((host - baseHost) * fmt.sampleRate));
    return t;
}

// The caller must first replace every published pointer to the object, so that only renders
// already begun can hold it. With 7 renders begun and 6 ended the tag is 7, and the object waits
// for the seventh to end; with no render under way sweep drops it at once.
void Engine::retire(std::shared_ptr<void> garbage)
{
    if (!garbage) return;
    retired.push_back({rendersBegun.load(std::memory_order_seq_cst), std::move(garbage)});
    sweep();
}

void Engine::sweep()
{
    const uint64_t ended = rendersEnded.load(std::memory_order_seq_cst);
    std::erase_if(retired, [&](const Retired& r) { return ended >= r.tag; });
}

void Engine::startFeeder()
{
    {
        std::lock_guard lock(feederLock);
        feederStop = false;
    }
    feeder = std::thread([this] {
        std::unique_lock lock(feederLock);
        while (!feederStop) {
            lock.unlock();
            serviceStreams();
            lock.lock();
            // Waits at most 5 ms between passes. The condition is checked before waiting, so a
            // stop set during the pass is not missed.
            feederWake.wait_for(lock, std::chrono::milliseconds(5), [this] { return feederStop; });
        }
    });
}

void Engine::stopFeeder()
{
    {
        std::lock_guard lock(feederLock);
        feederStop = true;
    }
    feederWake.notify_all();
    // Waits for a pass under way. A thread object left joinable could not be assigned by the next
    // start without ending the program.
    if (feeder.joinable()) feeder.join();
}

} // namespace audio
