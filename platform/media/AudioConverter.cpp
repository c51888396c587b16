/*
 * Copies audio from a reader to a writer in blocks of 8192 frames. The reader does any rate and
 * channel conversion, so the writer is created with the reader's resulting format.
 */
#include "media/AudioConverter.h"

#include <algorithm>
#include <vector>

namespace media {

fnd::Status convertAudioFile(const std::string& source, const std::string& destination,
                             AudioFileFormat format, PcmFormat output,
                             const std::function<bool(double)>& progress)
{
    auto reader = AudioFileReader::open(source, output);
    if (!reader) return reader.status();
    AudioFileReader& in = **reader;
    auto writer = AudioFileWriter::create(destination, in.sampleRate(), in.channels(), format);
    if (!writer) return writer.status();
    constexpr int64_t block = 8192;
    std::vector<float> buffer(size_t(block) * in.channels());
    // At least 1, so the progress division never has a zero divisor.
    const double total = double(std::max<int64_t>(1, in.frames()));
    int64_t done = 0;
    while (int64_t n = in.read(buffer.data(), block)) {
        if (auto s = (*writer)->write(buffer.data(), n); !s) return s;
        done += n;
        if (progress && !progress(std::min(1.0, double(done) / total)))
            return fnd::Status::failure("stopped: " + destination);
    }
    // read() returns 0 both at the end and on an error, so the two are told apart before finish()
    // completes the file.
    if (!in.error().empty()) return fnd::Status::failure(in.error());
    return (*writer)->finish();
}

} // namespace media
