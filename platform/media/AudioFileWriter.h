#pragma once

#include "foundation/Result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace media {

// Container written.
enum class AudioFileType
{
    Wav,
    Aiff,
    Aifc,
    Caf,
    Adts, // bare AAC stream
    Mp4,
    M4a,
    M4b,
    Flac,
    Mp3, // raw MPEG-1 Layer III with a LAME (Xing) header
};

// Data inside it.
enum class AudioEncoding
{
    Float32, // linear PCM, 32-bit float
    Int16,   // linear PCM, 16-bit signed
    Alac,
    Aac,
    Flac,
    Mp3, // LAME: variable bit rate, or the constant one the format names
};

struct AudioFileFormat
{
    AudioFileType type = AudioFileType::Wav;
    AudioEncoding encoding = AudioEncoding::Float32;
    // MP3: a constant bit rate in kb/s; 0: LAME's default variable rate.
    int bitRate = 0;
    bool operator==(const AudioFileFormat&) const = default;
};

// The format a file name asks for: ".caf", ".wav", ".aiff"/".aif", ".aifc" float PCM; ".m4a"
// ALAC; ".mp4"/".m4b" and ".aac" AAC; ".flac" FLAC; ".mp3" MP3. Case is ignored.
std::optional<AudioFileFormat> formatForPath(const std::string& path);

// Whether the container can hold the encoding.
bool canHold(AudioFileType type, AudioEncoding encoding);

// Writes interleaved float frames into a new audio file. The data goes to a temporary file
// beside `path`, which finish() moves into place (replacing what was there); a writer dropped
// without finish() leaves `path` untouched. One thread at a time per object.
class AudioFileWriter
{
public:
    static fnd::Result<std::unique_ptr<AudioFileWriter>>
    create(const std::string& path, int sampleRate, int channels,
           std::optional<AudioFileFormat> format = std::nullopt);
    ~AudioFileWriter();

    fnd::Status write(const float* interleaved, int64_t frames);
    // The same from one array per channel.
    fnd::Status writePlanar(const float* const* channels, int64_t frames);
    fnd::Status finish();

    int sampleRate() const;
    int channels() const;
    AudioFileFormat format() const;
    int64_t framesWritten() const;

    struct State;

private:
    explicit AudioFileWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> d;
};

} // namespace media
