#pragma once

#include "audio/AudioBuffer.h"
#include "audio/AudioFormat.h"
#include "foundation/Result.h"

#include <functional>
#include <memory>
#include <string>

namespace media {
class AudioFileWriter;
}

namespace audio {

class Engine;

// A file that renders are written into: 32-bit float in, written chunk by chunk. Its content
// follows the extension (".caf", ".wav", ".aiff" float PCM; ".m4a" ALAC in MP4).
class RenderFile
{
public:
    static fnd::Result<std::unique_ptr<RenderFile>> create(const std::string& path,
                                                           const AudioFormat& format);
    ~RenderFile();
    AudioFormat format() const { return fmt; }
    int64_t framesWritten() const { return written; }
    fnd::Status write(const AudioBuffer& buffer, int frames);
    // Completes the file; until then the path holds what it held before.
    fnd::Status finish();

private:
    RenderFile() = default;
    std::unique_ptr<media::AudioFileWriter> writer;
    AudioFormat fmt;
    int64_t written = 0;
};

struct OfflineRenderSteps
{
    // Called once the engine renders manually and has started, before the first chunk.
    std::function<fnd::Status()> prepare;
    // After each chunk: the fraction written, reaching exactly 1 with the last one.
    std::function<void(double)> progress;
};

// Renders `seconds` of the engine's output into `file`, synchronously on the calling thread,
// in chunks of at most `maxFrames`: stops the engine, switches it to manual rendering in the
// file's format, resets and starts it, then renders and writes chunk by chunk. A length of
// less than one frame is refused.
fnd::Status renderToFile(Engine& engine, RenderFile& file, double seconds, int maxFrames,
                         const OfflineRenderSteps& steps);

} // namespace audio
