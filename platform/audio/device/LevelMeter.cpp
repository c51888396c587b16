/*
 * Gathers squared sums and peaks per channel on the audio thread and turns them into decibels on
 * the consumer's. accumulate() adds to atomics; update() takes them, resets them to zero and
 * stores the results in plain members, so update() and the two getters belong on the same thread.
 */
#include "audio/device/LevelMeter.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

float toDb(double power)
{
    // Written this way round so that NaN reads as silence, as zero does. A power of 0.25 gives
    // about -6 dB.
    if (!(power > 0)) return LevelMeter::kSilenceDb;
    return std::max(LevelMeter::kSilenceDb, static_cast<float>(10.0 * std::log10(power)));
}

} // namespace

void LevelMeter::accumulate(const float* in, int n, int channels)
{
    channels = std::clamp(channels, 1, kMaxChannels);
    for (int c = 0; c < channels; ++c) {
        double sum = 0;
        float top = 0;
        for (int i = 0; i < n; ++i) {
            const float v = in[static_cast<size_t>(i) * channels + c];
            sum += static_cast<double>(v) * v;
            top = std::max(top, std::fabs(v));
        }
        sumSquares[c].fetch_add(sum, std::memory_order_relaxed);
        float seen = peaks[c].load(std::memory_order_relaxed);
        // A failed exchange reloads seen, so a larger peak is never replaced by a smaller one.
        while (top > seen &&
               !peaks[c].compare_exchange_weak(seen, top, std::memory_order_relaxed)) {
        }
    }
    // Added last with release: an update() that takes these frames also sees their sums and peaks.
    frames.fetch_add(n, std::memory_order_release);
}

void LevelMeter::update()
{
    const int64_t n = frames.exchange(0, std::memory_order_acq_rel);
    if (n <= 0) {
        if (!updated) {
            average.fill(kSilenceDb);
            peak.fill(kSilenceDb);
            updated = true;
        }
        return;
    }
    for (int c = 0; c < kMaxChannels; ++c) {
        const double sum = sumSquares[c].exchange(0, std::memory_order_relaxed);
        const float top = peaks[c].exchange(0, std::memory_order_relaxed);
        average[c] = toDb(sum / static_cast<double>(n));
        // Squared because toDb() expects power: a peak of 0.5 becomes 0.25. Channels that got no
        // samples hold 0 and read kSilenceDb.
        peak[c] = toDb(static_cast<double>(top) * top);
    }
    updated = true;
}

float LevelMeter::averagePower(int channel) const
{
    if (!updated || channel < 0 || channel >= kMaxChannels) return kSilenceDb;
    return average[channel];
}

float LevelMeter::peakPower(int channel) const
{
    if (!updated || channel < 0 || channel >= kMaxChannels) return kSilenceDb;
    return peak[channel];
}

} // namespace audio
