#pragma once

#include <cmath>
#include <limits>

namespace audio {

// A gain that moves to a new value over one render block instead of jumping at the block's
// start, which would click. The first block takes its gain at once, so a gain set before
// playback starts is exact from the first frame. Render thread only.
class GainRamp
{
public:
    // The gain at the start of this block; `target` is the gain at its end and the next start.
    float begin(float target)
    {
        const float from = std::isnan(last) ? target : last;
        last = target;
        return from;
    }
    // True when the next block would start at `g` (or takes its gain at once).
    bool startsAt(float g) const { return std::isnan(last) || last == g; }

    // Realtime safe. Scales frames [from, from + n) of a block of `frames` frames: by `g1`
    // throughout when g0 == g1, else along the line from g0 (before the block) to g1 (its last
    // frame).
    static void apply(float* d, int from, int n, int frames, float g0, float g1)
    {
        if (g0 == g1) {
            if (g1 == 1.0f) return;
            for (int i = from; i < from + n; ++i)
                d[i] *= g1;
            return;
        }
        const float step = (g1 - g0) / static_cast<float>(frames);
        for (int i = from; i < from + n; ++i)
            d[i] *= g0 + step * static_cast<float>(i + 1);
    }

private:
    float last = std::numeric_limits<float>::quiet_NaN();
};

} // namespace audio
