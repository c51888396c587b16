#pragma once

#include "audio/AudioFormat.h"
#include "foundation/Result.h"

#include <cstdint>
#include <string>

namespace audio {

struct SdlAudioDevice
{
    uint32_t id = 0;
    int bufferFrames = 0;
    std::string driver;
};

// Opens SDL's default output (or input) for interleaved 32-bit float at `format`; SDL converts
// to what the hardware takes. The device starts paused. closeSdlAudio undoes it.
fnd::Result<SdlAudioDevice> openSdlAudio(const AudioFormat& format, int bufferFrames, bool capture,
                                         void (*callback)(void*, uint8_t*, int), void* user);
void closeSdlAudio(uint32_t id);

} // namespace audio
