#pragma once

#include "foundation/Result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace media {

// Encodes interleaved float frames to AAC and writes them as an ADTS stream straight into its
// output, with no temporary file: ADTS needs no header or trailer, so whatever has been flushed
// plays, even when the process dies or the disk fills. One thread at a time per object.
class AdtsStreamWriter
{
public:
    struct Settings
    {
        int sampleRate = 12000;
        int channels = 2;
        int quality = 96; // 0 (min) ... 127 (max), as recorder quality settings count
    };
    // Where the bytes go; a failure (a full disk) ends the stream.
    using Output = std::function<fnd::Status(const uint8_t* data, size_t size)>;

    // Creates the file (emptying one that is there) and writes into it.
    static fnd::Result<std::unique_ptr<AdtsStreamWriter>> create(const std::string& path,
                                                                 Settings settings);
    static fnd::Result<std::unique_ptr<AdtsStreamWriter>> create(Output output, Settings settings);
    // An output writing into the file at `path`, created or emptied, never following a link.
    static fnd::Result<Output> fileOutput(const std::string& path);
    ~AdtsStreamWriter();

    fnd::Status write(const float* interleaved, int64_t frames);
    // Hands everything encoded so far to the output.
    fnd::Status flush();
    // Encodes what the encoder still holds and flushes; nothing is taken afterwards.
    fnd::Status finish();

    int64_t framesWritten() const;
    // Bit rate the encoder was given, bits per second.
    int64_t bitRate() const;

    struct State;

private:
    explicit AdtsStreamWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> d;
};

} // namespace media
