#pragma once

#include "audio/OutputDevice.h"
#include "audio/device/RealtimeThread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace audio {

// The machine's default sound output through SDL2: 32-bit float, small buffers. Its clock
// counts the frames handed to SDL, so it stands still while the device is paused.
// SDL_AUDIODRIVER picks the driver; "dummy" and "disk" serve headless runs.
class SdlOutputDevice : public OutputDevice
{
public:
    struct Options
    {
        AudioFormat format{44100, 2};
        int bufferFrames = 512;
    };

    static fnd::Result<std::shared_ptr<SdlOutputDevice>> open(Options options);
    static fnd::Result<std::shared_ptr<SdlOutputDevice>> open() { return open(Options{}); }
    ~SdlOutputDevice() override;

    AudioFormat format() const override { return fmt; }
    double hostTime() const override;
    fnd::Status start(RenderSource& source) override;
    void stop() override;

    // While paused SDL plays silence and no frame is pulled.
    void setPaused(bool paused);
    int bufferFrames() const { return frames; }
    const std::string& driverName() const { return driver; }

    // Any thread.
    int64_t framesPlayed() const { return played.load(std::memory_order_acquire); }
    int64_t callbacks() const { return calls.load(std::memory_order_relaxed); }
    // Callbacks that took longer than their buffer lasts: the device ran dry.
    int64_t underruns() const { return late.load(std::memory_order_relaxed); }
    // Whether the callback thread runs with realtime scheduling: its first callback hands it
    // over to be asked for, and plays on meanwhile (not for the disk driver, which has no
    // deadline). Whether that request has had its answer yet.
    bool realtimeCallbacks() const { return realtime && realtime->granted(); }
    bool realtimeAnswered() const { return realtime && realtime->answered(); }

private:
    SdlOutputDevice() = default;
    static void callback(void* self, uint8_t* stream, int len);

    uint32_t id = 0;
    AudioFormat fmt;
    int frames = 0;
    std::string driver;
    bool paused = false;
    std::atomic<RenderSource*> source{nullptr};
    std::atomic<int64_t> played{0};
    std::atomic<int64_t> calls{0};
    std::atomic<int64_t> late{0};
    std::unique_ptr<RealtimeRequest> realtime; // only where the callback will ask
};

} // namespace audio
