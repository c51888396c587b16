#include "audio/nodes/MixerNode.h"

#include "audio/RenderPool.h"
#include "audio/WideLoops.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>

namespace audio {

InputConverter::InputConverter(const AudioFormat& in, double outRateHz)
    : inRate(in.sampleRate), outRate(outRateHz)
{
    AVChannelLayout layout;
    av_channel_layout_default(&layout, in.channels);
    if (swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_FLTP, static_cast<int>(outRate), &layout,
                            AV_SAMPLE_FMT_FLTP, static_cast<int>(inRate), 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
        swr_free(&swr);
    }
    av_channel_layout_uninit(&layout);
    fifo.allocate(in.channels, 3 * kMaxFrames + 256);
    result.allocate(in.channels, kMaxFrames);
}

InputConverter::~InputConverter()
{
    swr_free(&swr);
}

int64_t InputConverter::inputTime(int64_t outTime) const
{
    return anchored ? inTime : static_cast<int64_t>(std::llround(outTime * inRate / outRate));
}

bool InputConverter::idle(Node& src, int64_t outTime, int frames)
{
    int inFrames = static_cast<int>(std::ceil(frames * inRate / outRate)) + 1;
    int64_t t = inputTime(outTime);
    if (src.firstActiveFrame(t, inFrames) < t + inFrames) return false;
    if (anchored && fifoFrames == 0) anchored = false; // silent: re-anchor when it sounds again
    return fifoFrames == 0;
}

const AudioBuffer& InputConverter::pull(const RenderContext& ctx, Node& src, int64_t outTime,
                                        int frames)
{
    if (!anchored) {
        inTime = inputTime(outTime);
        anchored = true;
        swr_init(swr); // drop what an earlier run left behind
    }
    const int chans = fifo.channels();
    for (int guard = 0; fifoFrames < frames && guard < 16; ++guard) {
        int need = frames - fifoFrames;
        int inFrames =
            std::min(kMaxFrames, static_cast<int>(std::ceil(need * inRate / outRate)) + 8);
        const AudioBuffer& in = src.pull(ctx, inTime, inFrames);
        inTime += inFrames;
        const uint8_t* inPtrs[kMaxChannels];
        uint8_t* outPtrs[kMaxChannels];
        for (int c = 0; c < chans; ++c) {
            inPtrs[c] = reinterpret_cast<const uint8_t*>(in.channel(c % in.channels()));
            outPtrs[c] = reinterpret_cast<uint8_t*>(fifo.channel(c) + fifoFrames);
        }
        int got = swr_convert(swr, outPtrs, fifo.capacity() - fifoFrames, inPtrs, inFrames);
        if (got < 0) break;
        fifoFrames += got;
    }
    result.setFrames(frames);
    int take = std::min(frames, fifoFrames);
    for (int c = 0; c < chans; ++c) {
        float* f = fifo.channel(c);
        std::copy(f, f + take, result.channel(c));
        std::fill(result.channel(c) + take, result.channel(c) + frames, 0.0f);
        std::copy(f + take, f + fifoFrames, f);
    }
    fifoFrames -= take;
    return result;
}

std::shared_ptr<MixerNode> MixerNode::make(float volume)
{
    std::shared_ptr<MixerNode> m(new MixerNode());
    m->setVolume(volume);
    return m;
}

int64_t MixerNode::firstActiveFrame(int64_t time, int frames)
{
    const Inputs* in = inputs();
    if (!in) return kNever;
    int64_t first = kNever;
    for (size_t i = 0; i < in->nodes.size(); ++i) {
        if (in->converters[i]) {
            if (!in->converters[i]->idle(*in->nodes[i], time, frames)) return time;
            continue;
        }
        first = std::min(first, in->nodes[i]->firstActiveFrame(time, frames));
    }
    return first;
}

namespace {

// Adds `src` into `dst`, mapping channels: equal counts add, mono spreads, to mono averages.
void addMapped(AudioBuffer& dst, const AudioBuffer& src, int frames)
{
    const int dc = dst.channels();
    const int sc = src.channels();
    if (sc == dc || sc == 1) {
        for (int c = 0; c < dc; ++c) {
            const float* s = src.channel(sc == 1 ? 0 : c);
            float* d = dst.channel(c);
            for (int i = 0; i < frames; ++i)
                d[i] += s[i];
        }
    } else if (dc == 1) {
        const float k = 1.0f / static_cast<float>(sc);
        float* d = dst.channel(0);
        for (int c = 0; c < sc; ++c) {
            const float* s = src.channel(c);
            for (int i = 0; i < frames; ++i)
                d[i] += s[i] * k;
        }
    } else {
        for (int c = 0; c < std::min(sc, dc); ++c) {
            const float* s = src.channel(c);
            float* d = dst.channel(c);
            for (int i = 0; i < frames; ++i)
                d[i] += s[i];
        }
    }
}

template <int N> inline void addGroup(float* __restrict d, const float* const* s, int frames)
{
    for (int i = 0; i < frames; ++i) {
        float v = d[i];
        for (int k = 0; k < N; ++k)
            v += s[k][i];
        d[i] = v;
    }
}

// Adds `n` (1 to 4) blocks into `d`, frame by frame in their order.
AUDIO_WIDE_LOOP void addGroupOf(int n, float* __restrict d, const float* const* s, int frames)
{
    switch (n) {
    case 4:
        return addGroup<4>(d, s, frames);
    case 3:
        return addGroup<3>(d, s, frames);
    case 2:
        return addGroup<2>(d, s, frames);
    case 1:
        return addGroup<1>(d, s, frames);
    }
}

// Adds the blocks into `dst` in order, with the same sums to the bit as addMapped one block
// after another, but up to four blocks in one pass over `dst`.
void addAll(AudioBuffer& dst, const std::vector<const AudioBuffer*>& blocks, int frames)
{
    const int dc = dst.channels();
    for (const AudioBuffer* b : blocks)
        if (b && dc == 1 && b->channels() > 1) { // averaged down: one at a time
            for (const AudioBuffer* each : blocks)
                if (each) addMapped(dst, *each, frames);
            return;
        }
    for (int c = 0; c < dc; ++c) {
        float* d = dst.channel(c);
        const float* group[4];
        int n = 0;
        const auto flush = [&] {
            addGroupOf(n, d, group, frames);
            n = 0;
        };
        for (const AudioBuffer* b : blocks) {
            if (!b) continue;
            const int sc = b->channels();
            // Equal counts add, mono spreads, otherwise the channels both have.
            if (sc != dc && sc != 1 && c >= sc) continue;
            group[n++] = b->channel(sc == 1 ? 0 : c);
            if (n == 4) flush();
        }
        flush();
    }
}

} // namespace

const AudioBuffer* MixerNode::pullInput(const RenderContext& ctx, const Inputs& in, size_t i,
                                        int64_t time, int frames)
{
    Node& src = *in.nodes[i];
    if (InputConverter* conv = in.converters[i].get()) {
        if (conv->idle(src, time, frames)) return nullptr;
        return &conv->pull(ctx, src, time, frames);
    }
    if (src.firstActiveFrame(time, frames) >= time + frames) return nullptr;
    return &src.pull(ctx, time, frames);
}

namespace {

// Below this much work per block, waking the workers costs more than sharing the inputs saves.
constexpr int64_t kShareNanoseconds = 150'000;
// Shared inputs take longer in sum than alone (cold caches, one memory bus), which can keep a
// cheap graph shared: below this sum, one block in kProbeBlocks renders alone to measure again.
constexpr int64_t kProbeBelowNanoseconds = 4 * kShareNanoseconds;
constexpr int kProbeBlocks = 64;

// The machine's clock, whichever clock the app follows: the work of a block takes real time.
int64_t nowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One block's inputs of the output mixer, pulled on the pool.
struct InputBatch
{
    MixerNode* mixer;
    const RenderContext* ctx;
    int64_t time;
    int frames;
    std::atomic<int64_t> work{0};
};

} // namespace

const AudioBuffer& MixerNode::render(const RenderContext& ctx, int64_t time, int frames,
                                     AudioBuffer& out)
{
    const Inputs* in = inputs();
    const float v = vol.load(std::memory_order_relaxed);
    if (in && in->nodes.size() == 1 && !in->converters[0] && v == 1.0f && volRamp.startsAt(v) &&
        in->nodes[0]->format().channels == out.channels()) {
        Node& src = *in->nodes[0];
        if (src.firstActiveFrame(time, frames) < time + frames) {
            volRamp.begin(v);
            return src.pull(ctx, time, frames);
        }
    }
    out.clear();
    if (!in) return out;
    const bool mayShare = ctx.pool && ctx.poolNode == this && in->nodes.size() > 1;
    bool share = false;
    if (mayShare) {
        const bool probe = inputWork < kProbeBelowNanoseconds && sharedBlocks >= kProbeBlocks;
        // Alone, two blocks in a row must ask for it: one block that lost its core to another
        // program measures long without being worth a wake-up.
        const int64_t work = sharedBlocks > 0 ? inputWork : std::min(inputWork, earlierWork);
        share = work >= kShareNanoseconds && !probe;
        if (!share) {
            // Inputs that start sounding cost what the last block cannot tell: shared to be safe.
            size_t active = 0;
            for (const auto& node : in->nodes)
                active += node->firstActiveFrame(time, frames) < time + frames;
            share = active > activeInputs;
        }
    }
    if (share) {
        ++sharedBlocks;
        // The inputs share no node, so each can render on its own thread; they are summed in
        // order afterwards, as below.
        RenderContext inner = ctx;
        inner.pool = nullptr;
        inner.poolNode = nullptr;
        InputBatch batch{this, &inner, time, frames};
        ctx.pool->run(
            [](void* arg, int i) {
                auto& b = *static_cast<InputBatch*>(arg);
                const int64_t t0 = nowNanoseconds();
                const Inputs& ins = *b.mixer->inputs();
                ins.pulled[i] = b.mixer->pullInput(*b.ctx, ins, i, b.time, b.frames);
                b.work.fetch_add(nowNanoseconds() - t0, std::memory_order_relaxed);
            },
            &batch, static_cast<int>(in->nodes.size()));
        earlierWork = inputWork;
        inputWork = batch.work.load(std::memory_order_relaxed);
    } else {
        const int64_t t0 = mayShare ? nowNanoseconds() : 0;
        if (ctx.poolNode == this) {
            // Apart, so every block stays as pulled until all are summed.
            for (size_t i = 0; i < in->nodes.size(); ++i)
                in->pulled[i] = pullInput(ctx, *in, i, time, frames);
        } else {
            for (size_t i = 0; i < in->nodes.size(); ++i)
                if (const AudioBuffer* b = pullInput(ctx, *in, i, time, frames))
                    addMapped(out, *b, frames);
        }
        if (mayShare) {
            earlierWork = inputWork;
            inputWork = nowNanoseconds() - t0;
            sharedBlocks = 0;
        }
    }
    if (ctx.poolNode == this) {
        addAll(out, in->pulled, frames);
        activeInputs = size_t(std::count_if(in->pulled.begin(), in->pulled.end(),
                                            [](auto* b) { return b != nullptr; }));
    }
    const float v0 = volRamp.begin(v);
    for (int c = 0; c < out.channels(); ++c)
        GainRamp::apply(out.channel(c), 0, frames, frames, v0, v);
    return out;
}

} // namespace audio
