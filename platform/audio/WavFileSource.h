#pragma once

#include "audio/SampleSource.h"

#include <memory>
#include <string>
#include <vector>

namespace audio {

// A WAV file of 8-, 16-, 24- or 32-bit integer or 32-bit float PCM, read in large sequential
// pieces that small reads then share, and converted in one pass: the same samples the FFmpeg
// decoders give, without their copies. Float samples laid out as asked for are read straight
// into the caller's array. A file cut short while it is read simply ends early.
class WavFileSource : public SampleSource
{
public:
    // Null when the file is not a WAV file this reader takes (then it is for the decoders).
    static std::shared_ptr<WavFileSource> open(const std::string& path);
    ~WavFileSource() override;
    WavFileSource(const WavFileSource&) = delete;
    WavFileSource& operator=(const WavFileSource&) = delete;

    AudioFormat format() const override { return fmt; }
    int64_t frames() const override { return total; }
    fnd::Status seek(int64_t frame) override;
    int64_t read(float* interleaved, int64_t frames) override;
    int64_t readPlanar(float* const* channels, int64_t frames) override;

    enum class Sample
    {
        U8,
        S16,
        S24,
        S32,
        F32
    };

private:
    WavFileSource() = default;
    // Reads and converts up to `frames` frames into `channels` or `interleaved`.
    int64_t readInto(float* const* channels, float* interleaved, int64_t frames);
    // Reads float frames from `pos` straight into `to`, in the file's layout.
    int64_t readDirect(float* to, int64_t frames);
    // Fills `chunk` from `pos`; false at the end of what the file still holds.
    bool refill();

    int fd = -1;
    int64_t dataOffset = 0;     // of the first frame
    std::vector<int16_t> chunk; // the file's bytes, typed for the common 16-bit case
    int64_t chunkFrom = 0;      // the first frame `chunk` holds
    int64_t chunkFrames = 0;    // and how many
    AudioFormat fmt;
    Sample sample = Sample::S16;
    int frameBytes = 0;
    int64_t total = 0;
    int64_t pos = 0;
};

} // namespace audio
