#include "audio/nodes/ReverbNode.h"
#include "audio/WideLoops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace audio {

namespace {

// Delay lengths at 44.1 kHz; the right side is spread by 23 frames.
constexpr int kCombTuning[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kAllPassTuning[4] = {556, 441, 341, 225};
constexpr int kSpread = 23;
constexpr float kMaxScale = 1.6f;
constexpr double kMaxPreDelay = 0.1;

struct RoomDesign
{
    float room;       // 0 ... 1: how long the tail rings
    float damping;    // 0 ... 1: how fast highs die away
    float size;       // delay-line scale: larger spaces have sparser echoes
    float preDelayMs; // gap before the first reflections
    float width;      // stereo spread, 0 ... 1
    float gain;       // wet level against the dry signal
};

// Our own designs, one per preset name.
constexpr RoomDesign kRooms[ReverbNode::PresetCount] = {
    /* SmallRoom */ {0.30f, 0.55f, 0.55f, 2, 0.6f, 1.0f},
    /* MediumRoom */ {0.50f, 0.50f, 0.75f, 5, 0.8f, 0.95f},
    /* LargeRoom */ {0.68f, 0.45f, 0.95f, 10, 0.9f, 0.9f},
    /* MediumHall */ {0.78f, 0.40f, 1.10f, 18, 1.0f, 0.85f},
    /* LargeHall */ {0.86f, 0.35f, 1.30f, 25, 1.0f, 0.8f},
    /* Plate */ {0.74f, 0.12f, 0.80f, 0, 1.0f, 0.85f},
    /* MediumChamber */ {0.62f, 0.35f, 0.85f, 8, 0.85f, 0.9f},
    /* LargeChamber */ {0.74f, 0.30f, 1.05f, 12, 0.9f, 0.85f},
    /* Cathedral */ {0.95f, 0.30f, 1.60f, 45, 1.0f, 0.75f},
    /* LargeRoom2 */ {0.70f, 0.65f, 1.00f, 8, 0.8f, 0.9f},
    /* MediumHall2 */ {0.80f, 0.50f, 1.15f, 20, 1.0f, 0.85f},
    /* MediumHall3 */ {0.82f, 0.25f, 1.20f, 22, 1.0f, 0.85f},
    /* LargeHall2 */ {0.90f, 0.45f, 1.40f, 30, 1.0f, 0.8f},
};

using V4 = float __attribute__((vector_size(16)));

// Frames i ... i + 3 of four rows become lane `g` of four frames' vectors, and back.
inline void transpose(const float* const* rows, int i, V4 (*cols)[4], int g)
{
    V4 r[4];
    for (int k = 0; k < 4; ++k)
        std::memcpy(r + k, rows[k] + i, 16);
    const V4 t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
    const V4 t1 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
    const V4 t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
    const V4 t3 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
    cols[0][g] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    cols[1][g] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    cols[2][g] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    cols[3][g] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// Writes the first `count` (at most 4) of the frames back.
inline void untranspose(const V4 (*cols)[4], int g, float* const* rows, int i, int count)
{
    const V4 t0 = __builtin_shufflevector(cols[0][g], cols[1][g], 0, 4, 1, 5);
    const V4 t1 = __builtin_shufflevector(cols[0][g], cols[1][g], 2, 6, 3, 7);
    const V4 t2 = __builtin_shufflevector(cols[2][g], cols[3][g], 0, 4, 1, 5);
    const V4 t3 = __builtin_shufflevector(cols[2][g], cols[3][g], 2, 6, 3, 7);
    const V4 r[4] = {
        __builtin_shufflevector(t0, t2, 0, 1, 4, 5), __builtin_shufflevector(t0, t2, 2, 3, 6, 7),
        __builtin_shufflevector(t1, t3, 0, 1, 4, 5), __builtin_shufflevector(t1, t3, 2, 3, 6, 7)};
    if (count == 4)
        for (int k = 0; k < 4; ++k)
            std::memcpy(rows[k] + i, r + k, 16);
    else
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < count; ++j)
                rows[k][i + j] = r[k][j];
}

// Lines have room for three frames past their end, read (never used) where a chunk's last
// four frames are turned.
void resize(std::vector<float>& buf, int frames)
{
    buf.assign(static_cast<size_t>(frames) + 4, 0.0f);
}

} // namespace

std::shared_ptr<ReverbNode> ReverbNode::make(float wetDryMix)
{
    std::shared_ptr<ReverbNode> r(new ReverbNode());
    r->setWetDryMix(wetDryMix);
    return r;
}

void ReverbNode::prepare(const AudioFormat& f)
{
    const double scale = f.sampleRate / 44100.0 * kMaxScale;
    for (int s = 0; s < 2; ++s) {
        for (int i = 0; i < kCombs; ++i)
            resize(sides[s].combs[i].buf, static_cast<int>((kCombTuning[i] + kSpread) * scale) + 1);
        for (int i = 0; i < kAllPasses; ++i)
            resize(sides[s].allPasses[i].buf,
                   static_cast<int>((kAllPassTuning[i] + kSpread) * scale) + 1);
    }
    preDelaySize = static_cast<int>(kMaxPreDelay * f.sampleRate) + 2;
    resize(preDelay, preDelaySize);
    current = -1;
}

int64_t ReverbNode::tailFrames() const
{
    if (effectiveWetDryMix() == 0.0f) return 0;
    const RoomDesign& r = kRooms[presetParam.load()];
    return static_cast<int64_t>((1.0 + 10.0 * r.room * r.room) * format().sampleRate);
}

void ReverbNode::configure(int preset)
{
    const RoomDesign& r = kRooms[preset];
    const double scale = format().sampleRate / 44100.0 * r.size;
    for (int s = 0; s < 2; ++s) {
        for (int i = 0; i < kCombs; ++i) {
            Line& l = sides[s].combs[i];
            l.size = std::max(1, static_cast<int>((kCombTuning[i] + s * kSpread) * scale));
            l.pos = 0;
            l.store = 0;
            std::fill(l.buf.begin(), l.buf.end(), 0.0f);
        }
        for (int i = 0; i < kAllPasses; ++i) {
            Line& l = sides[s].allPasses[i];
            l.size = std::max(1, static_cast<int>((kAllPassTuning[i] + s * kSpread) * scale));
            l.pos = 0;
            std::fill(l.buf.begin(), l.buf.end(), 0.0f);
        }
    }
    preDelayLen = std::clamp(static_cast<int>(r.preDelayMs / 1000.0 * format().sampleRate), 1,
                             preDelaySize - 1);
    preDelayPos = 0;
    std::fill(preDelay.begin(), preDelay.end(), 0.0f);
    feedback = r.room * 0.28f + 0.7f;
    damp = r.damping * 0.4f;
    width = r.width;
    wetGain = r.gain * 3.0f;
}

void ReverbNode::process(const RenderContext&, int64_t, AudioBuffer& io)
{
    run(io, io);
}

void ReverbNode::processInto(const RenderContext&, int64_t, const AudioBuffer& in, AudioBuffer& out)
{
    out.setFrames(in.frames());
    run(in, out);
}

AUDIO_WIDE_LOOP void ReverbNode::run(const AudioBuffer& in, AudioBuffer& io)
{
    const float mix = mixParam.load(std::memory_order_relaxed) / 100.0f;
    const int preset = presetParam.load(std::memory_order_relaxed);
    if (mix == 0.0f) {
        wasSilent = true; // fully dry: the input passes untouched
        if (&in != &io) io.copyFrom(in);
        return;
    }
    if (preset != current || wasSilent) {
        current = preset;
        configure(preset);
        wasSilent = false;
    }
    const int chans = std::min(io.channels(), format().channels);
    for (int c = std::min(chans, 2); c < io.channels() && &in != &io; ++c)
        std::memcpy(io.channel(c), in.channel(c), sizeof(float) * io.frames());
    const float wet1 = wetGain * (width / 2.0f + 0.5f);
    const float wet2 = wetGain * ((1.0f - width) / 2.0f);
    const float dry = 1.0f - mix;
    const float* inLeft = in.channel(0);
    const float* inRight = chans > 1 ? in.channel(1) : inLeft;
    float* left = io.channel(0);
    float* right = chans > 1 ? io.channel(1) : nullptr;
    // A chunk is never longer than the shortest line: each line reads, within a chunk, only
    // what it wrote before it, so every line runs over the whole chunk in one tight loop.
    int shortest = kChunk;
    for (const Side& side : sides) {
        for (const Line& c : side.combs)
            shortest = std::min(shortest, c.size);
        for (const Line& a : side.allPasses)
            shortest = std::min(shortest, a.size);
    }
    alignas(16) float input[kChunk];
    alignas(16) float outs[2][kChunk];
    for (int from = 0; from < io.frames(); from += shortest) {
        const int n = std::min(shortest, io.frames() - from);
        preDelayInto(inLeft + from, inRight + from, input, n);
        combsInto(input, outs, n);
        for (int s = 0; s < 2; ++s) {
            for (Line& a : sides[s].allPasses) {
                for (int done = 0; done < n;) {
                    const int run = std::min(n - done, a.size - a.pos);
                    float* buf = a.buf.data() + a.pos;
                    float* x = outs[s] + done;
                    for (int i = 0; i < run; ++i) {
                        const float b = buf[i];
                        buf[i] = x[i] + b * 0.5f;
                        x[i] = b - x[i];
                    }
                    done += run;
                    a.pos += run;
                    if (a.pos >= a.size) a.pos = 0;
                }
            }
        }
        const float* l = inLeft + from;
        const float* r = inRight + from;
        float* ol = left + from;
        if (right) {
            float* orr = right + from;
            for (int i = 0; i < n; ++i) {
                const float wl = outs[0][i] * wet1 + outs[1][i] * wet2;
                const float wr = outs[1][i] * wet1 + outs[0][i] * wet2;
                ol[i] = l[i] * dry + wl * mix;
                orr[i] = r[i] * dry + wr * mix;
            }
        } else {
            for (int i = 0; i < n; ++i) {
                const float wl = outs[0][i] * wet1 + outs[1][i] * wet2;
                const float wr = outs[1][i] * wet1 + outs[0][i] * wet2;
                ol[i] = l[i] * dry + (wl + wr) * 0.5f * mix;
            }
        }
    }
}

void ReverbNode::preDelayInto(const float* left, const float* right, float* input, int n)
{
    // In runs no longer than the delay, where neither end wraps: a run reads only what was
    // written before it.
    float* pd = preDelay.data();
    for (int done = 0; done < n;) {
        int rp = preDelayPos - preDelayLen;
        if (rp < 0) rp += preDelaySize;
        const int run =
            std::min({n - done, preDelayLen, preDelaySize - preDelayPos, preDelaySize - rp});
        std::memcpy(input + done, pd + rp, sizeof(float) * run);
        float* w = pd + preDelayPos;
        for (int i = 0; i < run; ++i)
            w[i] = (left[done + i] + right[done + i]) * 0.015f;
        done += run;
        preDelayPos += run;
        if (preDelayPos == preDelaySize) preDelayPos = 0;
    }
}

AUDIO_WIDE_LOOP void ReverbNode::combsInto(const float* input, float (*outs)[kChunk], int n)
{
    // The sixteen combs of both sides side by side, four to a vector: each comb's stretch of
    // its line is turned so that one frame's combs lie together, run through the recursions,
    // and turned back. A stretch that wraps round its line's end is copied out and back.
    constexpr int kAll = 2 * kCombs;
    alignas(16) float rows[kAll][kChunk];
    alignas(16) V4 cols[kChunk][kAll / 4];
    Line* lines[kAll];
    float* at[kAll];
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < kCombs; ++k)
            lines[s * kCombs + k] = &sides[s].combs[k];
    for (int k = 0; k < kAll; ++k) {
        Line& l = *lines[k];
        const int first = l.size - l.pos;
        if (first >= n) {
            at[k] = l.buf.data() + l.pos;
            continue;
        }
        std::memcpy(rows[k], l.buf.data() + l.pos, sizeof(float) * first);
        std::memcpy(rows[k] + first, l.buf.data(), sizeof(float) * (n - first));
        at[k] = rows[k];
    }
    const int padded = (n + 3) & ~3;
    for (int g = 0; g < kAll / 4; ++g)
        for (int i = 0; i < padded; i += 4)
            transpose(at + 4 * g, i, cols + i, g);
    // Each side hears what its combs read, in the order the sums always took.
    for (int s = 0; s < 2; ++s) {
        const float* const* y = at + s * kCombs;
        for (int i = 0; i < n; ++i)
            outs[s][i] = ((y[0][i] + y[4][i]) + (y[1][i] + y[5][i])) +
                         ((y[2][i] + y[6][i]) + (y[3][i] + y[7][i]));
    }

    // A side's eight combs to a vector here (two halves where the processor has no wider unit).
    using V8 = float __attribute__((vector_size(32)));
    using I8 = int __attribute__((vector_size(32)));
    V8 store[2];
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < kCombs; ++k)
            store[s][k] = lines[s * kCombs + k]->store;
    const float damp1 = damp, damp2 = 1.0f - damp, fb = feedback;
    for (int i = 0; i < n; ++i) {
        const float in = input[i];
        for (int s = 0; s < 2; ++s) {
            V8 y;
            std::memcpy(&y, &cols[i][2 * s], sizeof y);
            store[s] = y * damp2 + store[s] * damp1;
            const V8 v = in + store[s] * fb;
            // Values too small to matter become zero: a dying tail never turns denormal.
            const V8 a = reinterpret_cast<V8>(reinterpret_cast<I8>(v) & 0x7fffffff);
            const V8 kept = a < 1e-20f ? V8{} : v;
            std::memcpy(&cols[i][2 * s], &kept, sizeof kept);
        }
    }
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < kCombs; ++k)
            lines[s * kCombs + k]->store = store[s][k];

    for (int g = 0; g < kAll / 4; ++g)
        for (int i = 0; i < n; i += 4)
            untranspose(cols + i, g, at + 4 * g, i, std::min(4, n - i));
    for (int k = 0; k < kAll; ++k) {
        Line& l = *lines[k];
        const int first = l.size - l.pos;
        if (first < n) {
            std::memcpy(l.buf.data() + l.pos, rows[k], sizeof(float) * first);
            std::memcpy(l.buf.data(), rows[k] + first, sizeof(float) * (n - first));
        }
        l.pos += n;
        if (l.pos >= l.size) l.pos -= l.size;
    }
}

} // namespace audio
