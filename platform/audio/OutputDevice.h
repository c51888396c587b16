#pragma once

#include "audio/AudioFormat.h"
#include "foundation/Result.h"

namespace audio {

// What a device pulls audio from.
class RenderSource
{
public:
    virtual ~RenderSource() = default;
    // Device thread. Realtime safe: no allocation, no locks. Fills `frames` interleaved frames
    // of the device format; `hostTime` is when the first of them sounds.
    virtual void render(float* interleaved, int frames, double hostTime) = 0;
    // Any thread but the render thread: reads ahead from disk and delivers completions.
    // Devices that pull on demand (tests) call it before each pull to stay deterministic.
    virtual void serviceStreams() = 0;
};

// A sound output: a clock and a consumer of rendered audio.
class OutputDevice
{
public:
    virtual ~OutputDevice() = default;
    virtual AudioFormat format() const = 0;
    // Any thread: the device clock now, in seconds.
    virtual double hostTime() const = 0;
    // Main thread: begins pulling from `source`; stop() ends it and returns once no pull runs.
    virtual fnd::Status start(RenderSource& source) = 0;
    virtual void stop() = 0;
};

} // namespace audio
