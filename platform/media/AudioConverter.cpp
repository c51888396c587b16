#include "media/AudioConverter.h"

#include <vector>

namespace media {

fnd::Status convertAudioFile(const std::string& source, const std::string& destination,
                             AudioFileFormat format, PcmFormat output)
{
    auto reader = AudioFileReader::open(source, output);
    if (!reader) return reader.status();
    AudioFileReader& in = **reader;
    auto writer = AudioFileWriter::create(destination, in.sampleRate(), in.channels(), format);
    if (!writer) return writer.status();
    constexpr int64_t block = 8192;
    std::vector<float> buffer(size_t(block) * in.channels());
    while (int64_t n = in.read(buffer.data(), block))
        if (auto s = (*writer)->write(buffer.data(), n); !s) return s;
    if (!in.error().empty()) return fnd::Status::failure(in.error());
    return (*writer)->finish();
}

} // namespace media
