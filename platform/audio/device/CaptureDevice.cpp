/*
 * Records from an SDL input into a ring. open() prepares the ring and then the device, start() and
 * stop() unpause and pause it, and SDL's callback pushes what arrives for the consumer to read.
 */
#include "audio/device/CaptureDevice.h"

#include "audio/device/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace audio {

fnd::Result<std::shared_ptr<CaptureDevice>> CaptureDevice::open(Options o)
{
    using R = fnd::Result<std::shared_ptr<CaptureDevice>>;
    if (!o.format.valid()) return R::failure("sound input: unusable format");
    std::shared_ptr<CaptureDevice> d(new CaptureDevice());
    d->fmt = o.format;
    // Sized before the device opens, because the callback writes into it. The default 4 s at 44100
    // Hz gives 176400 frames.
    d->frames.reset(o.format.channels,
                    std::max<int64_t>(4096, std::llround(std::clamp(o.ringSeconds, 0.1, 600.0) *
                                                         o.format.sampleRate)));
    auto opened = openSdlAudio(o.format, o.bufferFrames, true, &CaptureDevice::callback, d.get());
    if (!opened) return R::failure(opened.message());
    d->id = opened.value().id;
    d->driver = opened.value().driver;
    return R(std::move(d));
}

CaptureDevice::~CaptureDevice()
{
    closeSdlAudio(id);
}

void CaptureDevice::start()
{
    capturing = true;
    SDL_PauseAudioDevice(id, 0);
}

void CaptureDevice::stop()
{
    capturing = false;
    SDL_PauseAudioDevice(id, 1);
}

bool CaptureDevice::lost() const
{
    // A paused device reports SDL_AUDIO_PAUSED, so stop() does not read as a loss.
    return id != 0 && SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_STOPPED;
}

void CaptureDevice::callback(void* self, uint8_t* stream, int len)
{
    auto* d = static_cast<CaptureDevice*>(self);
    // Bytes to frames: 4096 bytes of stereo float are 512 frames.
    const int n = len / static_cast<int>(sizeof(float) * d->fmt.channels);
    d->frames.push(reinterpret_cast<const float*>(stream), n);
}

} // namespace audio
