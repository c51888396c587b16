#include "audio/nodes/ReverbNode.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

// Delay lengths at 44.1 kHz; the right side is spread by 23 frames.
constexpr int kCombTuning[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kAllPassTuning[4] = {556, 441, 341, 225};
constexpr int kSpread = 23;
constexpr float kMaxScale = 1.6f;
constexpr double kMaxPreDelay = 0.1;
constexpr int kChunk = 256;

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

// Values too small to matter become zero, so that a dying tail never turns denormal.
inline V4 flushTiny(V4 v)
{
    const V4 a = v < 0 ? -v : v;
    return a < 1e-20f ? V4{} : v;
}

void resize(std::vector<float>& buf, int frames)
{
    buf.assign(static_cast<size_t>(frames) + 1, 0.0f);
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
    const float mix = mixParam.load(std::memory_order_relaxed) / 100.0f;
    const int preset = presetParam.load(std::memory_order_relaxed);
    if (mix == 0.0f) {
        wasSilent = true; // fully dry: the input passes untouched
        return;
    }
    if (preset != current || wasSilent) {
        current = preset;
        configure(preset);
        wasSilent = false;
    }
    const int chans = std::min(io.channels(), format().channels);
    const float wet1 = wetGain * (width / 2.0f + 0.5f);
    const float wet2 = wetGain * ((1.0f - width) / 2.0f);
    const float dry = 1.0f - mix;
    const float damp1 = damp, damp2 = 1.0f - damp;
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
    float input[kChunk];
    float outs[2][kChunk];
    for (int from = 0; from < io.frames(); from += shortest) {
        const int n = std::min(shortest, io.frames() - from);
        // Pre-delay on the summed input (it may be a single frame long: frame by frame).
        float* pd = preDelay.data();
        for (int i = 0; i < n; ++i) {
            const float inL = left[from + i];
            const float inR = right ? right[from + i] : inL;
            int rp = preDelayPos - preDelayLen;
            if (rp < 0) rp += preDelaySize;
            input[i] = pd[rp];
            pd[preDelayPos] = (inL + inR) * 0.015f;
            if (++preDelayPos == preDelaySize) preDelayPos = 0;
        }
        for (int s = 0; s < 2; ++s) {
            float* acc = outs[s];
            std::fill(acc, acc + n, 0.0f);
            // The eight combs side by side, four to a vector, so that their recursions overlap
            // and share the arithmetic.
            static_assert(kCombs == 8);
            Line* combs = sides[s].combs;
            V4 lo = {combs[0].store, combs[1].store, combs[2].store, combs[3].store};
            V4 hi = {combs[4].store, combs[5].store, combs[6].store, combs[7].store};
            for (int done = 0; done < n;) {
                int run = n - done;
                float* b[kCombs];
                for (int k = 0; k < kCombs; ++k) {
                    run = std::min(run, combs[k].size - combs[k].pos);
                    b[k] = combs[k].buf.data() + combs[k].pos;
                }
                for (int i = 0; i < run; ++i) {
                    const V4 yLo = {b[0][i], b[1][i], b[2][i], b[3][i]};
                    const V4 yHi = {b[4][i], b[5][i], b[6][i], b[7][i]};
                    lo = yLo * damp2 + lo * damp1;
                    hi = yHi * damp2 + hi * damp1;
                    const float in = input[done + i];
                    const V4 vLo = flushTiny(in + lo * feedback);
                    const V4 vHi = flushTiny(in + hi * feedback);
                    for (int k = 0; k < 4; ++k) {
                        b[k][i] = vLo[k];
                        b[k + 4][i] = vHi[k];
                    }
                    const V4 y = yLo + yHi;
                    acc[done + i] += (y[0] + y[1]) + (y[2] + y[3]);
                }
                done += run;
                for (int k = 0; k < kCombs; ++k) {
                    combs[k].pos += run;
                    if (combs[k].pos >= combs[k].size) combs[k].pos = 0;
                }
            }
            for (int k = 0; k < 4; ++k) {
                combs[k].store = lo[k];
                combs[k + 4].store = hi[k];
            }
            for (Line& a : sides[s].allPasses) {
                for (int done = 0; done < n;) {
                    const int run = std::min(n - done, a.size - a.pos);
                    float* buf = a.buf.data() + a.pos;
                    float* x = acc + done;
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
        for (int i = 0; i < n; ++i) {
            const float wl = outs[0][i] * wet1 + outs[1][i] * wet2;
            const float wr = outs[1][i] * wet1 + outs[0][i] * wet2;
            if (right) {
                left[from + i] = left[from + i] * dry + wl * mix;
                right[from + i] = right[from + i] * dry + wr * mix;
            } else {
                left[from + i] = left[from + i] * dry + (wl + wr) * 0.5f * mix;
            }
        }
    }
}

} // namespace audio
