#pragma once

#include "foundation/Result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace media {

// Writes mono or stereo linear PCM (16-bit integer or 32-bit float) into a WAV file without an
// encoder in between: samples are converted straight into a large buffer and written in big
// pieces. A long file is flushed to disk on a thread of its own while the rest is being written,
// so that the flush at the end has little left to do. Integers are rounded and clipped as
// FFmpeg's converter does. One thread at a time.
class WavFileWriter
{
public:
    enum class Sample
    {
        Int16,
        Float32,
    };

    // Whether this writer takes that layout.
    static bool handles(int channels) { return channels == 1 || channels == 2; }

    WavFileWriter();
    ~WavFileWriter();
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    // Creates (or empties) the file at `path`.
    fnd::Status open(const std::string& path, int sampleRate, int channels, Sample sample);
    fnd::Status write(const float* interleaved, int64_t frames);
    fnd::Status writePlanar(const float* const* channels, int64_t frames);
    // Writes what is buffered and the header, and closes the file. What the file holds beyond
    // its last stretch of kFlushBytes may not be on the disk yet.
    fnd::Status close();

private:
    // Appends `frames` frames, sample (i, c) as `at` gives it.
    template <typename At> fnd::Status append(int64_t frames, At at);
    fnd::Status flushBuffer();
    std::vector<unsigned char> header() const;
    fnd::Status failure(const std::string& what, int error);

    std::string path;
    int fd = -1;
    int rate = 0;
    int channels = 0;
    Sample sample = Sample::Float32;
    int headerBytes = 0;
    std::vector<unsigned char> buffer;
    size_t used = 0;
    uint64_t dataBytes = 0; // samples given so far
    uint64_t fileBytes = 0; // written to the file so far
    uint64_t asked = 0;     // of those, asked of the flusher
    struct Flusher;
    std::unique_ptr<Flusher> flusher;
};

} // namespace media
