#pragma once

#include "foundation/Result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace media {

// The outline of a sound file: per channel, the largest magnitude (0..1) within each of
// `points` equal stretches of the file.
struct Waveform
{
    int channels = 0;
    int sampleRate = 0;
    int64_t frames = 0;
    std::vector<std::vector<float>> peaks; // [channel][point]

    size_t points() const { return peaks.empty() ? 0 : peaks.front().size(); }
};

// Decodes files into waveforms. Long files are decoded in parallel stretches. Results are kept
// (by path, size, modification time and resolution), so a redraw does not decode again.
// Safe from any thread.
class WaveformReader
{
public:
    static fnd::Result<std::shared_ptr<const Waveform>> read(const std::string& path, int points);
    static void clearCache();
};

} // namespace media
