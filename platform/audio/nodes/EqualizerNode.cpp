#include "audio/nodes/EqualizerNode.h"
#include "audio/WideLoops.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

constexpr int kSlice = 256; // frames filtered through all stages at a time

} // namespace

std::shared_ptr<EqualizerNode> EqualizerNode::make(std::vector<std::shared_ptr<EqBandNode>> bands)
{
    std::shared_ptr<EqualizerNode> e(new EqualizerNode());
    std::erase(bands, nullptr);
    if (bands.size() > kMaxBands) bands.resize(kMaxBands);
    e->bandList = std::move(bands);
    return e;
}

void EqualizerNode::prepare(const AudioFormat&)
{
    for (Stage& s : stages)
        s = Stage{};
}

int EqualizerNode::update()
{
    const double fs = format().sampleRate;
    int count = 0;
    for (size_t k = 0; k < bandList.size(); ++k) {
        const EqBandNode& band = *bandList[k];
        Stage& s = stages[k];
        const float f = band.frequency(), w = band.bandwidth(), g = band.gain();
        if (f != s.f || w != s.w || g != s.g) {
            s.f = f;
            s.w = w;
            s.g = g;
            s.design = EqBandNode::design(f, w, g, fs);
            const EqBandNode::Design& d = s.design;
            s.b0 = D2{d.b0, d.b0};
            s.c1 = D2{d.c1, d.c1};
            s.c2 = D2{d.c2, d.c2};
            s.a1 = D2{d.a1, d.a1};
            s.a2 = D2{d.a2, d.a2};
        }
        if (s.design.flat) {
            // A band switched back on starts clean.
            std::fill(std::begin(s.z1), std::end(s.z1), D2{});
            std::fill(std::begin(s.z2), std::end(s.z2), D2{});
        } else {
            active[count++] = &s;
        }
    }
    return count;
}

bool EqualizerNode::passesThrough()
{
    return update() == 0;
}

void EqualizerNode::process(const RenderContext&, int64_t, AudioBuffer& io)
{
    filter(io, io);
}

void EqualizerNode::processInto(const RenderContext&, int64_t, const AudioBuffer& in,
                                AudioBuffer& out)
{
    out.setFrames(in.frames());
    filter(in, out);
}

namespace {

using D2 = double __attribute__((vector_size(16)));

// Keeps denormals out of a state once the signal has died away.
inline void flushTiny(D2& z)
{
    for (int c = 0; c < 2; ++c)
        if (std::abs(z[c]) < 1e-30) z[c] = 0;
}

// One stage, one frame, as the cascade steps it.
template <class Stage> [[gnu::always_inline]] inline D2 step(const Stage& s, D2& z1, D2& z2, D2 v)
{
    const D2 y = s.b0 * v + z1;
    const D2 n1 = (s.c1 * v + z2) - s.a1 * z1;
    z2 = s.c2 * v - s.a2 * z1;
    z1 = n1;
    return y;
}

// Up to four stages frame by frame over `x`, their states in registers: the stages' recursions
// overlap, each waiting only on its own last frame and on the stage before it.
template <int N, class Stage>
[[gnu::always_inline]] inline void cascade(Stage* const* st, int pair, D2* x, int n)
{
    D2 z1[N], z2[N];
    for (int k = 0; k < N; ++k) {
        z1[k] = st[k]->z1[pair];
        z2[k] = st[k]->z2[pair];
    }
    for (int i = 0; i < n; ++i) {
        D2 v = x[i];
        for (int k = 0; k < N; ++k)
            v = step(*st[k], z1[k], z2[k], v);
        x[i] = v;
    }
    for (int k = 0; k < N; ++k) {
        flushTiny(z1[k]);
        flushTiny(z2[k]);
        st[k]->z1[pair] = z1[k];
        st[k]->z2[pair] = z2[k];
    }
}

using D4 = double __attribute__((vector_size(32)));

// Always inlined, so no call passes a wide vector where the processor has no wide unit: the
// warning that such a call would change the ABI does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
[[gnu::always_inline]] inline D4 join(D2 lo, D2 hi)
{
    return D4{lo[0], lo[1], hi[0], hi[1]};
}
[[gnu::always_inline]] inline D2 low(D4 v)
{
    return D2{v[0], v[1]};
}
[[gnu::always_inline]] inline D2 high(D4 v)
{
    return D2{v[2], v[3]};
}

// 2P stages over `x` (at least 2P frames) two to a vector, with the same arithmetic as the
// cascade: the second stage of a vector runs a frame behind the first and each vector a frame
// behind the one before, so that every input is ready. The frames before and after that
// diagonal go stage by stage.
template <int P, class Stage>
[[gnu::always_inline]] inline void skewed(Stage* const* st, int pair, D2* x, int n)
{
    constexpr int B = 2 * P;
    D2 z1[B], z2[B];
    for (int m = 0; m < B; ++m) {
        z1[m] = st[m]->z1[pair];
        z2[m] = st[m]->z2[pair];
    }
    // Stage m's first B - 1 - m frames, each stage fed by the one before.
    D2 head[B][B];
    for (int m = 0; m + 1 < B; ++m)
        for (int f = 0; f + 1 + m < B; ++f)
            head[m][f] = step(*st[m], z1[m], z2[m], m == 0 ? x[f] : head[m - 1][f]);

    D4 Z1[P], Z2[P], Y[P], b0[P], c1[P], c2[P], a1[P], a2[P];
    for (int j = 0; j < P; ++j) {
        const Stage& s0 = *st[2 * j];
        const Stage& s1 = *st[2 * j + 1];
        Z1[j] = join(z1[2 * j], z1[2 * j + 1]);
        Z2[j] = join(z2[2 * j], z2[2 * j + 1]);
        Y[j] =
            join(head[2 * j][B - 2 - 2 * j], 2 * j + 2 < B ? head[2 * j + 1][B - 3 - 2 * j] : D2{});
        b0[j] = join(s0.b0, s1.b0);
        c1[j] = join(s0.c1, s1.c1);
        c2[j] = join(s0.c2, s1.c2);
        a1[j] = join(s0.a1, s1.a1);
        a2[j] = join(s0.a2, s1.a2);
    }
    // Step i: stage m works on frame i - m; the last stage's output is frame i - (B - 1).
    for (int i = B - 1; i < n; ++i) {
        D4 in[P];
        in[0] = join(x[i], low(Y[0]));
        for (int j = 1; j < P; ++j)
            in[j] = __builtin_shufflevector(Y[j - 1], Y[j], 2, 3, 4, 5);
        for (int j = 0; j < P; ++j) {
            const D4 v = in[j];
            Y[j] = b0[j] * v + Z1[j];
            const D4 n1 = (c1[j] * v + Z2[j]) - a1[j] * Z1[j];
            Z2[j] = c2[j] * v - a2[j] * Z1[j];
            Z1[j] = n1;
        }
        x[i - (B - 1)] = high(Y[P - 1]);
    }
    D2 last[B]; // each stage's output for the last frame it reached
    for (int j = 0; j < P; ++j) {
        z1[2 * j] = low(Z1[j]);
        z1[2 * j + 1] = high(Z1[j]);
        z2[2 * j] = low(Z2[j]);
        z2[2 * j + 1] = high(Z2[j]);
        last[2 * j] = low(Y[j]);
        last[2 * j + 1] = high(Y[j]);
    }
    // Stage m's last m frames, each stage fed by the one before.
    D2 tail[B], fed[B];
    for (int m = 1; m < B; ++m) {
        fed[0] = last[m - 1];
        for (int q = 1; q < m; ++q)
            fed[q] = tail[q - 1];
        for (int q = 0; q < m; ++q)
            tail[q] = step(*st[m], z1[m], z2[m], fed[q]);
    }
    for (int q = 0; q + 1 < B; ++q)
        x[n - (B - 1) + q] = tail[q];
    for (int m = 0; m < B; ++m) {
        flushTiny(z1[m]);
        flushTiny(z2[m]);
        st[m]->z1[pair] = z1[m];
        st[m]->z2[pair] = z2[m];
    }
}

} // namespace

AUDIO_WIDE_LOOP void EqualizerNode::filter(const AudioBuffer& in, AudioBuffer& io)
{
    const int count = update();
    if (count == 0) {
        if (&in != &io) io.copyFrom(in);
        return;
    }
    const int frames = io.frames();
    alignas(16) D2 x[kSlice];
    for (int c = 0; c < io.channels(); c += 2) {
        const int pair = c / 2;
        const bool both = c + 1 < io.channels();
        const float* l = in.channel(c);
        const float* r = both ? in.channel(c + 1) : nullptr;
        float* ol = io.channel(c);
        float* orr = both ? io.channel(c + 1) : nullptr;
        for (int from = 0; from < frames; from += kSlice) {
            const int n = std::min(kSlice, frames - from);
            for (int i = 0; i < n; ++i)
                x[i] = D2{l[from + i], r ? r[from + i] : 0.0f};
            // Eight stages at a time two to a vector where the slice is long enough, else
            // four frame by frame; both give the same samples.
            int k = 0;
            for (; n >= 8 && count - k >= 8; k += 8)
                skewed<4>(active + k, pair, x, n);
            for (; n >= 4 && count - k >= 4; k += 4)
                skewed<2>(active + k, pair, x, n);
            for (; k < count; k += 4) {
                switch (std::min(4, count - k)) {
                case 1:
                    cascade<1>(active + k, pair, x, n);
                    break;
                case 2:
                    cascade<2>(active + k, pair, x, n);
                    break;
                case 3:
                    cascade<3>(active + k, pair, x, n);
                    break;
                default:
                    cascade<4>(active + k, pair, x, n);
                    break;
                }
            }
            for (int i = 0; i < n; ++i)
                ol[from + i] = static_cast<float>(x[i][0]);
            if (orr)
                for (int i = 0; i < n; ++i)
                    orr[from + i] = static_cast<float>(x[i][1]);
        }
    }
}

} // namespace audio
