#include "audio/device/SdlOutputDevice.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace audio {

namespace {
constexpr double kClockBase = 1000.0;
}

fnd::Result<std::shared_ptr<SdlOutputDevice>> SdlOutputDevice::open(Options o)
{
    using R = fnd::Result<std::shared_ptr<SdlOutputDevice>>;
    if (!o.format.valid()) return R::failure("sound output: unusable format");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return R::failure(std::string("sound output: ") + SDL_GetError());
    std::shared_ptr<SdlOutputDevice> d(new SdlOutputDevice());
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(o.format.sampleRate);
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(o.format.channels);
    want.samples = static_cast<Uint16>(std::clamp(o.bufferFrames, 64, 4096));
    want.callback = &SdlOutputDevice::callback;
    want.userdata = d.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    d->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (d->id == 0) {
        std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return R::failure("sound output: " + why);
    }
    d->fmt = o.format;
    d->frames = have.samples;
    if (const char* name = SDL_GetCurrentAudioDriver()) d->driver = name;
    return R(std::move(d));
}

SdlOutputDevice::~SdlOutputDevice()
{
    if (id == 0) return;
    SDL_CloseAudioDevice(id); // waits for a running callback
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

double SdlOutputDevice::hostTime() const
{
    return kClockBase + static_cast<double>(framesPlayed()) / fmt.sampleRate;
}

fnd::Status SdlOutputDevice::start(RenderSource& s)
{
    source.store(&s, std::memory_order_release);
    if (!paused) SDL_PauseAudioDevice(id, 0);
    return fnd::Status::success();
}

void SdlOutputDevice::stop()
{
    // Holding SDL's device lock means no callback is inside the source afterwards.
    SDL_LockAudioDevice(id);
    source.store(nullptr, std::memory_order_release);
    SDL_UnlockAudioDevice(id);
}

void SdlOutputDevice::setPaused(bool on)
{
    paused = on;
    SDL_PauseAudioDevice(id, on ? 1 : 0);
}

void SdlOutputDevice::callback(void* self, uint8_t* stream, int len)
{
    auto* d = static_cast<SdlOutputDevice*>(self);
    const auto t0 = std::chrono::steady_clock::now();
    const int n = len / static_cast<int>(sizeof(float) * d->fmt.channels);
    auto* out = reinterpret_cast<float*>(stream);
    if (RenderSource* src = d->source.load(std::memory_order_acquire))
        src->render(out, n, d->hostTime());
    else
        std::memset(stream, 0, static_cast<size_t>(len));
    d->played.fetch_add(n, std::memory_order_acq_rel);
    d->calls.fetch_add(1, std::memory_order_relaxed);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (took > n / d->fmt.sampleRate) d->late.fetch_add(1, std::memory_order_relaxed);
}

} // namespace audio
