#pragma once

#include "audio/AudioBuffer.h"
#include "audio/Engine.h"
#include "audio/SampleSource.h"
#include "audio/nodes/FilePlayerNode.h"
#include "audio/nodes/MixerNode.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace audiotest {

// Interleaved fixtures whose samples show offsets, gains and pitch exactly.
// Staircase: frame i holds (i + 1) / scale on every channel (never 0, so silence shows).
inline std::vector<float> staircase(int64_t frames, int channels = 2, float scale = 1 << 20)
{
    std::vector<float> v(static_cast<size_t>(frames) * channels);
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[i * channels + c] = static_cast<float>(i + 1) / scale;
    return v;
}

inline std::vector<float> sine(double hz, double rate, int64_t frames, int channels = 2,
                               float amp = 0.5f)
{
    std::vector<float> v(static_cast<size_t>(frames) * channels);
    for (int64_t i = 0; i < frames; ++i) {
        float s = amp * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * i / rate));
        for (int c = 0; c < channels; ++c)
            v[i * channels + c] = s;
    }
    return v;
}

// One-frame clicks of 0.5 every `period` frames, from frame 0.
inline std::vector<float> clicks(int64_t frames, int64_t period, int channels = 2)
{
    std::vector<float> v(static_cast<size_t>(frames) * channels, 0.0f);
    for (int64_t i = 0; i < frames; i += period)
        for (int c = 0; c < channels; ++c)
            v[i * channels + c] = 0.5f;
    return v;
}

inline std::shared_ptr<audio::FilePlayerNode> player(std::vector<float> samples,
                                                     audio::AudioFormat f = {44100, 2})
{
    return audio::FilePlayerNode::make(
        std::make_shared<audio::MemorySource>(f, std::move(samples)));
}

// An engine rendering manually at `f`, started.
inline std::unique_ptr<audio::Engine> manualEngine(audio::AudioFormat f = {44100, 2},
                                                   int maxFrames = 4096)
{
    auto e = std::make_unique<audio::Engine>();
    (void)e->enableManualRendering(f, maxFrames);
    (void)e->start();
    return e;
}

// Renders `frames` of the engine's output in blocks of `block`; interleaved.
inline std::vector<float> renderAll(audio::Engine& e, int64_t frames, int block = 4096)
{
    const int ch = e.format().channels;
    audio::AudioBuffer buf(ch, block);
    std::vector<float> out;
    out.reserve(static_cast<size_t>(frames) * ch);
    for (int64_t done = 0; done < frames;) {
        int n = static_cast<int>(std::min<int64_t>(block, frames - done));
        if (!e.renderOffline(n, buf)) return out;
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < ch; ++c)
                out.push_back(buf.channel(c)[i]);
        done += n;
    }
    return out;
}

// One channel of interleaved samples.
inline std::vector<float> channel(const std::vector<float>& v, int channels, int c)
{
    std::vector<float> out(v.size() / channels);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = v[i * channels + c];
    return out;
}

inline double rms(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min(to, v.size());
    double s = 0;
    for (size_t i = from; i < to; ++i)
        s += double(v[i]) * v[i];
    return to > from ? std::sqrt(s / double(to - from)) : 0.0;
}

// How a level holds over [from, to) of a mono signal, in windows of `window` frames: the
// median window's RMS and the quietest and loudest windows', in dB.
struct WindowLevels
{
    double median = -INFINITY, lowest = -INFINITY, highest = -INFINITY;
};

inline WindowLevels windowLevels(const std::vector<float>& v, size_t window, size_t from, size_t to)
{
    std::vector<double> db;
    for (size_t at = from; at + window <= std::min(to, v.size()); at += window)
        db.push_back(20 * std::log10(rms(v, at, at + window)));
    if (db.empty()) return {};
    std::sort(db.begin(), db.end());
    return {db[db.size() / 2], db.front(), db.back()};
}

// Frequency from upward zero crossings of a mono signal.
inline double frequency(const std::vector<float>& v, double rate, size_t from, size_t to)
{
    to = std::min(to, v.size());
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (v[i - 1] < 0 && v[i] >= 0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) * rate / double(last - first) : 0.0;
}

// The amplitude of a `hz` sine in a mono signal over [from, to): exact when the stretch holds
// whole periods, so that tones of other such frequencies do not leak in.
inline double amplitude(const std::vector<float>& v, double rate, double hz, size_t from, size_t to)
{
    to = std::min(to, v.size());
    double re = 0, im = 0;
    for (size_t i = from; i < to; ++i) {
        const double phase = 2 * std::numbers::pi * hz * double(i - from) / rate;
        re += v[i] * std::cos(phase);
        im -= v[i] * std::sin(phase);
    }
    return to > from ? 2 * std::hypot(re, im) / double(to - from) : 0.0;
}

// Index of the first sample with magnitude above `level`, or -1.
inline int64_t onset(const std::vector<float>& v, float level = 1e-9f, size_t from = 0)
{
    for (size_t i = from; i < v.size(); ++i)
        if (std::abs(v[i]) > level) return static_cast<int64_t>(i);
    return -1;
}

} // namespace audiotest
