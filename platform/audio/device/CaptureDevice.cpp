#include "audio/device/CaptureDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace audio {

fnd::Result<std::shared_ptr<CaptureDevice>> CaptureDevice::open(Options o)
{
    using R = fnd::Result<std::shared_ptr<CaptureDevice>>;
    if (!o.format.valid()) return R::failure("sound input: unusable format");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return R::failure(std::string("sound input: ") + SDL_GetError());
    std::shared_ptr<CaptureDevice> d(new CaptureDevice());
    d->fmt = o.format;
    d->capacity = std::max<int64_t>(
        4096, std::llround(std::clamp(o.ringSeconds, 0.1, 600.0) * o.format.sampleRate));
    d->ring.assign(static_cast<size_t>(d->capacity) * o.format.channels, 0.0f);
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(o.format.sampleRate);
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(o.format.channels);
    want.samples = static_cast<Uint16>(std::clamp(o.bufferFrames, 64, 4096));
    want.callback = &CaptureDevice::callback;
    want.userdata = d.get();
    SDL_AudioSpec have{};
    d->id = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (d->id == 0) {
        std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return R::failure("sound input: " + why);
    }
    if (const char* name = SDL_GetCurrentAudioDriver()) d->driver = name;
    return R(std::move(d));
}

CaptureDevice::~CaptureDevice()
{
    if (id == 0) return;
    SDL_CloseAudioDevice(id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
