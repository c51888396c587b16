#pragma once

#include <cmath>
#include <cstdint>

namespace media {

// A time as a count of ticks of a time scale (600 ticks a second for films, 10^9 for
// nanoseconds), so a time given in one scale is exactly that time.
struct MediaTime
{
    int64_t value = 0;
    int32_t timescale = 1;

    // Rounds to the nearest tick; a scale below 1 counts whole seconds.
    static MediaTime fromSeconds(double seconds, int32_t timescale)
    {
        if (timescale < 1) timescale = 1;
        if (!std::isfinite(seconds)) seconds = 0;
        return {static_cast<int64_t>(std::llround(seconds * timescale)), timescale};
    }
    double seconds() const { return static_cast<double>(value) / timescale; }
};

} // namespace media
