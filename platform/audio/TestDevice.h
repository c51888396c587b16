#pragma once

#include "audio/OutputDevice.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace audio {

// An output without a sound card: a clock that advances with every frame pulled, and a
// capture of what was rendered. Pulled by the caller (tests, deterministic) or by a thread of
// its own (as fast as possible, or paced to real time).
class TestDevice : public OutputDevice
{
public:
    enum class Pull
    {
        ByCaller,  // pull() renders on the calling thread
        OwnThread, // a thread renders from start() to stop()
    };
    struct Options
    {
        AudioFormat format{44100, 2};
        Pull pull = Pull::ByCaller;
        bool realTime = false; // own thread: keep pace with the wall clock
        bool capture = true;
        int blockFrames = 512;
    };

    TestDevice() : TestDevice(Options{}) {}
    explicit TestDevice(Options options);
    ~TestDevice() override;

    AudioFormat format() const override { return opts.format; }
    double hostTime() const override;
    fnd::Status start(RenderSource& source) override;
    void stop() override;

    // ByCaller: renders `frames` frames in blocks, keeps them in the capture and returns them
    // interleaved. Silence when not started.
    std::vector<float> pull(int64_t frames);
    // Everything rendered so far, interleaved.
    std::vector<float> captured() const;
    int64_t framesPulled() const { return pulled.load(); }

private:
    void renderOne(std::vector<float>& buf, int frames);

    Options opts;
    RenderSource* src = nullptr;
    std::atomic<int64_t> pulled{0};
    double baseHost = 1000.0;
    mutable std::mutex captureLock;
    std::vector<float> capture;
    std::thread worker;
    std::atomic<bool> stopping{false};
};

} // namespace audio
