#pragma once

// Sound files in Documents for the audio tools tests, and what their results hold.

#include "Engine/VxMediaDuration.h"
#include "Model/VxFileModel.h"
#include "Storage/VxFilePathManager.h"
#include "media/AudioFileReader.h"
#include "support/audio/SoundFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace effectstest {

inline std::string documents(const std::string& name = {})
{
    const std::string dir = VxFilePathManager::documentsDir();
    std::filesystem::create_directories(dir);
    return name.empty() ? dir : dir + "/" + name;
}

// A library item for a file in Documents, its times set as the page's caller sets them.
inline VxFileModelPtr item(const std::string& path, const std::string& title = "song")
{
    auto m = VxFileModel::make(title, path, std::string(), std::string(), std::string(), {}, false,
                               false);
    VxMediaDuration::initTimeParams(*m);
    return m;
}

// Sum of sines (frequency, amplitude) at 44.1 kHz on `channels` channels.
inline std::string tones(const std::string& name,
                         const std::vector<std::pair<double, float>>& parts, double seconds,
                         int channels = 1)
{
    const int rate = 44100;
    const auto frames = int64_t(seconds * rate);
    std::vector<float> v(size_t(frames) * channels);
    for (int64_t i = 0; i < frames; ++i) {
        double s = 0;
        for (auto [hz, amp] : parts)
            s += amp * std::sin(2 * std::numbers::pi * hz * i / rate);
        for (int c = 0; c < channels; ++c)
            v[size_t(i * channels + c)] = float(s);
    }
    const std::string path = documents(name);
    EXPECT_TRUE(audiotest::writeSoundFile(path, v, rate, channels));
    return path;
}

struct Sound
{
    int rate = 0;
    int channels = 0;
    std::string codec;
    std::vector<float> samples; // interleaved
    int64_t frames() const { return channels ? int64_t(samples.size()) / channels : 0; }
};

inline Sound readSound(const std::string& path)
{
    Sound s;
    auto r = media::AudioFileReader::open(path);
    EXPECT_TRUE(r) << path << ": " << r.message();
    if (!r) return s;
    auto& reader = *r.value();
    s.rate = reader.fileSampleRate();
    s.channels = reader.channels();
    s.codec = reader.codecName();
    std::vector<float> block(4096 * size_t(s.channels));
    while (int64_t n = reader.read(block.data(), 4096))
        s.samples.insert(s.samples.end(), block.begin(), block.begin() + n * s.channels);
    return s;
}

// Amplitude of one frequency in channel 0 over the middle half of the sound.
inline double amplitude(const Sound& s, double hz)
{
    const int64_t n = s.frames(), from = n / 4, to = 3 * n / 4;
    std::complex<double> sum;
    for (int64_t i = from; i < to; ++i)
        sum += double(s.samples[size_t(i * s.channels)]) *
               std::polar(1.0, -2 * std::numbers::pi * hz * double(i) / s.rate);
    return 2 * std::abs(sum) / double(to - from);
}

inline double dB(double ratio)
{
    return 20 * std::log10(ratio);
}

} // namespace effectstest
