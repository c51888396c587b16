#pragma once

#include "foundation/Result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace media {

// Peaks of a sound file at several resolutions (each level half the one below, the finest a
// few hundred samples per point), read once and kept in the cache folder by the file's
// identity (path, size, modification time). Safe from any thread once loaded.
class WaveformSummary
{
public:
    // Loads the summary from the cache, or decodes the file once and stores it. A summary
    // still held elsewhere is shared, not loaded again. Any thread; long files are decoded in
    // parallel stretches.
    static fnd::Result<std::shared_ptr<const WaveformSummary>> load(const std::string& path);

    int channels() const { return channelCount; }
    int sampleRate() const { return rate; }
    int64_t frames() const { return frameCount; }
    double duration() const; // seconds

    // Largest magnitude (0..1, over all channels) in each of `points` equal stretches of
    // [startSeconds, endSeconds) of the file, from the coarsest level that still has at least
    // one point per stretch. Stretches outside the file are 0.
    std::vector<float> peaks(double startSeconds, double endSeconds, int points) const;

    // Level 0 is the finest; each level above has half as many points.
    int levels() const { return int(levelPeaks.size()); }
    int64_t framesPerPoint(int level) const { return finestFrames << level; }

    static constexpr int64_t finestFrames = 256;

private:
    struct Identity
    {
        std::string path; // absolute
        uint64_t size = 0;
        int64_t modified = 0; // nanoseconds since 1970
        bool operator==(const Identity&) const = default;
    };

    WaveformSummary() = default;
    static fnd::Result<std::shared_ptr<WaveformSummary>> scanFile(const Identity& id);
    // The summary kept in a cache file, or null when the file is missing, damaged or stale.
    static std::shared_ptr<WaveformSummary> fromCacheFile(const std::string& file,
                                                          const Identity& id);
    std::vector<uint8_t> cacheBytes() const;
    // Fills the levels above the finest one.
    void buildLevels();

    Identity identity;
    int channelCount = 0;
    int rate = 0;
    int64_t frameCount = 0;
    std::vector<std::vector<float>> levelPeaks; // [level][point]
};

} // namespace media
