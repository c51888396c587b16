/*
 * Renders an echo through one circular line per channel, all held in a single array with a shared
 * write position. Both process variants end in run, which reads the line one delay time behind the
 * write position, sends that sound out as the wet part and stores the input plus the low-passed,
 * scaled echo. prepare has to come first, since it sizes the line from the sample rate. The
 * settings are atomics read once per run, so a change is heard from the next block on.
 */
#include "audio/nodes/DelayNode.h"
#include "audio/WideLoops.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace audio {

std::shared_ptr<DelayNode> DelayNode::make()
{
    return std::shared_ptr<DelayNode>(new DelayNode());
}

void DelayNode::prepare(const AudioFormat& f)
{
    // At 48 kHz this gives 240002 frames, so the longest delay of 240000 still fits under the size
    // - 1 limit in run.
    size = static_cast<int64_t>(std::ceil(kMaxTime * f.sampleRate)) + 2;
    line.assign(static_cast<size_t>(size) * f.channels, 0.0f);
    writePos = 0;
    std::fill(std::begin(lowPass), std::end(lowPass), 0.0f);
    // The cutoff has to stay below half the sample rate: it is 15000 Hz at 48 kHz but 9922.5 Hz at
    // 22.05 kHz.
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
    // With 1 s and 50 % feedback, repeats is about 14.9 and the tail about 15.9 s. Feedback close
    // to 100 % hardly decays, so the minute decides.
    return static_cast<int64_t>(std::min(60.0, t * (repeats + 1)) * rate) + 1;
}

void DelayNode::process(const RenderContext&, int64_t, AudioBuffer& io)
{
    run(io, io);
}

void DelayNode::processInto(const RenderContext&, int64_t, const AudioBuffer& in, AudioBuffer& out)
{
    out.setFrames(in.frames());
    run(in, out);
}

AUDIO_WIDE_LOOP void DelayNode::run(const AudioBuffer& in, AudioBuffer& io)
{
    const int64_t d = std::clamp<int64_t>(
        std::llround(timeParam.load(std::memory_order_relaxed) * format().sampleRate), 1, size - 1);
    const float fb = feedbackParam.load(std::memory_order_relaxed) / 100.0f;
    const float wet = mixParam.load(std::memory_order_relaxed) / 100.0f;
    const float dry = 1.0f - wet;
    const float k = static_cast<float>(lowPassCoeff);
    const float a = 1.0f - k;
    const int n = io.frames();
    const int chans = std::min(io.channels(), format().channels);
    for (int c = chans; c < io.channels() && &in != &io; ++c)
        std::memcpy(io.channel(c), in.channel(c), sizeof(float) * n);
    // In runs where neither position wraps. A run no longer than the delay reads only what
    // earlier runs wrote: the low-pass first, two frames a step, then the rest in one pass.
    // Shorter echoes go frame by frame.
    constexpr int kSlice = 256;
    const int longest = static_cast<int>(std::min<int64_t>(d, kSlice));
    const bool inSlices = longest >= 16;
    int64_t w = writePos;
    int64_t r = w - d;
    if (r < 0) r += size;
    for (int done = 0; done < n;) {
        int len = static_cast<int>(std::min<int64_t>({n - done, size - w, size - r}));
        if (inSlices) len = std::min(len, longest);
        for (int c = 0; c < chans; ++c) {
            float* buf = line.data() + static_cast<size_t>(c) * size;
            const float* x = in.channel(c) + done;
            float* y = io.channel(c) + done;
            float* wp = buf + w;
            const float* rp = buf + r;
            float lp = lowPass[c];
            if (inSlices) {
                float filtered[kSlice];
                int i = 0;
                const float a2 = a * a, ak = a * k;
                for (; i + 1 < len; i += 2) {
                    filtered[i] = a * lp + k * rp[i];
                    // Two steps of lp = a * lp + k * x multiplied out, so that lp does not wait
                    // for filtered[i].
                    lp = a2 * lp + (ak * rp[i] + k * rp[i + 1]);
                    filtered[i + 1] = lp;
                }
                if (i < len) lp = filtered[i] = a * lp + k * rp[i];
                for (i = 0; i < len; ++i) {
                    const float v = x[i] + fb * filtered[i];
                    const float delayed = rp[i];
                    // Tiny values are stored as zero, or a fading echo would go round as slow
                    // denormals.
                    wp[i] = std::abs(v) < 1e-20f ? 0.0f : v;
                    y[i] = x[i] * dry + delayed * wet;
                }
            } else {
                // A run may be longer than the delay here, so a frame can read what an earlier
                // frame of the same run wrote. This loop must keep its order.
                for (int i = 0; i < len; ++i) {
                    const float delayed = rp[i];
                    lp += k * (delayed - lp);
                    const float v = x[i] + fb * lp;
                    wp[i] = std::abs(v) < 1e-20f ? 0.0f : v;
                    y[i] = x[i] * dry + delayed * wet;
                }
            }
            lowPass[c] = lp;
        }
        done += len;
        w += len;
        r += len;
        if (w == size) w = 0;
        if (r == size) r = 0;
    }
    writePos = (writePos + n) % size;
}

} // namespace audio
