/*
 * Applies one peaking filter band to each channel. process and processInto both lead to filter,
 * which designs new coefficients only when frequency, bandwidth or gain differs from the values it
 * last used, then runs channels in pairs and a leftover one alone. Each channel keeps two state
 * values between blocks, so blocks must arrive in order. When the band has no effect, the sound is
 * passed on unchanged and the state is cleared.
 */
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

EqBandNode::Design EqBandNode::design(float f, float w, float g, double fs)
{
    Design d;
    // A gain of 0 dB changes nothing, and a centre at or above half the sample rate cannot be
    // rendered. The remaining coefficients are not needed then.
    d.flat = g == 0.0f || f >= 0.5 * fs;
    if (d.flat) return d;
    // Peaking filter (RBJ cookbook); Q = centre / bandwidth.
    const double A = std::pow(10.0, g / 40.0);
    // The gain at the centre is A squared, hence the 40 above: 6 dB gives A = 1.41 and a peak of
    // about 2.
    const double w0 = 2.0 * std::numbers::pi * f / fs;
    const double alpha = std::sin(w0) / (2.0 * f / w);
    const double a0 = 1.0 + alpha / A;
    const double b0 = (1.0 + alpha * A) / a0;
    const double b1 = -2.0 * std::cos(w0) / a0;
    const double b2 = (1.0 - alpha * A) / a0;
    const double a1 = b1;
    const double a2 = (1.0 - alpha / A) / a0;
    d.b0 = b0;
    d.a1 = a1;
    d.a2 = a2;
    // The usual update is z1 = b1 * x - a1 * y + z2 and z2 = b2 * x - a2 * y. Replacing y by b0 *
    // x + z1 leaves these factors for x, so the state no longer waits for the output.
    d.c1 = b1 - a1 * b0;
    d.c2 = b2 - a2 * b0;
    return d;
}

void EqBandNode::prepare(const AudioFormat&)
{
    state = {};
    // Makes the comparison in filter fail, so the coefficients are designed again for the new
    // sample rate.
    cf = cw = cg = -1;
}

bool EqBandNode::passesThrough()
{
    const float g = gainDb.load(std::memory_order_relaxed);
    // The same condition as flat in design; the two must agree.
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
        coeffs = design(f, w, g, format().sampleRate);
    }
    if (coeffs.flat) {
        state = {};
        if (&in != &io) io.copyFrom(in);
        return;
    }
    // The state update written from the old state, not from y. A channel pair shares one
    // vector, and steps two frames at a time: the state jumps over both at once (by the square
    // of the one-frame step), so each frame waits on fewer operations.
    using D2 = double __attribute__((vector_size(16)));
    const double b0 = coeffs.b0, a1 = coeffs.a1, a2 = coeffs.a2;
    const double c1 = coeffs.c1, c2 = coeffs.c2;
    // Two updates multiplied out: p11 to p22 carry the old state over both frames, while q1 and q2
    // carry the first input through the second update. The second input enters with plain c1 and
    // c2.
    const double p11 = a1 * a1 - a2, p12 = -a1, p21 = a1 * a2, p22 = -a2;
    const double q1 = c2 - a1 * c1, q2 = -a2 * c1;
    const int frames = io.frames();
    int c = 0;
    for (; c + 1 < io.channels(); c += 2) {
        const float* li = in.channel(c);
        const float* ri = in.channel(c + 1);
        float* l = io.channel(c);
        float* r = io.channel(c + 1);
        D2 z1 = {state[c][0], state[c + 1][0]}, z2 = {state[c][1], state[c + 1][1]};
        int i = 0;
        for (; i + 1 < frames; i += 2) {
            const D2 x0 = {li[i], ri[i]}, x1 = {li[i + 1], ri[i + 1]};
            // z1 as it stands after the first frame, needed only for the second output.
            const D2 mid = (c1 * x0 + z2) - a1 * z1;
            const D2 y0 = b0 * x0 + z1, y1 = b0 * x1 + mid;
            // Held in n1 because the z2 line below still needs the old z1.
            const D2 n1 = (p11 * z1 + p12 * z2) + (q1 * x0 + c1 * x1);
            z2 = (p21 * z1 + p22 * z2) + (q2 * x0 + c2 * x1);
            z1 = n1;
            l[i] = static_cast<float>(y0[0]);
            r[i] = static_cast<float>(y0[1]);
            l[i + 1] = static_cast<float>(y1[0]);
            r[i + 1] = static_cast<float>(y1[1]);
        }
        if (i < frames) {
            const D2 x = {li[i], ri[i]};
            const D2 y = b0 * x + z1;
            const D2 n1 = (c1 * x + z2) - a1 * z1;
            z2 = c2 * x - a2 * z1;
            z1 = n1;
            l[i] = static_cast<float>(y[0]);
            r[i] = static_cast<float>(y[1]);
        }
        state[c] = {z1[0], z2[0]};
        state[c + 1] = {z1[1], z2[1]};
    }
    // The last channel of an odd count, one frame at a time with the same update.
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
