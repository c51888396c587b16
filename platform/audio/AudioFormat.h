#pragma once

#include <cstdint>
#include <limits>

namespace audio {

// The largest block any node renders in one call.
inline constexpr int kMaxFrames = 4096;
inline constexpr int kMaxChannels = 8;
// A frame time that never comes: "not active in this block or later".
inline constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

// Sample rate and channel count of 32-bit float, non-interleaved audio.
struct AudioFormat
{
    double sampleRate = 44100;
    int channels = 2;

    bool valid() const
    {
        return sampleRate >= 1000 && sampleRate <= 768000 && channels >= 1 &&
               channels <= kMaxChannels;
    }
    bool operator==(const AudioFormat&) const = default;
};

// A moment on a render timeline: a sample time at a rate, and the host time (seconds) it
// corresponds to when known.
struct AudioTime
{
    int64_t sampleTime = 0;
    double sampleRate = 44100;
    double hostTime = 0;
    bool hostTimeValid = false;

    // The sample time expressed at another rate.
    int64_t sampleTimeAt(double rate) const
    {
        if (rate == sampleRate) return sampleTime;
        return static_cast<int64_t>(static_cast<double>(sampleTime) * rate / sampleRate + 0.5);
    }
};

} // namespace audio
