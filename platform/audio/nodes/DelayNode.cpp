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
    const float lpK = static_cast<float>(lowPassCoeff);
    const int n = io.frames();
    const int chans = std::min(io.channels(), format().channels);
    // In runs where neither position wraps, two channels at a time, so that their low-pass
    // recursions run side by side.
    int64_t w = writePos;
    int64_t r = w - d;
    if (r < 0) r += size;
    for (int done = 0; done < n;) {
        const int run = static_cast<int>(std::min<int64_t>({n - done, size - w, size - r}));
        for (int c0 = 0; c0 < chans; c0 += 2) {
            const int pair = std::min(2, chans - c0);
            float* x[2];
            float* wp[2];
            const float* rp[2];
            float lp[2];
            for (int k = 0; k < pair; ++k) {
                float* buf = line.data() + static_cast<size_t>(c0 + k) * size;
                x[k] = io.channel(c0 + k) + done;
                wp[k] = buf + w;
                rp[k] = buf + r;
                lp[k] = lowPass[c0 + k];
            }
            auto frame = [&](int k, int i) {
                const float delayed = rp[k][i];
                lp[k] += lpK * (delayed - lp[k]);
                float v = x[k][i] + fb * lp[k];
                if (std::abs(v) < 1e-20f) v = 0;
                wp[k][i] = v;
                x[k][i] = x[k][i] * dry + delayed * wet;
            };
            if (pair == 2)
                for (int i = 0; i < run; ++i) {
                    frame(0, i);
                    frame(1, i);
                }
            else
                for (int i = 0; i < run; ++i)
                    frame(0, i);
            for (int k = 0; k < pair; ++k)
                lowPass[c0 + k] = lp[k];
        }
        done += run;
        w += run;
        r += run;
        if (w == size) w = 0;
        if (r == size) r = 0;
    }
    writePos = (writePos + n) % size;
}

} // namespace audio
