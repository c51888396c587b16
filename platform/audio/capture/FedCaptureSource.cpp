/*
 * Passes frames handed in by the owner to the ring, which holds at least 1024 frames: 0.01 s at
 * 48000 Hz asks for 480 and gets 1024.
 */
#include "audio/capture/FedCaptureSource.h"

#include <algorithm>
#include <cmath>

namespace audio {

FedCaptureSource::FedCaptureSource(AudioFormat format, double ringSeconds) : fmt(format)
{
    frames.reset(format.channels,
                 std::max<int64_t>(1024, std::llround(ringSeconds * format.sampleRate)));
}

void FedCaptureSource::feed(const float* interleaved, int64_t count)
{
    if (!running.load() || gone.load()) return;
    frames.push(interleaved, count);
}

} // namespace audio
