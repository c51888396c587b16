#pragma once

#include "audio/Node.h"

#include <atomic>
#include <memory>
#include <vector>

namespace audio {

// Lo-fi and distortion effects: a chain of decimator, ring modulator, waveshaper, band
// limits and a short delay, set by factory presets (raw values 0 ... 21), with pre-gain in dB
// and a wet/dry mix in percent.
class DistortionNode : public EffectNode
{
public:
    enum Preset
    {
        DrumsBitBrush = 0,
        DrumsBufferBeats,
        DrumsLoFi,
        MultiBrokenSpeaker,
        MultiCellphoneConcert,
        MultiDecimated1,
        MultiDecimated2,
        MultiDecimated3,
        MultiDecimated4,
        MultiDistortedFunk,
        MultiDistortedCubed,
        MultiDistortedSquared,
        MultiEcho1,
        MultiEcho2,
        MultiEchoTight1,
        MultiEchoTight2,
        MultiEverythingIsBroken,
        SpeechAlienChatter,
        SpeechCosmicInterference,
        SpeechGoldenPi,
        SpeechRadioTower,
        SpeechWaves,
        PresetCount
    };

    static std::shared_ptr<DistortionNode> make(float wetDryMix = 50.0f, float preGainDb = -6.0f);

    // Any thread. Unknown raw values are ignored.
    void loadFactoryPreset(int raw)
    {
        if (raw >= 0 && raw < PresetCount) presetParam.store(raw);
    }
    void setWetDryMix(float percent) { mixParam.store(std::clamp(percent, 0.0f, 100.0f)); }
    void setPreGain(float db) { preGainParam.store(std::clamp(db, -80.0f, 20.0f)); }
    int preset() const { return presetParam.load(); }
    float wetDryMix() const { return mixParam.load(); }
    float preGain() const { return preGainParam.load(); }

protected:
    DistortionNode() = default;
    void prepare(const AudioFormat& f) override;
    void process(const RenderContext& ctx, int64_t time, AudioBuffer& io) override;
    void processInto(const RenderContext& ctx, int64_t time, const AudioBuffer& in,
                     AudioBuffer& out) override;
    bool passesThrough() override { return mixParam.load(std::memory_order_relaxed) == 0.0f; }
    int64_t tailFrames() const override;

private:
    // Processes `in` into `io`, which may be the same buffer.
    void run(const AudioBuffer& in, AudioBuffer& io);

    std::atomic<int> presetParam{0};
    std::atomic<float> mixParam{50.0f};
    std::atomic<float> preGainParam{-6.0f};
    // Render thread.
    int current = -1;
    struct Channel
    {
        float held = 0;
        float lowPass = 0;
        float highPassIn = 0, highPassOut = 0;
    };
    Channel chan[kMaxChannels];
    int holdCount = 0;
    double ringPhase = 0;
    std::vector<float> line;
    int64_t lineSize = 1;
    int64_t writePos = 0;
};

} // namespace audio
