#pragma once

#include "media/AudioFileWriter.h"

#include <string>
#include <vector>

namespace audiotest {

// Writes interleaved samples into a sound file (format from the extension); false on failure.
inline bool writeSoundFile(const std::string& path, const std::vector<float>& interleaved,
                           int sampleRate = 44100, int channels = 2)
{
    auto w = media::AudioFileWriter::create(path, sampleRate, channels);
    if (!w) return false;
    const int64_t frames = static_cast<int64_t>(interleaved.size()) / channels;
    return w.value()->write(interleaved.data(), frames) && w.value()->finish();
}

} // namespace audiotest
