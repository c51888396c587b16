#pragma once

#include "audio/Node.h"

#include <atomic>
#include <memory>

namespace RubberBand {
class RubberBandStretcher;
}

namespace audio {

// Changes speed without changing pitch (rate 1/32 ... 32) and pitch without changing speed
// (-2400 ... 2400 cents), through Rubber Band. At rate 1 and pitch 0 the signal passes bit for
// bit. Manual (offline) rendering uses Rubber Band's finer engine, which keeps the level of held
// tones and across a sharp change of the sound (the faster live engine dips by several dB at
// either, more at some shifts than others). The node keeps its own input timeline: upstream
// sources that start at time T are stretched from T on, so they begin sounding at T on the
// output.
class TimePitchNode : public Node
{
public:
    static std::shared_ptr<TimePitchNode> make(float rate = 1.0f, float pitchCents = 0.0f,
                                               float overlap = 8.0f);
    ~TimePitchNode() override;

    // Any thread; clamped to their ranges.
    void setRate(float r) { rateParam.store(std::clamp(r, 1.0f / 32.0f, 32.0f)); }
    void setPitch(float cents) { pitchParam.store(std::clamp(cents, -2400.0f, 2400.0f)); }
    void setOverlap(float o) { overlapParam.store(std::clamp(o, 3.0f, 32.0f)); }
    float rate() const { return rateParam.load(); }
    float pitch() const { return pitchParam.load(); }
    float overlap() const { return overlapParam.load(); }

    int64_t firstActiveFrame(int64_t time, int frames) override;

protected:
    TimePitchNode() = default;
    void prepare(const AudioFormat& f) override;
    const AudioBuffer& render(const RenderContext& ctx, int64_t time, int frames,
                              AudioBuffer& out) override;

private:
    void begin(float rate, float pitch);
    // Render thread: the stretcher for this kind of render; the offline one is made on the
    // first offline block (manual rendering runs on a thread that may allocate).
    RubberBand::RubberBandStretcher* stretcherFor(bool offline);
    std::atomic<float> rateParam{1.0f};
    std::atomic<float> pitchParam{0.0f};
    std::atomic<float> overlapParam{8.0f};
    // Render thread.
    std::unique_ptr<RubberBand::RubberBandStretcher> liveStretcher;
    std::unique_ptr<RubberBand::RubberBandStretcher> offlineStretcher;
    RubberBand::RubberBandStretcher* stretcher = nullptr; // the one in use
    AudioBuffer scratch;
    AudioBuffer zeros;
    bool stretching = false;
    float curRate = 1, curPitch = 0;
    int64_t inTime = 0;
    int64_t toDrop = 0;
    int64_t idleInput = 0;
};

} // namespace audio
