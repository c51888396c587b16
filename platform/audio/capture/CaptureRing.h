#pragma once

#include "audio/device/LevelMeter.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace audio {

// Captured frames on their way from the audio thread to one consumer: a single-producer,
// single-consumer ring of interleaved float frames, with a meter over everything pushed.
// Frames that find the ring full are dropped and counted.
class CaptureRing
{
public:
    // Before use, on any thread (allocates).
    void reset(int channels, int64_t capacityFrames);
    int channels() const { return ch; }
    int64_t capacity() const { return cap; }

    // The producer. Realtime safe: no allocation, no locks.
    void push(const float* interleaved, int64_t frames);

    // The one consumer: moves up to `frames` of the oldest frames into `interleaved`.
    int64_t read(float* interleaved, int64_t frames);
    int64_t available() const;

    // Any thread.
    int64_t framesCaptured() const { return captured.load(std::memory_order_acquire); }
    int64_t overruns() const { return dropped.load(std::memory_order_relaxed); }
    LevelMeter& meter() { return levels; }

private:
    int ch = 2;
    int64_t cap = 0;
    std::vector<float> ring;
    std::atomic<int64_t> writePos{0};
    std::atomic<int64_t> readPos{0};
    std::atomic<int64_t> captured{0};
    std::atomic<int64_t> dropped{0};
    LevelMeter levels;
};

} // namespace audio
