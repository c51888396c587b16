/*
 * Encodes tones of known length in several formats and checks AudioFileReader against them: the
 * announced frame count, the samples delivered, the place a seek lands on, and the conversion of
 * rate and channels. A plain decode from start to end serves as the reference for seeking. The
 * same table of formats drives both the length test and the seek test. Files without usable sound
 * must be refused with a message.
 */
#include "media/AudioFileReader.h"

#include "support/TempHome.h"
#include "support/media/MediaFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>

using media::AudioFileReader;

namespace {

// Reads blocks of 1000 frames until a read gives 0. Only n frames of each block are kept, since
// the last one may be short and would otherwise carry stale samples.
std::vector<float> readAll(AudioFileReader& r)
{
    std::vector<float> all;
    std::vector<float> block(size_t(1000) * r.channels());
    while (int64_t n = r.read(block.data(), 1000))
        all.insert(all.end(), block.begin(), block.begin() + n * r.channels());
    return all;
}

// One format to try: the file name with its extension, and the encoder arguments handed to the
// fixture.
struct Case
{
    const char* name;
    std::vector<std::string> codec;
    // AAC's noise substitution draws from a generator that a seek does not reset, so its
    // samples after a seek differ slightly: there the read must match the full decode best at
    // the target itself rather than one sample either side.
    bool lossyAfterSeek = false;
};

// Only the AAC entry is marked as differing after a seek; the others, lossy or not, must repeat
// the full decode sample for sample.
const Case lengthCases[] = {
    {"tone.wav", {}},
    {"tone.flac", {}},
    {"tone.mp3", {"-c:a", "libmp3lame", "-q:a", "4"}},
    {"cbr.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}},
    {"tone.m4a", {"-c:a", "aac"}, true},
    {"tone.ogg", {"-c:a", "libvorbis"}},
};

} // namespace

TEST(AudioFileReader, FrameCountIsExactAndMatchesWhatIsRead)
{
    TempHome home;
    for (const Case& c : lengthCases) {
        SCOPED_TRACE(c.name);
        const std::string path = (home.path / c.name).string();
        ASSERT_TRUE(fixtures::tone(path, 3, 44100, 2, c.codec));
        auto r = AudioFileReader::open(path);
        ASSERT_TRUE(r) << r.message();
        // 3 s * 44100 = 132300 for every format, so whatever padding a lossy encoder adds must not
        // be counted.
        EXPECT_EQ((*r)->frames(), 132300);
        EXPECT_EQ((*r)->sampleRate(), 44100);
        EXPECT_EQ((*r)->channels(), 2);
        EXPECT_EQ(int64_t(readAll(**r).size()), 132300 * 2);
        // At the end nothing is stored, so even a null buffer is fine.
        EXPECT_EQ((*r)->read(nullptr, 10), 0);
    }
}

TEST(AudioFileReader, ARewrittenFileIsCountedAgain)
{
    // An MP3's length is counted by reading it through, and kept per file version.
    TempHome home;
    const std::string path = (home.path / "take.mp3").string();
    // The same path is written three times. A count kept from the first file would give 132300 for
    // the second, which holds only 88200 frames.
    for (double seconds : {3.0, 2.0, 3.0}) {
        ASSERT_TRUE(fixtures::tone(path, seconds, 44100, 2, {"-c:a", "libmp3lame", "-q:a", "4"}));
        auto r = AudioFileReader::open(path);
        ASSERT_TRUE(r) << r.message();
        EXPECT_EQ((*r)->frames(), int64_t(seconds * 44100)) << seconds;
    }
}

TEST(AudioFileReader, SeekLandsOnTheExactSampleOfAFullDecode)
{
    TempHome home;
    for (const Case& c : lengthCases) {
        SCOPED_TRACE(c.name);
        const std::string path = (home.path / c.name).string();
        ASSERT_TRUE(fixtures::tone(path, 3, 44100, 2, c.codec, 441.3));
        auto full = AudioFileReader::open(path);
        ASSERT_TRUE(full);
        const std::vector<float> all = readAll(**full);
        // A second reader does the seeking, so the reference comes from one that never sought.
        auto r = AudioFileReader::open(path);
        // Covers the first, second and last frame and some in between. The read at target 0 leaves
        // the position at 1000, so the step to target 1 is also a seek backwards.
        for (int64_t target : {int64_t(0), int64_t(1), int64_t(1105), int64_t(44100),
                               int64_t(100003), int64_t(132299)}) {
            SCOPED_TRACE(target);
            ASSERT_TRUE((*r)->seek(target));
            std::vector<float> got(2000);
            const int64_t n = (*r)->read(got.data(), 1000);
            // The last target leaves a single frame: min(1000, 132300 - 132299) = 1.
            ASSERT_EQ(n, std::min<int64_t>(1000, 132300 - target));
            EXPECT_EQ((*r)->position(), target + n);
            if (!c.lossyAfterSeek) {
                for (int64_t i = 0; i < n * 2; ++i)
                    ASSERT_EQ(got[i], all[target * 2 + i]) << "sample " << i;
                continue;
            }
            // Sums the squared differences from the full decode moved by a number of frames. One
            // stereo frame is left out at both ends, so a shift of -1 or 1 still compares within
            // the stretch that was read.
            auto distance = [&](int64_t shift) {
                double sum = 0;
                for (int64_t i = 2; i < n * 2 - 2; ++i)
                    sum += std::pow(got[i] - all[target * 2 + i + shift * 2], 2);
                return sum;
            };
            // With the single frame of the last target the sum would be empty and all distances 0,
            // which the strict comparisons below would fail.
            if (target > 0 && n > 4) {
                EXPECT_LT(distance(0), distance(-1));
                EXPECT_LT(distance(0), distance(1));
            }
        }
        // A target beyond the end is accepted, and the next read then finds nothing.
        ASSERT_TRUE((*r)->seek(999999));
        EXPECT_EQ((*r)->read(std::vector<float>(20).data(), 10), 0);
    }
}

TEST(AudioFileReader, ConvertsRateAndChannels)
{
    TempHome home;
    const std::string path = (home.path / "mono.wav").string();
    ASSERT_TRUE(fixtures::tone(path, 2, 22050, 1));
    auto r = AudioFileReader::open(path, {44100, 2});
    ASSERT_TRUE(r) << r.message();
    // The file's own rate and channels stay available beside the converted ones.
    EXPECT_EQ((*r)->fileSampleRate(), 22050);
    EXPECT_EQ((*r)->fileChannels(), 1);
    EXPECT_EQ((*r)->sampleRate(), 44100);
    EXPECT_EQ((*r)->channels(), 2);
    // The 2 * 22050 = 44100 frames of the file become twice as many at the doubled rate.
    EXPECT_EQ((*r)->frames(), 88200);
    const std::vector<float> all = readAll(**r);
    EXPECT_EQ(int64_t(all.size()), 88200 * 2);
    // Both channels carry the tone.
    double left = 0, right = 0;
    // An even start keeps i on the left channel and i + 1 on the right.
    for (size_t i = 20000; i < all.size(); i += 2) {
        left += all[i] * all[i];
        right += all[i + 1] * all[i + 1];
    }
    // Without this floor two silent channels would pass the comparison that follows.
    EXPECT_GT(left, 100);
    EXPECT_NEAR(left, right, 1e-6 * left);

    // At full level in each channel: the same samples as the mono reading.
    auto mono = AudioFileReader::open(path, {22050, 1});
    auto stereo = AudioFileReader::open(path, {22050, 2});
    ASSERT_TRUE(mono && stereo);
    const std::vector<float> m = readAll(**mono), st = readAll(**stereo);
    ASSERT_EQ(st.size(), m.size() * 2);
    for (size_t i = 0; i < m.size(); i += 97) {
        ASSERT_NEAR(st[2 * i], m[i], 1e-6) << i;
        ASSERT_NEAR(st[2 * i + 1], m[i], 1e-6) << i;
    }
}

TEST(AudioFileReader, RefusesWhatIsNotAudio)
{
    TempHome home;
    const std::string text = (home.path / "notes.mp3").string();
    std::ofstream(text) << "this is not a sound file at all";
    const std::string silent = (home.path / "silent.mp4").string();
    // A video without a sound track: a valid media file, but with nothing to read here.
    ASSERT_TRUE(fixtures::video(silent, 1, false));
    for (const std::string& path : {text, silent, (home.path / "missing.wav").string()}) {
        auto r = AudioFileReader::open(path);
        EXPECT_FALSE(r) << path;
        EXPECT_FALSE(r.message().empty());
    }
}
