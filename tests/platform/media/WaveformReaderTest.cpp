/*
 * Compares the peaks that WaveformReader returns with peaks computed from the formula that filled
 * the file. The helpers write a repeatable pattern as 32-bit float WAV, so a test can work out any
 * sample again without decoding. One test checks the peak values, the other checks when a kept
 * result is reused and which input is refused.
 */
#include "media/WaveformReader.h"
#include "media/AudioFileWriter.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace media;

namespace {

// The magnitude stays below 1 and the sign flips on odd frames: frame 1 of channel 0 gives
// -7919/10007, about -0.79.
float sampleAt(int64_t i, int channel)
{
    const float v = float((i * 7919 + channel * 31) % 10007) / 10007.0f;
    return i % 2 ? -v : v;
}

void writePattern(const std::string& path, int rate, int channels, int64_t frames, float scale)
{
    auto w = AudioFileWriter::create(path, rate, channels,
                                     AudioFileFormat{AudioFileType::Wav, AudioEncoding::Float32});
    std::vector<float> block;
    for (int64_t at = 0; at < frames; at += 65536) {
        // The last block is shorter. Samples are computed from at + i, the place in the whole
        // file, so the pattern runs on across block borders.
        const int64_t n = std::min<int64_t>(65536, frames - at);
        block.resize(size_t(n) * channels);
        for (int64_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                block[size_t(i * channels + c)] = scale * sampleAt(at + i, c);
        (*w)->write(block.data(), n);
    }
    (*w)->finish();
}

} // namespace

TEST(WaveformReader, PeaksMatchTheSamplesForShortAndLongFiles)
{
    TempHome home;
    struct Case
    {
        int rate;
        int channels;
        int64_t frames;
        int points;
    };
    // The long file is decoded in parallel stretches.
    for (const Case c : {Case{44100, 2, 44100 * 3 + 17, 300}, Case{8000, 1, 8000 * 150 + 5, 997},
                         Case{8000, 1, 10, 40}}) {
        SCOPED_TRACE(c.frames);
        const std::string path = (home.path / "p.wav").string();
        writePattern(path, c.rate, c.channels, c.frames, 0.9f);
        // The cases reuse one path, so earlier results are dropped before reading.
        WaveformReader::clearCache();
        auto w = WaveformReader::read(path, c.points);
        ASSERT_TRUE(w) << w.message();
        ASSERT_EQ((*w)->channels, c.channels);
        ASSERT_EQ((*w)->points(), size_t(c.points));
        EXPECT_EQ((*w)->frames, c.frames);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int64_t p = 0; p < c.points; ++p) {
                float expected = 0;
                // Point p covers the frames from p * frames / points up to the next point's start.
                // With 10 frames and 40 points, points 0 to 2 cover nothing and expect 0, and
                // point 3 covers frame 0.
                for (int64_t i = p * c.frames / c.points; i < (p + 1) * c.frames / c.points; ++i)
                    expected = std::max(expected, std::fabs(0.9f * sampleAt(i, ch)));
                ASSERT_FLOAT_EQ((*w)->peaks[size_t(ch)][size_t(p)], expected) << "point " << p;
            }
    }
}

TEST(WaveformReader, KeepsResultsUntilTheFileChanges)
{
    TempHome home;
    const std::string path = (home.path / "k.wav").string();
    writePattern(path, 44100, 1, 44100, 0.5f);
    auto first = WaveformReader::read(path, 100);
    auto again = WaveformReader::read(path, 100);
    ASSERT_TRUE(first && again);
    // Equal addresses mean the same object was handed out twice, not an equal copy.
    EXPECT_EQ(first->get(), again->get());
    auto other = WaveformReader::read(path, 50);
    ASSERT_TRUE(other);
    EXPECT_NE(other->get(), first->get());

    writePattern(path, 44100, 1, 22050, 0.25f);
    // The time is pushed ahead so that the change shows even where file times are coarse.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) +
                                               std::chrono::seconds(2));
    auto changed = WaveformReader::read(path, 100);
    ASSERT_TRUE(changed);
    EXPECT_EQ((*changed)->frames, 22050);
    EXPECT_LE((*changed)->peaks[0][0], 0.25f);

    std::ofstream(home.path / "junk.wav") << "junk";
    EXPECT_FALSE(WaveformReader::read((home.path / "junk.wav").string(), 100));
    EXPECT_FALSE(WaveformReader::read((home.path / "none.wav").string(), 100));
    EXPECT_FALSE(WaveformReader::read(path, 0));
}
