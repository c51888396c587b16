#pragma once

#include "audio/OutputDevice.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace audio {

// The one sound output of the process: sums every running engine and player into one device.
// Each engine or player gets an output of its own from makeOutput(); starting it joins the
// mix, stopping it leaves. The device (SDL by default, a TestDevice in tests) pulls the bus.
//
// Main thread, unless a function says otherwise.
class OutputBus : public RenderSource
{
public:
    static constexpr int kMaxSources = 64;

    // The process-wide bus.
    static OutputBus& shared();

    OutputBus();
    ~OutputBus() override;
    OutputBus(const OutputBus&) = delete;
    OutputBus& operator=(const OutputBus&) = delete;

    // An output for one engine or player; it takes the bus's format and clock, and must not
    // outlive the bus.
    std::shared_ptr<OutputDevice> makeOutput();

    // Pulls from `device` from now on (the current one is stopped). Without a call, the first
    // output that starts opens the SDL device, or a silent real-time device when SDL cannot.
    void useDevice(std::shared_ptr<OutputDevice> device);
    std::shared_ptr<OutputDevice> device() const { return dev; }
    AudioFormat format() const;
    // Any thread: the device clock.
    double hostTime() const;
    // Sources in the mix now.
    int activeSources() const;

    // --- RenderSource (the device)
    // Realtime safe: no allocation, no locks.
    void render(float* interleaved, int frames, double hostTime) override;
    void serviceStreams() override;

    // Used by the outputs of makeOutput().
    fnd::Status add(RenderSource& source);
    // Returns once no render can still be inside `source`.
    void remove(RenderSource& source);

private:
    fnd::Status ensureStarted();

    std::shared_ptr<OutputDevice> dev;
    AudioFormat fmt; // of dev; changes only while no device pulls
    bool devStarted = false;
    std::array<std::atomic<RenderSource*>, kMaxSources> slots{};
    std::atomic<uint64_t> pullsBegun{0};
    std::atomic<uint64_t> pullsEnded{0};
    std::vector<float> scratch; // render thread, sized on the main thread
    int scratchFrames = 0;
};

// The output the app plays to: a way into the shared output bus.
std::shared_ptr<OutputDevice> makeDefaultOutputDevice();

} // namespace audio
