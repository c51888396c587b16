#include "audio/nodes/DelayNode.h"

#include <cmath>
#include <numbers>

namespace audio {

std::shared_ptr<DelayNode> DelayNode::make()
{
    return std::shared_ptr<DelayNode>(new DelayNode());
}

void DelayNode::prepare(const AudioFormat& f)
{
    size = static_cast<int64_t>(std::ceil(kMaxTime * f.sampleRate)) + 2;
    line.assign(static_cast<size_t>(size) * f.channels, 0.0f);
    writePos = 0;
    std::fill(std::begin(lowPass), std::end(lowPass), 0.0f);
    const double fc = std::min(15000.0, 0.45 * f.sampleRate);
    lowPassCoeff = 1.0 - std::exp(-2.0 * std::numbers::pi * fc / f.sampleRate);
}

int64_t DelayNode::tailFrames() const
{
    const double rate = format().sampleRate;
    const double t = std::max<double>(timeParam.load(), 1.0 / rate);
    const double fb = std::abs(feedbackParam.load()) / 100.0;
    // Until the echoes fall below -90 dB, at most a minute.
    double repeats = fb <= 1e-3 ? 1.0 : (fb >= 0.999 ? 1e9 : std::log(3.2e-5) / std::log(fb));
    return static_cast<int64_t>(std::min(60.0, t * (repeats + 1)) * rate) + 1;
}

void DelayNode::process(const RenderContext&, int64_t, AudioBuffer& io)
{
    const int64_t d = std::clamp<int64_t>(
        std::llround(timeParam.load(std::memory_order_relaxed) * format().sampleRate), 1, size - 1);
    const float fb = feedbackParam.load(std::memory_order_relaxed) / 100.0f;
    const float wet = mixParam.load(std::memory_order_relaxed) / 100.0f;
    const float dry = 1.0f - wet;
    const float k = static_cast<float>(lowPassCoeff);
    const int n = io.frames();
    const int chans = std::min(io.channels(), format().channels);
    for (int c = 0; c < chans; ++c) {
        float* x = io.channel(c);
        float* buf = line.data() + static_cast<size_t>(c) * size;
        float lp = lowPass[c];
        int64_t w = writePos;
        int64_t r = w - d;
        if (r < 0) r += size;
        for (int i = 0; i < n; ++i) {
            const float delayed = buf[r];
            lp += k * (delayed - lp);
            float v = x[i] + fb * lp;
            if (std::abs(v) < 1e-20f) v = 0;
            buf[w] = v;
            x[i] = x[i] * dry + delayed * wet;
            if (++w == size) w = 0;
            if (++r == size) r = 0;
        }
        lowPass[c] = lp;
    }
    writePos = (writePos + n) % size;
}

} // namespace audio
