#pragma once

#include "foundation/Result.h"

#include <cstdint>
#include <memory>
#include <string>

namespace media {

// Rate and channel count of the frames a reader gives; 0 keeps the file's own.
struct PcmFormat
{
    int sampleRate = 0;
    int channels = 0;
};

// Reads the first audio stream of a media file as interleaved 32-bit float.
// An object is used by one thread at a time; separate objects share nothing, so any thread may
// open and read its own.
class AudioFileReader
{
public:
    static fnd::Result<std::unique_ptr<AudioFileReader>> open(const std::string& path,
                                                              PcmFormat output = {});
    // The same, for a file whose exact length (at its own rate) another reader has measured:
    // saves reading a compressed file through once more.
    static fnd::Result<std::unique_ptr<AudioFileReader>>
    open(const std::string& path, PcmFormat output, int64_t knownFileFrames);
    ~AudioFileReader();

    int sampleRate() const; // of what read() gives
    int channels() const;   // of what read() gives
    int64_t frames() const; // exact length at sampleRate(), encoder delay and padding trimmed

    int fileSampleRate() const;
    int fileChannels() const;
    int64_t fileFrames() const; // exact length at fileSampleRate()
    const std::string& codecName() const;

    // Moves to a frame (clamped to the length); the next read starts exactly there.
    fnd::Status seek(int64_t frame);
    int64_t position() const;

    // Reads up to `frames` frames into `interleaved` (frames * channels() floats); returns the
    // frames read, 0 at the end or after a decoding error (see error()).
    int64_t read(float* interleaved, int64_t frames);
    const std::string& error() const;

    struct State;

private:
    explicit AudioFileReader(std::unique_ptr<State> state);
    std::unique_ptr<State> d;
};

} // namespace media
