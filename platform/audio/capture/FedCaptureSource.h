#pragma once

#include "audio/capture/CaptureSource.h"

#include <atomic>
#include <cstdint>

namespace audio {

// A capture source fed by its owner: feed() stands for the audio thread's callback, from any
// one thread, and pushes only while started. For tests and benchmarks.
class FedCaptureSource : public CaptureSource
{
public:
    explicit FedCaptureSource(AudioFormat format, double ringSeconds = 4);

    AudioFormat format() const override { return fmt; }
    void start() override { running.store(true); }
    void stop() override { running.store(false); }
    CaptureRing& ring() override { return frames; }
    bool lost() const override { return gone.load(); }

    // Realtime safe: no allocation, no locks. Dropped while stopped or lost.
    void feed(const float* interleaved, int64_t count);
    // The input goes away, as an unplugged microphone does.
    void remove() { gone.store(true); }
    bool isStarted() const { return running.load(); }

private:
    AudioFormat fmt;
    CaptureRing frames;
    std::atomic<bool> running{false};
    std::atomic<bool> gone{false};
};

} // namespace audio
