#include "audio/device/CaptureDevice.h"

#include "audio/device/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace audio {

fnd::Result<std::shared_ptr<CaptureDevice>> CaptureDevice::open(Options o)
{
    using R = fnd::Result<std::shared_ptr<CaptureDevice>>;
    if (!o.format.valid()) return R::failure("sound input: unusable format");
    std::shared_ptr<CaptureDevice> d(new CaptureDevice());
    d->fmt = o.format;
    d->capacity = std::max<int64_t>(
        4096, std::llround(std::clamp(o.ringSeconds, 0.1, 600.0) * o.format.sampleRate));
    d->ring.assign(static_cast<size_t>(d->capacity) * o.format.channels, 0.0f);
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

int64_t CaptureDevice::available() const
{
    return writePos.load(std::memory_order_acquire) - readPos.load(std::memory_order_relaxed);
}

int64_t CaptureDevice::read(float* out, int64_t frames)
{
    const int ch = fmt.channels;
    const int64_t r = readPos.load(std::memory_order_relaxed);
    const int64_t n = std::clamp<int64_t>(writePos.load(std::memory_order_acquire) - r, 0, frames);
    for (int64_t i = 0; i < n; ++i) {
        const float* f = ring.data() + static_cast<size_t>((r + i) % capacity) * ch;
        std::copy(f, f + ch, out + i * ch);
    }
    readPos.store(r + n, std::memory_order_release);
    return n;
}

void CaptureDevice::callback(void* self, uint8_t* stream, int len)
{
    auto* d = static_cast<CaptureDevice*>(self);
    const int ch = d->fmt.channels;
    const int n = len / static_cast<int>(sizeof(float) * ch);
    const auto* in = reinterpret_cast<const float*>(stream);
    d->levels.accumulate(in, n, ch);
    const int64_t w = d->writePos.load(std::memory_order_relaxed);
    const int64_t space = d->capacity - (w - d->readPos.load(std::memory_order_acquire));
    const int64_t take = std::min<int64_t>(n, space);
    for (int64_t i = 0; i < take; ++i)
        std::memcpy(d->ring.data() + static_cast<size_t>((w + i) % d->capacity) * ch, in + i * ch,
                    sizeof(float) * ch);
    d->writePos.store(w + take, std::memory_order_release);
    d->captured.fetch_add(n, std::memory_order_acq_rel);
    if (take < n) d->dropped.fetch_add(n - take, std::memory_order_relaxed);
}

} // namespace audio
