#include "audio/nodes/EqBandNode.h"

#include <cmath>
#include <numbers>

namespace audio {

std::shared_ptr<EqBandNode> EqBandNode::make(float frequency, float bandwidth, float gain)
{
    std::shared_ptr<EqBandNode> e(new EqBandNode());
    e->setFrequency(frequency);
    e->setBandwidth(bandwidth);
    e->setGain(gain);
    return e;
}

void EqBandNode::prepare(const AudioFormat&)
{
    state = {};
    cf = cw = cg = -1;
}

bool EqBandNode::passesThrough()
{
    const float g = gainDb.load(std::memory_order_relaxed);
    if (g != 0.0f && freq.load(std::memory_order_relaxed) < 0.5 * format().sampleRate) return false;
    state = {}; // a band switched back on starts clean
    return true;
}

void EqBandNode::process(const RenderContext&, int64_t, AudioBuffer& io)
{
    filter(io, io);
}

void EqBandNode::processInto(const RenderContext&, int64_t, const AudioBuffer& in, AudioBuffer& out)
{
    out.setFrames(in.frames());
    filter(in, out);
}

void EqBandNode::filter(const AudioBuffer& in, AudioBuffer& io)
{
    const float f = freq.load(std::memory_order_relaxed);
    const float w = width.load(std::memory_order_relaxed);
    const float g = gainDb.load(std::memory_order_relaxed);
    if (f != cf || w != cw || g != cg) {
        cf = f;
        cw = w;
        cg = g;
        const double fs = format().sampleRate;
        passThrough = g == 0.0f || f >= 0.5 * fs;
        if (!passThrough) {
            // Peaking filter (RBJ cookbook); Q = centre / bandwidth.
            const double A = std::pow(10.0, g / 40.0);
            const double w0 = 2.0 * std::numbers::pi * f / fs;
            const double alpha = std::sin(w0) / (2.0 * f / w);
            const double a0 = 1.0 + alpha / A;
            b0 = (1.0 + alpha * A) / a0;
            b1 = -2.0 * std::cos(w0) / a0;
            b2 = (1.0 - alpha * A) / a0;
            a1 = b1;
            a2 = (1.0 - alpha / A) / a0;
        }
    }
    if (passThrough) {
        state = {};
        if (&in != &io) io.copyFrom(in);
        return;
    }
    // The state update written from the old state, not from y, so that each step waits on
    // one multiply and one add instead of three operations; two channels per pass, their
    // recursions side by side.
    const double c1 = b1 - a1 * b0, c2 = b2 - a2 * b0;
    int c = 0;
    for (; c + 1 < io.channels(); c += 2) {
        const float* li = in.channel(c);
        const float* ri = in.channel(c + 1);
        float* l = io.channel(c);
        float* r = io.channel(c + 1);
        double l1 = state[c][0], l2 = state[c][1], r1 = state[c + 1][0], r2 = state[c + 1][1];
        for (int i = 0; i < io.frames(); ++i) {
            const double xl = li[i], xr = ri[i];
            const double yl = b0 * xl + l1, yr = b0 * xr + r1;
            const double nl1 = (c1 * xl + l2) - a1 * l1, nr1 = (c1 * xr + r2) - a1 * r1;
            l2 = c2 * xl - a2 * l1;
            r2 = c2 * xr - a2 * r1;
            l1 = nl1;
            r1 = nr1;
            l[i] = static_cast<float>(yl);
            r[i] = static_cast<float>(yr);
        }
        state[c] = {l1, l2};
        state[c + 1] = {r1, r2};
    }
    for (; c < io.channels(); ++c) {
        const float* s = in.channel(c);
        float* d = io.channel(c);
        double z1 = state[c][0], z2 = state[c][1];
        for (int i = 0; i < io.frames(); ++i) {
            const double x = s[i];
            const double y = b0 * x + z1;
            const double n1 = (c1 * x + z2) - a1 * z1;
            z2 = c2 * x - a2 * z1;
            z1 = n1;
            d[i] = static_cast<float>(y);
        }
        state[c] = {z1, z2};
    }
    // Keep denormals out of the state once the signal has died away.
    for (auto& st : state)
        for (double& z : st)
            if (std::abs(z) < 1e-30) z = 0;
}

} // namespace audio
