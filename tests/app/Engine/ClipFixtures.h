#pragma once

#include "Model/VxFileModel.h"
#include "media/AudioFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace enginetest {

// Staircase sounds hold (i + 1) / kScale in frame i.
constexpr float kScale = 1 << 20;

// Writes interleaved samples into a sound file at `path`; a failure fails the test.
inline std::string writeSound(const std::filesystem::path& path, const std::vector<float>& samples,
                              int rate = 8000, int channels = 1)
{
    auto w = media::AudioFileWriter::create(path.string(), rate, channels);
    EXPECT_TRUE(w) << w.message();
    if (!w) return path.string();
    EXPECT_TRUE((*w)->write(samples.data(), int64_t(samples.size()) / channels));
    EXPECT_TRUE((*w)->finish());
    return path.string();
}

// A clip of the file at `path`: placed at `pos` on its track, playing `start` ... `end` of it.
inline VxFileModelPtr clip(const std::string& path, std::optional<double> pos,
                           std::optional<double> start, std::optional<double> end)
{
    auto c =
        VxFileModel::make("clip", path, std::nullopt, std::nullopt, std::nullopt, {}, false, false);
    c->posOnTrack = pos;
    c->startTime = start;
    c->endTime = end;
    return c;
}

} // namespace enginetest
