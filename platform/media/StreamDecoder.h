#pragma once

#include "media/AudioFileReader.h"
#include "media/BytePipe.h"

#include "foundation/Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace media {

// Decodes the first audio stream of a media stream that arrives through a byte pipe (read
// once, front to back, never seeked) into interleaved 32-bit float at a given rate and channel
// count. Used by one thread at a time; it blocks in the pipe while no bytes are there.
class StreamDecoder
{
public:
    // Reads the stream's header from the pipe. `whileDry` runs on this thread while the pipe
    // is empty and open (see BytePipe::read). A stream that is no audio fails.
    static fnd::Result<std::unique_ptr<StreamDecoder>>
    open(std::shared_ptr<BytePipe> pipe, PcmFormat output, std::function<void()> whileDry = {});
    ~StreamDecoder();

    int sampleRate() const;
    int channels() const;
    const std::string& codecName() const;

    // Reads up to `frames` frames into `interleaved`; 0 at the end of the stream, after an
    // abort of the pipe, or after an error (error() says which).
    int64_t read(float* interleaved, int64_t frames);
    // Empty after a clean end.
    const std::string& error() const;

    struct State;

private:
    explicit StreamDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> d;
};

} // namespace media
