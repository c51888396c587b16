#pragma once

#include "audio/AudioFormat.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace audio {

// Planar 32-bit float audio of up to `capacity` frames. Allocates only in its constructor and
// in allocate(); the render path only changes the frame count and the samples.
class AudioBuffer
{
public:
    AudioBuffer() = default;
    AudioBuffer(int channels, int capacity) { allocate(channels, capacity); }

    // Main thread.
    void allocate(int channels, int capacity)
    {
        chans = std::clamp(channels, 1, kMaxChannels);
        cap = std::max(capacity, 1);
        data.assign(static_cast<size_t>(chans) * cap, 0.0f);
        count = 0;
    }

    int channels() const { return chans; }
    int capacity() const { return cap; }
    int frames() const { return count; }
    void setFrames(int n) { count = std::clamp(n, 0, cap); }

    float* channel(int c) { return data.data() + static_cast<size_t>(c) * cap; }
    const float* channel(int c) const { return data.data() + static_cast<size_t>(c) * cap; }

    void clear() { clear(0, count); }
    void clear(int from, int n)
    {
        for (int c = 0; c < chans; ++c)
            std::memset(channel(c) + from, 0, sizeof(float) * n);
    }
    // Copies the first frames() frames of `src`, mapping its channels onto ours.
    void copyFrom(const AudioBuffer& src)
    {
        count = std::min(src.frames(), cap);
        for (int c = 0; c < chans; ++c) {
            const float* s = src.channel(src.channels() == chans ? c : c % src.channels());
            std::memcpy(channel(c), s, sizeof(float) * count);
        }
    }
    void interleave(float* out, int n) const
    {
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < chans; ++c)
                out[i * chans + c] = channel(c)[i];
    }

private:
    std::vector<float> data;
    int chans = 0;
    int cap = 0;
    int count = 0;
};

} // namespace audio
