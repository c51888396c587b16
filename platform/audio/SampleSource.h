#pragma once

#include "audio/AudioFormat.h"
#include "foundation/Result.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace audio {

// Frames of sound that a file player reads: a decoded file, or samples held in memory.
// Not thread-safe; one reader at a time.
class SampleSource
{
public:
    virtual ~SampleSource() = default;
    virtual AudioFormat format() const = 0;
    virtual int64_t frames() const = 0;
    // Sample-accurate.
    virtual fnd::Status seek(int64_t frame) = 0;
    // Reads up to `frames` interleaved frames; 0 at the end.
    virtual int64_t read(float* interleaved, int64_t frames) = 0;
    // Reads up to `frames` frames into one array per channel; -1 when the source only reads
    // interleaved frames.
    virtual int64_t readPlanar(float* const* /*channels*/, int64_t /*frames*/) { return -1; }
};

// Interleaved samples in memory.
class MemorySource : public SampleSource
{
public:
    MemorySource(AudioFormat format, std::vector<float> interleaved)
        : fmt(format), samples(std::move(interleaved))
    {
    }
    AudioFormat format() const override { return fmt; }
    int64_t frames() const override { return static_cast<int64_t>(samples.size()) / fmt.channels; }
    fnd::Status seek(int64_t frame) override
    {
        if (frame < 0 || frame > frames()) return fnd::Status::failure("seek beyond the end");
        pos = frame;
        return fnd::Status::success();
    }
    int64_t read(float* out, int64_t n) override
    {
        int64_t take = std::max<int64_t>(0, std::min(n, frames() - pos));
        std::copy(samples.begin() + pos * fmt.channels,
                  samples.begin() + (pos + take) * fmt.channels, out);
        pos += take;
        return take;
    }

private:
    AudioFormat fmt;
    std::vector<float> samples;
    int64_t pos = 0;
};

// Opens a sound file for reading: plain PCM WAV files directly from memory-mapped pages,
// everything else through the FFmpeg decoders of the media library.
fnd::Result<std::shared_ptr<SampleSource>> openFileSource(const std::string& path);

} // namespace audio
