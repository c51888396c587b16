#pragma once

#include "audio/Node.h"

#include <array>
#include <atomic>
#include <memory>

namespace audio {

// One peaking equaliser band: a biquad at a centre frequency (Hz) with a bandwidth (Hz) and a
// gain in dB. At 0 dB, or with a centre at or above half the sample rate, the signal passes
// bit for bit.
class EqBandNode : public EffectNode
{
public:
    static std::shared_ptr<EqBandNode> make(float frequency, float bandwidth, float gainDb = 0.0f);

    // Any thread. Gain clamped to -96 ... 24 dB; frequency and bandwidth to at least 1 Hz.
    void setFrequency(float hz) { freq.store(std::max(1.0f, hz)); }
    void setBandwidth(float hz) { width.store(std::max(1.0f, hz)); }
    void setGain(float db) { gainDb.store(std::clamp(db, -96.0f, 24.0f)); }
    float frequency() const { return freq.load(); }
    float bandwidth() const { return width.load(); }
    float gain() const { return gainDb.load(); }

    // The band's filter at a sample rate, in the form the filters step with: y = b0 x + z1,
    // z1' = c1 x + z2 - a1 z1, z2' = c2 x - a2 z1. A flat band leaves the signal unchanged.
    struct Design
    {
        bool flat = true;
        double b0 = 1, c1 = 0, c2 = 0, a1 = 0, a2 = 0;
    };
    static Design design(float hz, float widthHz, float gainDb, double sampleRate);

protected:
    EqBandNode() = default;
    void prepare(const AudioFormat& f) override;
    void process(const RenderContext& ctx, int64_t time, AudioBuffer& io) override;
    void processInto(const RenderContext& ctx, int64_t time, const AudioBuffer& in,
                     AudioBuffer& out) override;
    bool passesThrough() override;

private:
    // Filters `in` into `out`, which may be the same buffer.
    void filter(const AudioBuffer& in, AudioBuffer& out);

    std::atomic<float> freq{1000.0f};
    std::atomic<float> width{100.0f};
    std::atomic<float> gainDb{0.0f};
    // Render thread.
    float cf = -1, cw = -1, cg = -1;
    Design coeffs;
    std::array<std::array<double, 2>, kMaxChannels> state{};
};

} // namespace audio
