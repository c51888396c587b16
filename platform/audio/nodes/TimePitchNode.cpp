#include "audio/nodes/TimePitchNode.h"

#include <rubberband/RubberBandStretcher.h>

#include <cmath>

namespace audio {

using RubberBand::RubberBandStretcher;

std::shared_ptr<TimePitchNode> TimePitchNode::make(float rate, float pitchCents, float overlap)
{
    std::shared_ptr<TimePitchNode> t(new TimePitchNode());
    t->setRate(rate);
    t->setPitch(pitchCents);
    t->setOverlap(overlap);
    return t;
}

TimePitchNode::~TimePitchNode() = default;

namespace {

// Live: the faster engine, so that many stretched clips fit in one callback. Offline: the finer
// engine with its high-quality pitch shift, at about three times the cost. The faster one beats
// on a held tone (a 1 kHz tone up 1239 cents dips by 20 dB for a fifth of a second, and half a
// 16-bit step of noise moves the dips by tens of dB) and, without smooth transients, leaves a
// dip after a sharp change of the sound; the finer one stays within a dB of its level. No
// setting of the faster engine does (high-quality or high-consistency pitch, any transients,
// independent phase, channels together): on held tones of 440 Hz to 3 kHz shifted by -700 to
// +1239 cents the best still dips by 4.8 dB, those without dips are up to 3.5 dB off their
// level, and its old options dip by 13 dB when only the tempo changes.
constexpr RubberBandStretcher::Options kLiveOptions = RubberBandStretcher::OptionProcessRealTime |
                                                      RubberBandStretcher::OptionEngineFaster |
                                                      RubberBandStretcher::OptionPitchHighSpeed;
constexpr RubberBandStretcher::Options kOfflineOptions =
    RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionEngineFiner |
    RubberBandStretcher::OptionPitchHighQuality;

std::unique_ptr<RubberBandStretcher> makeStretcher(const AudioFormat& f,
                                                   RubberBandStretcher::Options options)
{
    auto s = std::make_unique<RubberBandStretcher>(
        static_cast<size_t>(f.sampleRate), static_cast<size_t>(f.channels), options, 1.0, 1.0);
    s->setMaxProcessSize(kMaxFrames);
    return s;
}

} // namespace

RubberBandStretcher* TimePitchNode::stretcherFor(bool offline)
{
    if (!offline) return liveStretcher.get();
    if (!offlineStretcher) offlineStretcher = makeStretcher(format(), kOfflineOptions);
    return offlineStretcher.get();
}

void TimePitchNode::prepare(const AudioFormat& f)
{
    liveStretcher = makeStretcher(f, kLiveOptions);
    offlineStretcher.reset();
    stretcher = liveStretcher.get();
    scratch.allocate(f.channels, kMaxFrames);
    zeros.allocate(f.channels, kMaxFrames);
    zeros.setFrames(kMaxFrames);
    zeros.clear();
    stretching = false;
}

int64_t TimePitchNode::firstActiveFrame(int64_t time, int frames)
{
    if (stretching) return time;
    return Node::firstActiveFrame(time, frames);
}

void TimePitchNode::begin(float rate, float pitch)
{
    stretcher->reset();
    stretcher->setTimeRatio(1.0 / rate);
    stretcher->setPitchScale(std::pow(2.0, pitch / 1200.0));
    curRate = rate;
    curPitch = pitch;
    // Prime so that output lines up with input.
    size_t pad = stretcher->getPreferredStartPad();
    const float* z[kMaxChannels];
    for (int c = 0; c < format().channels; ++c)
        z[c] = zeros.channel(c);
    while (pad > 0) {
        size_t n = std::min<size_t>(pad, kMaxFrames);
        stretcher->process(z, n, false);
        pad -= n;
    }
    toDrop = static_cast<int64_t>(stretcher->getStartDelay());
    idleInput = 0;
    stretching = true;
}

const AudioBuffer& TimePitchNode::render(const RenderContext& ctx, int64_t time, int frames,
                                         AudioBuffer& out)
{
    Node* in = firstInput();
    const float rate = rateParam.load(std::memory_order_relaxed);
    const float pitch = pitchParam.load(std::memory_order_relaxed);
    out.clear();
    if (RubberBandStretcher* wanted = stretcherFor(ctx.offline); wanted != stretcher) {
        stretcher = wanted; // a render of the other kind: start afresh
        stretching = false;
    }
    if (!in || !stretcher) return out;

    int offset = 0;
    if (!stretching) {
        int64_t first = in->firstActiveFrame(time, frames);
        if (first >= time + frames) return out;
        if (rate == 1.0f && pitch == 0.0f) {
            const AudioBuffer& block = in->pull(ctx, time, frames);
            if (block.channels() == out.channels()) return block;
            out.copyFrom(block);
            out.setFrames(frames);
            return out;
        }
        offset = static_cast<int>(std::max<int64_t>(0, first - time));
        begin(rate, pitch);
        inTime = time + offset;
    }
    if (rate != curRate) {
        stretcher->setTimeRatio(1.0 / rate);
        curRate = rate;
    }
    if (pitch != curPitch) {
        stretcher->setPitchScale(std::pow(2.0, pitch / 1200.0));
        curPitch = pitch;
    }

    const int chans = format().channels;
    int produced = offset;
    for (int guard = 0; produced < frames && guard < 4096; ++guard) {
        int avail = stretcher->available();
        if (avail > 0) {
            if (toDrop > 0) {
                int n = static_cast<int>(std::min<int64_t>({toDrop, avail, kMaxFrames}));
                float* d[kMaxChannels];
                for (int c = 0; c < chans; ++c)
                    d[c] = scratch.channel(c);
                stretcher->retrieve(d, n);
                toDrop -= n;
                continue;
            }
            int n = std::min(avail, frames - produced);
            float* d[kMaxChannels];
            for (int c = 0; c < chans; ++c)
                d[c] = out.channel(c) + produced;
            produced += static_cast<int>(stretcher->retrieve(d, n));
            continue;
        }
        int need = static_cast<int>(stretcher->getSamplesRequired());
        int n = std::clamp(need, 1, kMaxFrames);
        const float* s[kMaxChannels];
        if (in->firstActiveFrame(inTime, n) >= inTime + n) {
            idleInput += n;
            for (int c = 0; c < chans; ++c)
                s[c] = zeros.channel(c);
        } else {
            idleInput = 0;
            const AudioBuffer& b = in->pull(ctx, inTime, n);
            for (int c = 0; c < chans; ++c)
                s[c] = b.channel(c % b.channels());
        }
        inTime += n;
        stretcher->process(s, n, false);
    }
    // Once the input has been silent for longer than the stretcher holds, stop stretching.
    if (idleInput > static_cast<int64_t>(stretcher->getStartDelay()) * 4 + 4 * kMaxFrames) {
        stretching = false;
    }
    return out;
}

} // namespace audio
