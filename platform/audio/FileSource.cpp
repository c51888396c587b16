/*
 * Opens an audio file as a SampleSource, trying WavFileSource first and falling back to
 * media::AudioFileReader when that gives nothing. The fallback reader is wrapped in an adapter
 * that owns it and hands seeks and reads straight on.
 */
#include "audio/SampleSource.h"

#include "audio/WavFileSource.h"
#include "media/AudioFileReader.h"

namespace audio {

namespace {

class FileSource : public SampleSource
{
public:
    explicit FileSource(std::unique_ptr<media::AudioFileReader> r) : reader(std::move(r)) {}
    AudioFormat format() const override
    {
        return {static_cast<double>(reader->sampleRate()), reader->channels()};
    }
    int64_t frames() const override { return reader->frames(); }
    fnd::Status seek(int64_t frame) override { return reader->seek(frame); }
    int64_t read(float* interleaved, int64_t n) override { return reader->read(interleaved, n); }

private:
    std::unique_ptr<media::AudioFileReader> reader;
};

} // namespace

fnd::Result<std::shared_ptr<SampleSource>> openFileSource(const std::string& path)
{
    using R = fnd::Result<std::shared_ptr<SampleSource>>;
    if (auto wav = WavFileSource::open(path)) return R(std::shared_ptr<SampleSource>(wav));
    auto reader = media::AudioFileReader::open(path);
    if (!reader) return R::failure(reader.message());
    auto src = std::make_shared<FileSource>(std::move(reader.value()));
    // A file that opens can still be refused here: valid() takes 1 to 8 channels and rates from
    // 1000 to 768000.
    if (!src->format().valid()) return R::failure("unsupported audio format in " + path);
    return R(std::shared_ptr<SampleSource>(std::move(src)));
}

} // namespace audio
