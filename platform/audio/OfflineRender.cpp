/*
 * Pulls a fixed length of audio out of an engine on the calling thread and writes it to a file.
 * create() opens the writer for a format; renderToFile() puts the engine into manual rendering in
 * that same format, then alternates renderOffline() and write(), and calls finish() once after the
 * last chunk. A step that fails before then ends the run with its status and skips finish().
 */
#include "audio/OfflineRender.h"

#include "audio/Engine.h"
#include "media/AudioFileWriter.h"

#include <cmath>

namespace audio {

// Defined here because the header only forward-declares the writer, and unique_ptr needs the
// complete type to delete it.
RenderFile::~RenderFile() = default;

fnd::Result<std::unique_ptr<RenderFile>> RenderFile::create(const std::string& path,
                                                            const AudioFormat& format)
{
    using R = fnd::Result<std::unique_ptr<RenderFile>>;
    if (!format.valid()) return R::failure("render file: unusable format");
    auto w =
        media::AudioFileWriter::create(path, static_cast<int>(format.sampleRate), format.channels);
    if (!w) return R::failure("render file: " + w.message());
    std::unique_ptr<RenderFile> f(new RenderFile());
    f->writer = std::move(w.value());
    f->fmt = format;
    return R(std::move(f));
}

fnd::Status RenderFile::write(const AudioBuffer& buffer, int frames)
{
    if (buffer.channels() != fmt.channels)
        return fnd::Status::failure("render file: channel count differs");
    const float* planes[kMaxChannels];
    for (int c = 0; c < fmt.channels; ++c)
        planes[c] = buffer.channel(c);
    if (fnd::Status s = writer->writePlanar(planes, frames); !s) return s;
    // Counted only once the writer took the chunk, so a failed write leaves framesWritten()
    // unchanged.
    written += frames;
    return fnd::Status::success();
}

fnd::Status RenderFile::finish()
{
    return writer->finish();
}

fnd::Status renderToFile(Engine& engine, RenderFile& file, double seconds, int maxFrames,
                         const OfflineRenderSteps& steps)
{
    const AudioFormat fmt = file.format();
    const double exact = seconds * fmt.sampleRate;
    // Negated so that NaN, which fails the comparison, is refused too. A length of 0.6 frames
    // stops here, before rounding could make it 1.
    if (!(exact >= 1.0) || !std::isfinite(exact))
        return fnd::Status::failure("nothing to render: length 0");
    // Lengths reach here as seconds measured in single precision (20000 frames at 44.1 kHz come
    // back as 19999.9994 frames): the nearest frame count, so the last frame is not lost.
    const int64_t total = std::llround(exact);

    engine.stop();
    if (fnd::Status s = engine.enableManualRendering(fmt, maxFrames); !s) return s;
    engine.reset();
    if (fnd::Status s = engine.start(); !s) return s;
    if (steps.prepare)
        if (fnd::Status s = steps.prepare(); !s) return s;

    AudioBuffer chunk(fmt.channels, maxFrames);
    int64_t done = 0;
    while (done < total) {
        // A total of 10000 frames in chunks of 4096 gives 4096, 4096 and 1808.
        const int n = static_cast<int>(std::min<int64_t>(maxFrames, total - done));
        if (fnd::Status s = engine.renderOffline(n, chunk); !s) return s;
        if (fnd::Status s = file.write(chunk, n); !s) return s;
        done += n;
        // Finished before the callback, so a progress of 1 means that the file was completed.
        if (done == total)
            if (fnd::Status s = file.finish(); !s) return s;
        if (steps.progress) steps.progress(std::min(1.0, static_cast<double>(done) / total));
    }
    return fnd::Status::success();
}

} // namespace audio
