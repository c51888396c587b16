#pragma once

#include "audio/Node.h"

#include <atomic>
#include <memory>
#include <vector>

namespace audio {

// Room reverb (comb and all-pass network) with factory presets by raw value (rooms, halls,
// plate, chambers, cathedral) and a wet/dry mix in percent. Bypass makes it fully dry, bit for
// bit; start() brings the set mix back.
class ReverbNode : public EffectNode
{
public:
    enum Preset
    {
        SmallRoom = 0,
        MediumRoom,
        LargeRoom,
        MediumHall,
        LargeHall,
        Plate,
        MediumChamber,
        LargeChamber,
        Cathedral,
        LargeRoom2,
        MediumHall2,
        MediumHall3,
        LargeHall2,
        PresetCount
    };

    static std::shared_ptr<ReverbNode> make(float wetDryMix = 50.0f);

    // Any thread. Unknown raw values are ignored.
    void loadFactoryPreset(int raw)
    {
        if (raw >= 0 && raw < PresetCount) presetParam.store(raw);
    }
    void setWetDryMix(float percent) { mixParam.store(std::clamp(percent, 0.0f, 100.0f)); }
    int preset() const { return presetParam.load(); }
    float wetDryMix() const { return mixParam.load(); }
    // What is heard: 0 while bypassed.
    float effectiveWetDryMix() const { return isBypassed() ? 0.0f : mixParam.load(); }

protected:
    ReverbNode() = default;
    void prepare(const AudioFormat& f) override;
    void process(const RenderContext& ctx, int64_t time, AudioBuffer& io) override;
    void processInto(const RenderContext& ctx, int64_t time, const AudioBuffer& in,
                     AudioBuffer& out) override;
    bool passesThrough() override
    {
        if (mixParam.load(std::memory_order_relaxed) != 0.0f && !isBypassed()) return false;
        wasSilent = true; // fully dry: the tail starts afresh when the mix comes back
        return true;
    }
    int64_t tailFrames() const override;

private:
    static constexpr int kCombs = 8;
    static constexpr int kChunk = 256;
    static constexpr int kAllPasses = 4;
    struct Line
    {
        std::vector<float> buf;
        int size = 1;
        int pos = 0;
        float store = 0;
    };
    struct Side
    {
        Line combs[kCombs];
        Line allPasses[kAllPasses];
    };
    void configure(int preset);
    // Processes `in` into `io`, which may be the same buffer.
    void run(const AudioBuffer& in, AudioBuffer& io);
    // One chunk of at most kChunk frames: the summed input through the pre-delay, and that
    // through each side's combs, summed.
    void preDelayInto(const float* left, const float* right, float* input, int n);
    void combsInto(const float* input, float (*outs)[kChunk], int n);

    std::atomic<int> presetParam{MediumHall};
    std::atomic<float> mixParam{50.0f};
    // Render thread.
    int current = -1;
    bool wasSilent = true;
    Side sides[2];
    std::vector<float> preDelay;
    int preDelaySize = 1, preDelayLen = 1, preDelayPos = 0;
    float feedback = 0.84f, damp = 0.2f, width = 1.0f, wetGain = 1.0f;
};

} // namespace audio
