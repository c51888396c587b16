/*
 * Pulls sound from a RenderSource in SDL's audio callback and derives the host clock from the
 * frames that callback has handed out. The controlling side publishes the source through an atomic
 * pointer; the callback loads it once per block and renders, or writes silence when there is none.
 * The frame, call and lateness counters go the other way, from the callback to readers on other
 * threads.
 */
#include "audio/device/SdlOutputDevice.h"

#include "audio/device/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include <unistd.h>

namespace audio {

namespace {
constexpr double kClockBase = 1000.0;
}

fnd::Result<std::shared_ptr<SdlOutputDevice>> SdlOutputDevice::open(Options o)
{
    using R = fnd::Result<std::shared_ptr<SdlOutputDevice>>;
    // Allocated before the open because its address becomes the callback's user data. If the open
    // fails, `id` is still 0 and the destructor closes nothing.
    std::shared_ptr<SdlOutputDevice> d(new SdlOutputDevice());
    auto opened =
        openSdlAudio(o.format, o.bufferFrames, false, &SdlOutputDevice::callback, d.get());
    if (!opened) return R::failure(opened.message());
    d->id = opened.value().id;
    d->frames = opened.value().bufferFrames;
    d->driver = opened.value().driver;
    d->fmt = o.format;
    // The disk driver has no deadline, so its callback never asks and needs no asking thread.
    if (d->driver != "disk")
        d->realtime = std::make_unique<RealtimeRequest>(RealtimeThread::soundOutput);
    return R(std::move(d));
}

SdlOutputDevice::~SdlOutputDevice()
{
    // Must come before the members go: a callback still running uses `realtime` and the counters.
    closeSdlAudio(id);
}

double SdlOutputDevice::hostTime() const
{
    // With 44100 frames played at 44100 Hz this gives 1001.0.
    return kClockBase + static_cast<double>(framesPlayed()) / fmt.sampleRate;
}

fnd::Status SdlOutputDevice::start(RenderSource& s)
{
    // Published before the device is unpaused, so the first callback already finds the source.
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
    // SDL may run a device on a new thread after a reopen: ask once per thread.
    static thread_local bool asked = false;
    if (!asked && d->realtime) {
        asked = true;
        d->realtime->handOver(gettid());
    }
    const auto t0 = std::chrono::steady_clock::now();
    // `len` is in bytes: 4096 bytes of stereo float are 4096 / 8 = 512 frames.
    const int n = len / static_cast<int>(sizeof(float) * d->fmt.channels);
    auto* out = reinterpret_cast<float*>(stream);
    if (RenderSource* src = d->source.load(std::memory_order_acquire))
        src->render(out, n, d->hostTime());
    else
        std::memset(stream, 0, static_cast<size_t>(len));
    // Added after rendering, so the time passed to render() is that of the block's first frame.
    // Silent blocks count too, which keeps the clock moving without a source.
    d->played.fetch_add(n, std::memory_order_acq_rel);
    d->calls.fetch_add(1, std::memory_order_relaxed);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (took > n / d->fmt.sampleRate) d->late.fetch_add(1, std::memory_order_relaxed);
}

} // namespace audio
