#pragma once

#include "audio/AudioFormat.h"
#include "audio/capture/CaptureSource.h"
#include "foundation/Result.h"

#include <cstdint>
#include <memory>
#include <string>

namespace audio {

// The machine's default sound input through SDL2, as interleaved 32-bit float at the format
// asked for (SDL converts). The audio thread writes into a ring that one consumer drains with
// read(); the meter follows everything captured.
class CaptureDevice : public CaptureSource
{
public:
    struct Options
    {
        AudioFormat format{44100, 2};
        int bufferFrames = 512;
        double ringSeconds = 4; // what may wait for the consumer
    };

    static fnd::Result<std::shared_ptr<CaptureDevice>> open(Options options);
    static fnd::Result<std::shared_ptr<CaptureDevice>> open() { return open(Options{}); }
    ~CaptureDevice();
    CaptureDevice(const CaptureDevice&) = delete;
    CaptureDevice& operator=(const CaptureDevice&) = delete;

    AudioFormat format() const override { return fmt; }
    const std::string& driverName() const { return driver; }

    // Main thread.
    void start() override;
    void stop() override;
    bool isCapturing() const { return capturing; }
    // The device was removed (SDL stops a device it lost). Any thread.
    bool lost() const override;

    CaptureRing& ring() override { return frames; }
    // One consumer thread: moves up to `frames` of the oldest captured frames into `out`.
    int64_t read(float* interleaved, int64_t n) { return frames.read(interleaved, n); }
    int64_t available() const { return frames.available(); }

    // Any thread.
    int64_t framesCaptured() const { return frames.framesCaptured(); }
    // Frames dropped because the ring was full.
    int64_t overruns() const { return frames.overruns(); }

    // Call update() on it, then read the levels (dBFS).
    LevelMeter& meter() { return frames.meter(); }

private:
    CaptureDevice() = default;
    static void callback(void* self, uint8_t* stream, int len);

    uint32_t id = 0;
    AudioFormat fmt;
    std::string driver;
    bool capturing = false;
    CaptureRing frames;
};

} // namespace audio
