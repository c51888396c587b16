#pragma once

#include "audio/AudioFormat.h"
#include "audio/capture/CaptureRing.h"

namespace audio {

// Where recorded sound comes from: something that, once started, pushes interleaved float
// frames of `format()` into its ring from its own thread. The sound input is one; tests feed
// their own.
class CaptureSource
{
public:
    virtual ~CaptureSource() = default;

    virtual AudioFormat format() const = 0;
    // Main thread.
    virtual void start() = 0;
    virtual void stop() = 0;
    // The frames captured; one consumer reads them.
    virtual CaptureRing& ring() = 0;
    // True once the input has gone away (unplugged): nothing more arrives. Any thread.
    virtual bool lost() const = 0;
};

} // namespace audio
