#include "audio/nodes/EqualizerNode.h"
#include "audio/nodes/VectorClones.h"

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

// Up to four stages frame by frame over `x`, their states in registers: the stages' recursions
// overlap, each waiting only on its own last frame and on the stage before it.
template <int N, class Stage> void cascade(Stage* const* st, int pair, D2* x, int n)
{
    D2 z1[N], z2[N];
    for (int k = 0; k < N; ++k) {
        z1[k] = st[k]->z1[pair];
        z2[k] = st[k]->z2[pair];
    }
    for (int i = 0; i < n; ++i) {
        D2 v = x[i];
        for (int k = 0; k < N; ++k) {
            const Stage& s = *st[k];
            const D2 y = s.b0 * v + z1[k];
            const D2 n1 = (s.c1 * v + z2[k]) - s.a1 * z1[k];
            z2[k] = s.c2 * v - s.a2 * z1[k];
            z1[k] = n1;
            v = y;
        }
        x[i] = v;
    }
    for (int k = 0; k < N; ++k) {
        // Keep denormals out of the state once the signal has died away.
        for (D2* z : {&z1[k], &z2[k]})
            for (int c = 0; c < 2; ++c)
                if (std::abs((*z)[c]) < 1e-30) (*z)[c] = 0;
        st[k]->z1[pair] = z1[k];
        st[k]->z2[pair] = z2[k];
    }
}

} // namespace

AUDIO_VECTOR_CLONES void EqualizerNode::filter(const AudioBuffer& in, AudioBuffer& io)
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
            for (int k = 0; k < count; k += 4) {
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
