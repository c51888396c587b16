#pragma once

#include "audio/Node.h"

#include <atomic>
#include <memory>
#include <vector>

namespace audio {

// Linear gain with scheduled ramps. Gain 1 = unity, 0 = silent.
class FaderNode : public EffectNode
{
public:
    // One step of an automation: ramp from the gain at `start` (seconds after the automation
    // begins) to `target` over `duration` seconds; 0 jumps there at once.
    struct Ramp
    {
        float target = 1;
        double start = 0;
        double duration = 0;
    };

    static std::shared_ptr<FaderNode> make(float gain = 1.0f);

    // Any thread.
    void setGain(float g) { gainParam.store(g > 0 ? g : 0.0f); }
    // The gain last applied (follows the automation while one runs).
    float gain() const { return lastGain.load(); }

    // Main thread. Replaces any automation; `begin` is on the fader's input timeline.
    void scheduleAutomation(std::vector<Ramp> ramps, const AudioTime& begin);
    // Ends the automation, keeping the gain it reached.
    void stopAutomation();
    bool hasAutomation() const { return activeCurve.load() != nullptr; }

protected:
    FaderNode() = default;
    void process(const RenderContext& ctx, int64_t time, AudioBuffer& io) override;
    bool passesThrough() override
    {
        if (activeCurve.load(std::memory_order_acquire)) return false;
        const float g = gainParam.load(std::memory_order_relaxed);
        lastGain.store(g, std::memory_order_relaxed);
        return g == 1.0f;
    }

private:
    struct Segment
    {
        int64_t from, to;
        float g0, g1;
    };
    struct Curve
    {
        float initial = 1;
        std::vector<Segment> segments;
        float at(int64_t t) const;
    };
    std::atomic<float> gainParam{1.0f};
    std::atomic<float> lastGain{1.0f};
    std::shared_ptr<Curve> curve;
    std::atomic<const Curve*> activeCurve{nullptr};
};

} // namespace audio
