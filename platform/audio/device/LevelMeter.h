#pragma once

#include "audio/AudioFormat.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace audio {

// Average (RMS) and peak power per channel, in dB relative to full scale, over the frames seen
// between two update() calls. Silence reads kSilenceDb.
class LevelMeter
{
public:
    static constexpr float kSilenceDb = -160.0f;

    // Audio thread. Realtime safe: no allocation, no locks.
    void accumulate(const float* interleaved, int frames, int channels);

    // Consumer thread: takes the levels of what arrived since the last call; with nothing new
    // the previous levels stay.
    void update();
    float averagePower(int channel) const;
    float peakPower(int channel) const;

private:
    std::array<std::atomic<double>, kMaxChannels> sumSquares{};
    std::array<std::atomic<float>, kMaxChannels> peaks{};
    std::atomic<int64_t> frames{0};
    std::array<float, kMaxChannels> average{};
    std::array<float, kMaxChannels> peak{};
    bool updated = false;
};

} // namespace audio
