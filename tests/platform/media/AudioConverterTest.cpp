/*
 * Converts one second of 16-bit WAV to an AAC stream twice with convertAudioFile: once to the end,
 * to look at the reported shares, and once with a callback that stops it early.
 */
#include "media/AudioConverter.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

using namespace media;

// A conversion reports its share after each block up to 1, and stops where its progress answers
// false, leaving nothing at the destination nor beside it.
TEST(AudioConverter, ReportsItsShareAndStopsWhenToldLeavingNothing)
{
    TempHome home;
    const std::string source = (home.path / "a.wav").string();
    {
        // The writer is finished and gone at the end of this scope, so the conversions read a
        // complete file.
        auto w = AudioFileWriter::create(source, 44100, 2,
                                         AudioFileFormat{AudioFileType::Wav, AudioEncoding::Int16});
        ASSERT_TRUE(w);
        std::vector<float> v(size_t(44100) * 2, 0.25f);
        ASSERT_TRUE((*w)->write(v.data(), 44100));
        ASSERT_TRUE((*w)->finish());
    }
    // Keeps the source out of the folder that must end up empty.
    const auto folder = home.path / "out";
    std::filesystem::create_directories(folder);
    const std::string out = (folder / "a.aac").string();
    const AudioFileFormat aac{AudioFileType::Adts, AudioEncoding::Aac};

    std::vector<double> shares;
    ASSERT_TRUE(convertAudioFile(source, out, aac, {44100, 2}, [&](double share) {
        shares.push_back(share);
        return true;
    }));
    ASSERT_GT(shares.size(), 1u);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_EQ(shares.back(), 1.0);
    // The first result has to go, or the emptiness check after the stopped run would find it.
    std::filesystem::remove(out);

    int calls = 0;
    // The first report is answered with true and the second with false, which must also be the
    // last.
    EXPECT_FALSE(
        convertAudioFile(source, out, aac, {44100, 2}, [&](double) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}
