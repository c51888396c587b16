#pragma once

#include "audio/Node.h"

#include <atomic>
#include <memory>
#include <vector>

namespace audio {

// Echo: delay time 0 ... 5 s, feedback -100 ... 100 %, wet/dry 0 ... 100 %, with a 15 kHz
// low-pass in the feedback path. The shortest loop is one frame, so a time of 0 stays stable.
class DelayNode : public EffectNode
{
public:
    static constexpr double kMaxTime = 5.0;
    static std::shared_ptr<DelayNode> make();

    // Any thread; values are clamped to their ranges.
    void setDelayTime(float seconds)
    {
        timeParam.store(std::clamp(seconds, 0.0f, float(kMaxTime)));
    }
    void setFeedback(float percent) { feedbackParam.store(std::clamp(percent, -100.0f, 100.0f)); }
    void setWetDryMix(float percent) { mixParam.store(std::clamp(percent, 0.0f, 100.0f)); }
    float delayTime() const { return timeParam.load(); }
    float feedback() const { return feedbackParam.load(); }
    float wetDryMix() const { return mixParam.load(); }
    float lowPassCutoff() const { return 15000.0f; }

protected:
    DelayNode() = default;
    void prepare(const AudioFormat& f) override;
    void process(const RenderContext& ctx, int64_t time, AudioBuffer& io) override;
    void processInto(const RenderContext& ctx, int64_t time, const AudioBuffer& in,
                     AudioBuffer& out) override;
    int64_t tailFrames() const override;

private:
    // Processes `in` into `io`, which may be the same buffer.
    void run(const AudioBuffer& in, AudioBuffer& io);

    std::atomic<float> timeParam{1.0f};
    std::atomic<float> feedbackParam{50.0f};
    std::atomic<float> mixParam{100.0f};
    // Render thread.
    std::vector<float> line; // channels x size
    int64_t size = 1;
    int64_t writePos = 0;
    float lowPass[kMaxChannels] = {};
    double lowPassCoeff = 1;
};

} // namespace audio
