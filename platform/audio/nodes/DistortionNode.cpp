/*
 * Renders a lo-fi effect whose stages are set by a row of a constant table. run works in chunks:
 * pre-gain, decimator, ring modulator and waveshaper go into a scratch block per channel, then the
 * filters run over channel pairs, and last come the echo and the mix with the untouched input.
 * Decimator timing, carrier phase and the echo's write position are shared by the channels, while
 * held samples, filter memories and echo lines are kept per channel. prepare must run before the
 * first block, as it allocates the echo lines.
 */
#include "audio/nodes/DistortionNode.h"
#include "audio/WideLoops.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace audio {

namespace {

enum class Shape
{
    Soft,  // tanh
    Cubic, // x - x^3 / 3
    Hard,  // clip
};

// The settings of one preset. The table below is indexed directly by the Preset value, so its rows
// must stay in the order of that enum, and a new preset needs a row at the matching place.
struct PresetDesign
{
    int hold;      // decimator: each sample is held for this many frames
    int bits;      // decimator: word length, 0 = off
    float ringHz;  // ring modulator carrier
    float ringMix; // 0 ... 1
    float drive;   // waveshaper, 0 = off
    Shape shape;
    float lowPassHz;     // 0 = off
    float highPassHz;    // 0 = off
    float delayMs;       // 0 = off
    float delayFeedback; // 0 ... 0.9
    float delayMix;      // 0 ... 1
    // Applied to the effect only; the dry signal keeps its level.
    float outDb;
};

// Our own designs, one per preset name.
constexpr PresetDesign kPresets[DistortionNode::PresetCount] = {
    /* DrumsBitBrush */ {2, 6, 0, 0, 0.15f, Shape::Soft, 9000, 0, 0, 0, 0, 0},
    /* DrumsBufferBeats */ {1, 8, 0, 0, 0.3f, Shape::Soft, 0, 0, 45, 0.6f, 0.5f, -2},
    /* DrumsLoFi */ {4, 8, 0, 0, 0.3f, Shape::Soft, 4500, 80, 0, 0, 0, 0},
    /* MultiBrokenSpeaker */ {1, 0, 0, 0, 0.95f, Shape::Hard, 3500, 400, 0, 0, 0, -8},
    /* MultiCellphoneConcert */ {3, 8, 0, 0, 0.5f, Shape::Soft, 3400, 300, 0, 0, 0, -3},
    /* MultiDecimated1 */ {2, 10, 0, 0, 0, Shape::Soft, 0, 0, 0, 0, 0, 0},
    /* MultiDecimated2 */ {4, 8, 0, 0, 0, Shape::Soft, 0, 0, 0, 0, 0, 0},
    /* MultiDecimated3 */ {8, 6, 0, 0, 0, Shape::Soft, 0, 0, 0, 0, 0, -1},
    /* MultiDecimated4 */ {16, 4, 0, 0, 0, Shape::Soft, 0, 0, 0, 0, 0, -2},
    /* MultiDistortedFunk */ {1, 0, 0, 0, 0.6f, Shape::Soft, 6000, 120, 20, 0.3f, 0.3f, -4},
    /* MultiDistortedCubed */ {1, 0, 0, 0, 0.7f, Shape::Cubic, 0, 0, 0, 0, 0, -2},
    /* MultiDistortedSquared */ {1, 0, 0, 0, 1.0f, Shape::Hard, 0, 0, 0, 0, 0, -9},
    /* MultiEcho1 */ {1, 0, 0, 0, 0.1f, Shape::Soft, 0, 0, 250, 0.4f, 0.4f, 0},
    /* MultiEcho2 */ {1, 0, 0, 0, 0.1f, Shape::Soft, 7000, 0, 500, 0.55f, 0.45f, 0},
    /* MultiEchoTight1 */ {1, 0, 0, 0, 0.1f, Shape::Soft, 0, 0, 60, 0.3f, 0.4f, 0},
    /* MultiEchoTight2 */ {1, 0, 0, 0, 0.2f, Shape::Soft, 0, 0, 90, 0.5f, 0.4f, -1},
    /* MultiEverythingIsBroken */
    {6, 5, 120, 0.5f, 0.8f, Shape::Hard, 5000, 150, 30, 0.5f, 0.3f, -8},
    /* SpeechAlienChatter */ {1, 0, 400, 1.0f, 0, Shape::Soft, 0, 0, 15, 0.6f, 0.3f, 0},
    /* SpeechCosmicInterference */ {2, 8, 1200, 0.6f, 0, Shape::Soft, 0, 0, 120, 0.45f, 0.35f, -1},
    /* SpeechGoldenPi */ {1, 0, 314.159f, 0.7f, 0.2f, Shape::Soft, 0, 0, 0, 0, 0, 0},
    /* SpeechRadioTower */ {2, 7, 0, 0, 0.6f, Shape::Soft, 3000, 500, 0, 0, 0, -3},
    /* SpeechWaves */ {1, 0, 4, 1.0f, 0, Shape::Soft, 0, 0, 180, 0.3f, 0.25f, 0},
};

// Seconds of echo line per channel. It must exceed the longest delayMs in the table, now 500, or
// reads would reach past the line's start.
constexpr double kMaxDelay = 0.6;
// Frames handled stage by stage at a time; shorter than the shortest echo, so that a chunk
// never reads what it writes.
constexpr int kChunk = 256;

// tanh to within a few float steps, without branches, so that a loop of it vectorises:
// 1 - 2 / (e^(2|x|) + 1) with e^y = 2^n * 2^f, n whole and |f| <= 1/2, 2^f by its series.
[[gnu::always_inline]] inline float fastTanh(float x)
{
    // Beyond 9 the result is within a float step of 1 anyway. The limit also keeps n at 26 or
    // less, so the exponent built below cannot overflow.
    const float a = std::min(std::fabs(x), 9.0f);
    const float y = a * 2.8853900817779268f;         // 2|x| * log2(e)
    // Adding 1.5 * 2^23 leaves no mantissa bits for a fraction, so the sum is rounded to a whole
    // number, and subtracting gives it back. Compiler options that let float sums be regrouped
    // would cancel the pair and break this.
    const float n = (y + 12582912.0f) - 12582912.0f; // nearest whole number, in any vector unit
    const float f = (y - n) * 0.69314718055994531f;
    // The series up to the seventh power, from the highest term inwards. With the exponent at most
    // 0.35 in size, the first term left out is about 5e-9, below a float step.
    float p = 1.0f / 5040;
    p = p * f + 1.0f / 720;
    p = p * f + 1.0f / 120;
    p = p * f + 1.0f / 24;
    p = p * f + 1.0f / 6;
    p = p * f + 0.5f;
    p = p * f + 1.0f;
    p = p * f + 1.0f;
    // Makes 2^n by writing the biased exponent straight into the float's bits: n = 3 gives 130 <<
    // 23, which is 8.0.
    const float e = p * std::bit_cast<float>((static_cast<int32_t>(n) + 127) << 23);
    // The work was done on |x|, so the sign is put back here. For x = 0, e is 1 and the result is
    // exactly 0.
    return std::copysign(1.0f - 2.0f / (e + 1.0f), x);
}

// Inlined, so that it is built for each processor the caller is built for.
[[gnu::always_inline]] inline void shapeBlock(float* v, int n, float drive, Shape s)
{
    if (drive <= 0) return;
    // Gain into the curve: a drive of 0.15 gives 4, a drive of 1 gives 21.
    const float k = 1.0f + drive * 20.0f;
    switch (s) {
    case Shape::Soft: {
        // Scales the curve so that an input of 1 still comes out as 1, whatever the drive.
        const float norm = 1.0f / std::tanh(k);
        for (int i = 0; i < n; ++i)
            v[i] = fastTanh(k * v[i]) * norm;
        break;
    }
    case Shape::Cubic:
        for (int i = 0; i < n; ++i) {
            // The clamp keeps c where the cubic still rises; past 1 it would fold back. With drive
            // 0.7, k is 15, so inputs from 0.2 up give c = 1 and an output of 1.5 * (1 - 1/3) = 1.
            const float c = std::clamp(v[i] * k / 3.0f, -1.0f, 1.0f);
            v[i] = 1.5f * (c - c * c * c / 3.0f);
        }
        break;
    case Shape::Hard:
        for (int i = 0; i < n; ++i)
            v[i] = std::clamp(k * v[i], -1.0f, 1.0f);
        break;
    }
}

// The low-pass and then the high-pass over `N` channels in one loop, so that their recursions
// overlap instead of running one after another; each steps two frames at a time (by the
// square of its one-frame factor), so a frame waits on fewer operations.
template <int N, bool LowPass, bool HighPass, class State>
[[gnu::always_inline]] inline void filterBlock(float (*v)[kChunk], State* st, int n, float lpK,
                                               float hpR)
{
    const float a = 1.0f - lpK, a2 = a * a, ak = a * lpK;
    const float r2 = hpR * hpR;
    float lp[N], in[N], out[N];
    // The memories are worked on in local arrays and stored back at the end, so the loops need not
    // go through st for each frame.
    for (int c = 0; c < N; ++c) {
        lp[c] = st[c].lowPass;
        in[c] = st[c].highPassIn;
        out[c] = st[c].highPassOut;
    }
    int i = 0;
    for (; i + 1 < n; i += 2)
        for (int c = 0; c < N; ++c) {
            float x1 = v[c][i], x2 = v[c][i + 1];
            if constexpr (LowPass) {
                const float y1 = a * lp[c] + lpK * x1;
                lp[c] = a2 * lp[c] + (ak * x1 + lpK * x2);
                x1 = y1;
                x2 = lp[c];
            }
            if constexpr (HighPass) {
                // The high-pass takes its differences from the low-pass's output, so the order of
                // these two blocks matters.
                const float d1 = x1 - in[c], d2 = x2 - x1;
                const float h1 = hpR * out[c] + hpR * d1;
                // The one-frame step is out = hpR * (out + x - previous x). Putting h1 into the
                // second step gives this form, which depends only on the old out and not on h1.
                out[c] = r2 * out[c] + (r2 * d1 + hpR * d2);
                in[c] = x2;
                x1 = h1;
                x2 = out[c];
            }
            v[c][i] = x1;
            v[c][i + 1] = x2;
        }
    // Takes the last frame when n is odd, with the plain one-frame steps.
    for (; i < n; ++i)
        for (int c = 0; c < N; ++c) {
            float x = v[c][i];
            if constexpr (LowPass) x = lp[c] = a * lp[c] + lpK * x;
            if constexpr (HighPass) {
                out[c] = hpR * out[c] + hpR * (x - in[c]);
                in[c] = x;
                x = out[c];
            }
            v[c][i] = x;
        }
    for (int c = 0; c < N; ++c) {
        st[c].lowPass = lp[c];
        st[c].highPassIn = in[c];
        st[c].highPassOut = out[c];
    }
}

template <int N, class State>
[[gnu::always_inline]] inline void filterBlock(float (*v)[kChunk], State* st, int n, bool lowPass,
                                               float lpK, bool highPass, float hpR)
{
    // Picks the filters once per chunk, so the loops carry no tests. With both off the samples
    // stay as they are. The memory of a filter that is off stands still, which does no harm
    // because a preset change clears it.
    if (lowPass && highPass)
        filterBlock<N, true, true>(v, st, n, lpK, hpR);
    else if (lowPass)
        filterBlock<N, true, false>(v, st, n, lpK, hpR);
    else if (highPass)
        filterBlock<N, false, true>(v, st, n, lpK, hpR);
}

} // namespace

std::shared_ptr<DistortionNode> DistortionNode::make(float wetDryMix, float preGainDb)
{
    std::shared_ptr<DistortionNode> d(new DistortionNode());
    d->setWetDryMix(wetDryMix);
    d->setPreGain(preGainDb);
    return d;
}

void DistortionNode::prepare(const AudioFormat& f)
{
    lineSize = static_cast<int64_t>(kMaxDelay * f.sampleRate) + 2;
    line.assign(static_cast<size_t>(lineSize) * f.channels, 0.0f);
    // No preset has this number, so the next run clears the filter memories and the decimator's
    // count.
    current = -1;
}

int64_t DistortionNode::tailFrames() const
{
    const PresetDesign& p = kPresets[presetParam.load()];
    if (p.delayMs <= 0) return 0;
    // The floor of 0.01 keeps the logarithm finite for an echo without feedback. MultiEcho1, with
    // 250 ms and 0.4, needs about 11.3 repeats, a tail of about 3.1 s.
    double repeats = std::log(3.2e-5) / std::log(std::max(0.01f, p.delayFeedback));
    return static_cast<int64_t>(p.delayMs / 1000.0 * (repeats + 1) * format().sampleRate) + 1;
}

void DistortionNode::process(const RenderContext&, int64_t, AudioBuffer& io)
{
    run(io, io);
}

void DistortionNode::processInto(const RenderContext&, int64_t, const AudioBuffer& in,
                                 AudioBuffer& out)
{
    out.setFrames(in.frames());
    run(in, out);
}

AUDIO_WIDE_LOOP void DistortionNode::run(const AudioBuffer& in, AudioBuffer& io)
{
    const int preset = presetParam.load(std::memory_order_relaxed);
    const PresetDesign& p = kPresets[preset];
    // A new preset starts from silence, so that echoes and held samples of the old one are not
    // heard through the new settings. The carrier's phase runs on.
    if (preset != current) {
        current = preset;
        std::fill(line.begin(), line.end(), 0.0f);
        for (auto& c : chan)
            c = {};
        holdCount = 0;
    }
    const double fs = format().sampleRate;
    const float wet = mixParam.load(std::memory_order_relaxed) / 100.0f;
    const float dry = 1.0f - wet;
    const float pre = std::pow(10.0f, preGainParam.load(std::memory_order_relaxed) / 20.0f);
    const float out = std::pow(10.0f, p.outDb / 20.0f);
    // Steps per unit of amplitude: 4 bits give 8, so a sample of 0.3 becomes round(2.4) / 8 =
    // 0.25.
    const float q = p.bits > 0 ? std::pow(2.0f, static_cast<float>(p.bits - 1)) : 0.0f;
    const float lpK =
        p.lowPassHz > 0
            ? static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * p.lowPassHz / fs))
            : 1.0f;
    // The factor nears 1 as the cutoff falls: 300 Hz at 48 kHz gives about 0.96.
    const float hpR =
        p.highPassHz > 0 ? static_cast<float>(std::exp(-2.0 * std::numbers::pi * p.highPassHz / fs))
                         : 0.0f;
    const double ringStep = 2.0 * std::numbers::pi * p.ringHz / fs;
    const int64_t delay = std::max<int64_t>(1, static_cast<int64_t>(p.delayMs / 1000.0 * fs));
    const int chans = std::min(io.channels(), format().channels);
    const int holdFrames = std::max(1, p.hold);
    const bool decimates = q > 0 || holdFrames > 1;
    // Echoes shorter than a chunk are rendered a frame at a time.
    const int chunk = p.delayMs > 0 ? static_cast<int>(std::min<int64_t>(kChunk, delay)) : kChunk;

    for (int c = chans; c < io.channels(); ++c)
        if (&in != &io) std::memcpy(io.channel(c), in.channel(c), sizeof(float) * io.frames());
    float take[kChunk];
    float ring[kChunk];
    float echo[kChunk];
    float v[2][kChunk];
    // A chunk is 256 frames, or as long as the echo if that is shorter: 15 ms at 8 kHz gives
    // chunks of 120.
    for (int from = 0; from < io.frames(); from += chunk) {
        const int n = std::min(chunk, io.frames() - from);
        // What all channels share: which frames the decimator takes, the ring carrier.
        if (decimates) {
            int hold = holdCount;
            for (int i = 0; i < n; ++i) {
                // With a hold of 4 the pattern is 1, 0, 0, 0. holdCount carries it across chunks
                // and blocks, and a hold of 1 takes each frame, so that word length alone can be
                // reduced.
                take[i] = hold == 0 ? 1.0f : 0.0f;
                if (++hold == holdFrames) hold = 0;
            }
            holdCount = hold;
        }
        if (p.ringMix > 0) {
            double phase = ringPhase;
            for (int i = 0; i < n; ++i) {
                ring[i] = static_cast<float>(std::sin(phase));
                phase += ringStep;
                // Keeps the phase small, so that it does not lose precision over a long run.
                if (phase > 2.0 * std::numbers::pi) phase -= 2.0 * std::numbers::pi;
            }
            ringPhase = phase;
        } else {
            ringPhase = std::fmod(ringPhase + ringStep * n, 2.0 * std::numbers::pi);
        }
        // Where the chunk's echoes are read; the line may wrap inside the chunk.
        int64_t r = writePos - delay;
        if (r < 0) r += lineSize;
        // Frames that fit before the end of the line; the rest come from its start. With 100
        // frames left and n = 256, the copy below splits into 100 and 156.
        const int readRun = static_cast<int>(std::min<int64_t>(n, lineSize - r));
        const int writeRun = static_cast<int>(std::min<int64_t>(n, lineSize - writePos));
        // Two channels at a time, so that their filters run side by side.
        for (int c0 = 0; c0 < chans; c0 += 2) {
            const int pair = std::min(2, chans - c0);
            for (int k = 0; k < pair; ++k) {
                Channel& st = chan[c0 + k];
                const float* x = in.channel(c0 + k) + from;
                float* w = v[k];
                for (int i = 0; i < n; ++i)
                    w[i] = x[i] * pre;
                if (decimates) {
                    float held = st.held;
                    for (int i = 0; i < n; ++i) {
                        // Between taken frames the last value repeats; st.held carries it into the
                        // next chunk.
                        if (take[i] != 0.0f) held = q > 0 ? std::round(w[i] * q) / q : w[i];
                        w[i] = held;
                    }
                    st.held = held;
                }
                if (p.ringMix > 0)
                    for (int i = 0; i < n; ++i)
                        w[i] = w[i] * (1.0f - p.ringMix) + w[i] * ring[i] * p.ringMix;
                shapeBlock(w, n, p.drive, p.shape);
            }
            const bool lowPass = p.lowPassHz > 0, highPass = p.highPassHz > 0;
            if (pair == 2)
                filterBlock<2>(v, chan + c0, n, lowPass, lpK, highPass, hpR);
            else
                filterBlock<1>(v, chan + c0, n, lowPass, lpK, highPass, hpR);
            for (int k = 0; k < pair; ++k) {
                const int c = c0 + k;
                const float* x = in.channel(c) + from;
                float* y = io.channel(c) + from;
                float* w = v[k];
                if (p.delayMs > 0) {
                    // A chunk is never longer than the echo: it reads only what earlier
                    // chunks wrote.
                    float* buf = line.data() + static_cast<size_t>(c) * lineSize;
                    // Both parts are copied out before anything is written, so the loop below
                    // works on a straight array even when the line wraps.
                    std::memcpy(echo, buf + r, sizeof(float) * readRun);
                    std::memcpy(echo + readRun, buf, sizeof(float) * (n - readRun));
                    const float fb = p.delayFeedback, mixIn = p.delayMix;
                    for (int i = 0; i < n; ++i) {
                        // The value to store is formed before w[i] is overwritten by the mix, so
                        // the line gets the filtered signal plus feedback and not the mixed
                        // output. echo then serves as the buffer to write back.
                        const float s = w[i] + echo[i] * fb;
                        w[i] = w[i] * (1.0f - mixIn) + echo[i] * mixIn;
                        echo[i] = std::abs(s) < 1e-20f ? 0.0f : s;
                    }
                    std::memcpy(buf + writePos, echo, sizeof(float) * writeRun);
                    std::memcpy(buf, echo + writeRun, sizeof(float) * (n - writeRun));
                }
                // x is the input before pre-gain. It may be the same memory as y, which is why
                // output is written only here, after the other stages have read the input.
                for (int i = 0; i < n; ++i)
                    y[i] = x[i] * dry + w[i] * out * wet;
            }
        }
        // Moves on only after all channels are done, since they share this position.
        writePos = (writePos + n) % lineSize;
    }
}

} // namespace audio
