/*
 * Scales audio blocks in place, either by one constant gain or along a curve of ramps laid out in
 * sample frames. scheduleAutomation() turns ramps given in seconds into segments and publishes the
 * finished curve through an atomic pointer, which process() loads once per block. While a curve is
 * set it takes precedence over gainParam. The render side reports the gain it reached in lastGain,
 * and stopAutomation() copies that into gainParam so that the level holds.
 */
#include "audio/nodes/FaderNode.h"

#include <algorithm>
#include <cmath>

namespace audio {

std::shared_ptr<FaderNode> FaderNode::make(float gain)
{
    std::shared_ptr<FaderNode> f(new FaderNode());
    f->setGain(gain);
    f->lastGain.store(f->gainParam.load());
    return f;
}

// The last segment begun by t decides, so segments must be in start order. For a segment from 1000
// to 1400 with gains 1 to 0, t = 1100 gives k = 0.25 and a gain of 0.75.
float FaderNode::Curve::at(int64_t t) const
{
    float g = initial;
    for (const Segment& s : segments) {
        if (t < s.from) break;
        if (t >= s.to) {
            g = s.g1;
        } else {
            double k = static_cast<double>(t - s.from) / static_cast<double>(s.to - s.from);
            g = static_cast<float>(s.g0 + (s.g1 - s.g0) * k);
        }
    }
    return g;
}

void FaderNode::scheduleAutomation(std::vector<Ramp> ramps, const AudioTime& begin)
{
    const double rate = format().sampleRate;
    const int64_t b = begin.sampleTimeAt(rate);
    std::stable_sort(ramps.begin(), ramps.end(),
                     [](const Ramp& x, const Ramp& y) { return x.start < y.start; });
    auto c = std::make_shared<Curve>();
    c->initial = gainParam.load();
    for (const Ramp& r : ramps) {
        Segment s;
        s.from = b + static_cast<int64_t>(std::llround(r.start * rate));
        s.to = s.from + std::max<int64_t>(0, std::llround(std::max(0.0, r.duration) * rate));
        s.g0 = c->at(s.from);
        s.g1 = std::max(0.0f, r.target);
        // A later step cuts short the ramp it interrupts.
        if (!c->segments.empty() && c->segments.back().to > s.from) {
            // s.g0 was read off the uncut ramp, so the shortened one keeps its slope: 1 to 0 over
            // frames 0 to 48000, interrupted at 24000, becomes 1 to 0.5 over 0 to 24000.
            Segment& prev = c->segments.back();
            prev.g1 = s.g0;
            prev.to = std::max(prev.from, s.from);
        }
        c->segments.push_back(s);
    }
    activeCurve.store(c.get(), std::memory_order_seq_cst);
    std::shared_ptr<Curve> old = std::move(curve);
    curve = std::move(c);
    if (old) retire(std::move(old));
}

void FaderNode::stopAutomation()
{
    if (!curve) return;
    activeCurve.store(nullptr, std::memory_order_seq_cst);
    gainParam.store(lastGain.load());
    retire(std::move(curve));
}

void FaderNode::process(const RenderContext&, int64_t time, AudioBuffer& io)
{
    const int n = io.frames();
    const Curve* c = activeCurve.load(std::memory_order_acquire);
    if (!c) {
        const float g = gainParam.load(std::memory_order_relaxed);
        lastGain.store(g, std::memory_order_relaxed);
        if (g == 1.0f) return;
        for (int ch = 0; ch < io.channels(); ++ch) {
            float* d = io.channel(ch);
            for (int i = 0; i < n; ++i)
                d[i] *= g;
        }
        return;
    }
    // The block in runs that one segment governs (or none, before the first): a ramp frame by
    // frame, the rest at one gain. Same values as Curve::at at every frame.
    const std::vector<Segment>& segs = c->segments;
    const int chans = io.channels();
    size_t j = 0; // segments begun by the current frame
    while (j < segs.size() && segs[j].from <= time)
        ++j;
    float g = c->initial;
    // With time 1000, 512 frames and one segment from 1100 to 1300, the first pass covers frames 0
    // to 99 at the initial gain, the second ramps 100 to 299 and holds g1 to the end. A segment of
    // zero length gets no ramp frames, so the division by its length is not reached.
    for (int i = 0; i < n; ++j) {
        const int64_t next = j < segs.size() ? segs[j].from - time : n;
        const int end = static_cast<int>(std::clamp<int64_t>(next, i, n));
        int flat = i;
        if (j > 0) {
            const Segment& s = segs[j - 1];
            flat = static_cast<int>(std::clamp<int64_t>(s.to - time, i, end));
            for (int k = i; k < flat; ++k) {
                const double at =
                    static_cast<double>(time + k - s.from) / static_cast<double>(s.to - s.from);
                g = static_cast<float>(s.g0 + (s.g1 - s.g0) * at);
                for (int ch = 0; ch < chans; ++ch)
                    io.channel(ch)[k] *= g;
            }
            if (flat < end) g = s.g1;
        }
        if (flat < end && g != 1.0f)
            for (int ch = 0; ch < chans; ++ch) {
                float* d = io.channel(ch);
                for (int k = flat; k < end; ++k)
                    d[k] *= g;
            }
        i = end;
    }
    lastGain.store(g, std::memory_order_relaxed);
}

} // namespace audio
