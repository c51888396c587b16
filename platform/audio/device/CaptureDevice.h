#pragma once

#include "audio/AudioFormat.h"
#include "audio/device/LevelMeter.h"
#include "foundation/Result.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace audio {

// The machine's default sound input through SDL2, as interleaved 32-bit float at the format
// asked for (SDL converts). The audio thread writes into a ring that one consumer drains with
// read(); the meter follows everything captured.
class CaptureDevice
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

    AudioFormat format() const { return fmt; }
    const std::string& driverName() const { return driver; }

    // Main thread.
    void start();
    void stop();
    bool isCapturing() const { return capturing; }

    // One consumer thread: moves up to `frames` of the oldest captured frames into `out`.
    int64_t read(float* interleaved, int64_t frames);
    int64_t available() const;

    // Any thread.
    int64_t framesCaptured() const { return captured.load(std::memory_order_acquire); }
    // Frames dropped because the ring was full.
    int64_t overruns() const { return dropped.load(std::memory_order_relaxed); }

    // Call update() on it, then read the levels (dBFS).
    LevelMeter& meter() { return levels; }

private:
    CaptureDevice() = default;
    static void callback(void* self, uint8_t* stream, int len);

    uint32_t id = 0;
    AudioFormat fmt;
    std::string driver;
    bool capturing = false;
    std::vector<float> ring; // interleaved, capacity frames
    int64_t capacity = 0;
    std::atomic<int64_t> writePos{0};
    std::atomic<int64_t> readPos{0};
    std::atomic<int64_t> captured{0};
    std::atomic<int64_t> dropped{0};
    LevelMeter levels;
};

} // namespace audio
