/*
 * Tests WaveformSummary, which holds a sound file's peaks at several levels of detail and keeps
 * them in a cache file. The helpers write a known pattern, decode files frame by frame for a
 * reference, and look into the cache folder. Peaks are first compared with the reference at each
 * level and over odd stretches. The later tests then change, damage or share the sound file and
 * its cache entry, and check which peaks come back and what is left on disk.
 */
#include "media/WaveformSummary.h"
#include "foundation/Paths.h"
#include "media/AudioFileReader.h"
#include "media/AudioFileWriter.h"

#include "support/TempHome.h"
#include "support/media/MediaFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

using namespace media;
namespace fs = std::filesystem;

namespace {

// Quiet noise with spikes of varying height at places that differ per channel, so every
// level's points differ from their neighbours and from the other channel's.
float sampleAt(int64_t i, int channel)
{
    const float v = float((i * 7919 + channel * 31) % 10007) / 10007.0f;
    // Channel 1 has a spike at frame 698, as 698 + 333 is 1031, where channel 0 has none. Frames
    // without a spike stay below 0.05.
    const bool spike = (i + channel * 333) % 1031 == 0 || (i + channel * 71) % 4099 == 0;
    return (i % 2 ? -v : v) * (spike ? 1.0f : 0.05f);
}

void writePattern(const std::string& path, int rate, int channels, int64_t frames, float scale,
                  AudioEncoding encoding = AudioEncoding::Float32)
{
    auto w = AudioFileWriter::create(path, rate, channels,
                                     AudioFileFormat{AudioFileType::Wav, encoding});
    // A failed ASSERT leaves only this helper, which must return void for it; the calling test
    // goes on.
    ASSERT_TRUE(w) << w.message();
    std::vector<float> block;
    for (int64_t at = 0; at < frames; at += 65536) {
        const int64_t n = std::min<int64_t>(65536, frames - at);
        block.resize(size_t(n) * channels);
        for (int64_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                block[size_t(i * channels + c)] = scale * sampleAt(at + i, c);
        ASSERT_TRUE((*w)->write(block.data(), n));
    }
    ASSERT_TRUE((*w)->finish());
}

// The loudest magnitude over all channels at each frame, by reading the whole file.
std::vector<float> framePeaks(const std::string& path)
{
    auto r = AudioFileReader::open(path);
    EXPECT_TRUE(r) << r.message();
    // ASSERT cannot be used in a function that returns a value, so a failed open is recorded above
    // and ends here with an empty list.
    if (!r) return {};
    const int ch = (*r)->channels();
    std::vector<float> peaks, block(size_t(4096) * ch);
    // A read of 0 frames ends the loop. The block holds 4096 frames of all channels, interleaved.
    while (int64_t n = (*r)->read(block.data(), 4096))
        for (int64_t i = 0; i < n; ++i) {
            float m = 0;
            for (int c = 0; c < ch; ++c)
                m = std::max(m, std::fabs(block[size_t(i * ch + c)]));
            // Decoded MP3 can go beyond full scale, so the reference is capped at 1, the highest
            // peak the summary is expected to give.
            peaks.push_back(std::min(m, 1.0f));
        }
    return peaks;
}

float maxOver(const std::vector<float>& frames, int64_t begin, int64_t end)
{
    // The range is cut to the frames that exist, so callers may pass an end past the file. An
    // empty range gives 0.
    float m = 0;
    for (int64_t i = std::max<int64_t>(begin, 0); i < std::min<int64_t>(end, frames.size()); ++i)
        m = std::max(m, frames[size_t(i)]);
    return m;
}

fs::path onlyCacheFile()
{
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(fnd::Paths::caches() / "Waveforms"))
        files.push_back(e.path());
    // Part of what callers test: a second file in the folder, such as a leftover, fails here. The
    // returned path is empty if there is no file.
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? fs::path() : files.front();
}

std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<float> wholeFile(const WaveformSummary& s, int points)
{
    return s.peaks(0, s.duration(), points);
}

} // namespace

TEST(WaveformSummary, PeaksMatchADirectDecodeAtEveryLevel)
{
    TempHome home;
    struct Case
    {
        const char* name;
        int rate;
        int channels;
        int64_t frames; // of a made pattern; 0 for the MP3
        AudioEncoding encoding = AudioEncoding::Float32;
    };
    // The 150-second files are decoded in parallel stretches.
    for (const Case c :
         {Case{"stereo.wav", 44100, 2, 44100 * 3 + 17}, Case{"long.wav", 8000, 1, 8000 * 150 + 5},
          Case{"tiny.wav", 8000, 1, 10}, Case{"long.mp3", 22050, 1, 0},
          Case{"short.wav", 8000, 2, 8000 * 150 + 7, AudioEncoding::Int16}}) {
        SCOPED_TRACE(c.name);
        const std::string path = (home.path / c.name).string();
        if (c.frames > 0) {
            writePattern(path, c.rate, c.channels, c.frames, 0.9f, c.encoding);
        } else {
            ASSERT_TRUE(
                fixtures::ffmpeg({"-f", "lavfi", "-i", "anoisesrc=d=150:r=22050:a=0.6:seed=3",
                                  "-c:a", "libmp3lame", path}));
        }
        // The reference is decoded from the written file and not taken from the formula, so 16-bit
        // rounding and MP3 loss affect both sides alike. It also supplies the length of the MP3,
        // which the table leaves at 0.
        const std::vector<float> direct = framePeaks(path);
        auto loaded = WaveformSummary::load(path);
        ASSERT_TRUE(loaded) << loaded.message();
        const WaveformSummary& s = **loaded;
        EXPECT_EQ(s.channels(), c.channels);
        EXPECT_EQ(s.sampleRate(), c.rate);
        ASSERT_EQ(s.frames(), int64_t(direct.size()));
        EXPECT_DOUBLE_EQ(s.duration(), double(direct.size()) / c.rate);

        // One stretch per point of each level gives that level's points.
        ASSERT_GE(s.levels(), 1);
        for (int level = 0; level < s.levels(); ++level) {
            const int64_t size = s.framesPerPoint(level);
            // Rounded up, so a part-filled last point counts. At 4 frames per point, 10 frames
            // would make (10 + 3) / 4 = 3 points.
            const int points = int((s.frames() + size - 1) / size);
            // The stretch is a whole number of points long and may run past the end of the file.
            // That way each asked point covers exactly one stored point; stopping at the duration
            // would shift the borders.
            const std::vector<float> got =
                s.peaks(0, double(points * size) / c.rate, std::max(points, 1));
            for (int p = 0; p < points; ++p)
                ASSERT_EQ(got[size_t(p)], maxOver(direct, p * size, (p + 1) * size))
                    << "level " << level << " point " << p;
        }
        EXPECT_GE(s.framesPerPoint(s.levels() - 1), s.frames()); // the top level is one point

        // Any other stretch: never below what it holds.
        const double from = s.duration() * 0.13, to = s.duration() * 0.91;
        for (int points : {1, 7, 333, 5000}) {
            const std::vector<float> got = s.peaks(from, to, points);
            ASSERT_EQ(got.size(), size_t(points));
            for (int p = 0; p < points; ++p) {
                const double a = from * c.rate + (to - from) * c.rate * p / points;
                const double b = from * c.rate + (to - from) * c.rate * (p + 1) / points;
                // Only a lower bound, as a point may also take in louder neighbours. In the
                // 10-frame file one point runs from 1.3 to 9.1, rounded to frames 1 up to 9. With
                // 5000 points most ranges round to nothing and ask for 0.
                ASSERT_GE(got[size_t(p)], maxOver(direct, std::llround(a), std::llround(b)))
                    << points << " points, point " << p;
                ASSERT_LE(got[size_t(p)], 1.0f);
            }
        }
    }
}

TEST(WaveformSummary, StretchesOutsideTheFileAreSilent)
{
    TempHome home;
    const std::string path = (home.path / "s.wav").string();
    writePattern(path, 8000, 1, 8000, 0.5f);
    auto s = WaveformSummary::load(path);
    ASSERT_TRUE(s) << s.message();
    struct Case
    {
        double from, to;
        int points;
        size_t size;
    };
    // The file lasts one second. Stretches before it, after it, of no length, backwards or not
    // finite still give the asked number of points, all zero. A count of 0 or less gives an empty
    // list.
    for (const Case c :
         {Case{-3, -1, 4, 4}, Case{1, 2, 4, 4}, Case{0.5, 0.5, 3, 3}, Case{0.6, 0.2, 3, 3},
          Case{NAN, 1, 2, 2}, Case{0, INFINITY, 2, 2}, Case{0, 1, 0, 0}, Case{0, 1, -5, 0}}) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to << " " << c.points);
        const std::vector<float> got = (*s)->peaks(c.from, c.to, c.points);
        ASSERT_EQ(got.size(), c.size);
        for (float v : got)
            EXPECT_EQ(v, 0.0f);
    }
    // Half inside: only the inside half has sound.
    const std::vector<float> half = (*s)->peaks(-1, 1, 2);
    // Two points over -1 to 1 split at 0, where the file starts.
    EXPECT_EQ(half[0], 0.0f);
    EXPECT_GT(half[1], 0.4f);
}

TEST(WaveformSummary, ReadsTheCacheUntilTheFileChanges)
{
    TempHome home;
    const std::string path = (home.path / "k.wav").string();
    writePattern(path, 44100, 1, 44100, 0.5f);
    std::vector<float> before;
    {
        auto first = WaveformSummary::load(path);
        auto again = WaveformSummary::load(path);
        ASSERT_TRUE(first && again) << first.message();
        // While the first result is held, a second load hands out the same object.
        EXPECT_EQ(first->get(), again->get());
        before = wholeFile(**first, 100);
    }
    const fs::path cacheFile = onlyCacheFile();
    const std::string kept = bytesOf(cacheFile);

    // Other samples under the same size and time: the cache answers, the file is not decoded.
    const auto time = fs::last_write_time(path);
    writePattern(path, 44100, 1, 44100, 0.25f);
    fs::last_write_time(path, time);
    {
        auto cached = WaveformSummary::load(path);
        ASSERT_TRUE(cached) << cached.message();
        // The new samples are half as loud, so a fresh decode could not give these peaks.
        EXPECT_EQ(wholeFile(**cached, 100), before);
    }

    // A newer time: the stale entry is replaced.
    fs::last_write_time(path, time + std::chrono::seconds(2));
    auto changed = WaveformSummary::load(path);
    ASSERT_TRUE(changed) << changed.message();
    for (float v : wholeFile(**changed, 100))
        EXPECT_LE(v, 0.25f);
    // The entry keeps its file name when the time changes, so it is overwritten and no second file
    // piles up.
    EXPECT_EQ(onlyCacheFile(), cacheFile);
    EXPECT_NE(bytesOf(cacheFile), kept);
}

TEST(WaveformSummary, ThreadsAskingAtOnceGetTheSamePeaks)
{
    TempHome home;
    const std::string path = (home.path / "t.wav").string();
    writePattern(path, 44100, 2, 44100 * 5, 0.7f);
    // Sized before the threads start, as each thread holds a reference to its own element. No two
    // write the same one, so no lock is needed.
    std::vector<std::vector<float>> got(6);
    std::vector<std::thread> threads;
    for (auto& g : got)
        threads.emplace_back([&] {
            auto s = WaveformSummary::load(path);
            // A failed load leaves the element empty, which the comparison after the join then
            // reports.
            if (s) g = wholeFile(**s, 300);
        });
    for (auto& t : threads)
        t.join();
    ASSERT_EQ(got[0].size(), 300u);
    for (const auto& g : got)
        EXPECT_EQ(g, got[0]);
    // Called for its check alone: loads running at once must leave a single cache file.
    onlyCacheFile();
}

TEST(WaveformSummary, RefusesADamagedCacheFileAndRebuildsIt)
{
    TempHome home;
    const std::string path = (home.path / "d.wav").string();
    writePattern(path, 44100, 2, 44100 * 2, 0.8f);
    std::vector<float> good;
    {
        auto s = WaveformSummary::load(path);
        ASSERT_TRUE(s) << s.message();
        good = wholeFile(**s, 500);
    }
    const fs::path cacheFile = onlyCacheFile();
    const std::string kept = bytesOf(cacheFile);
    // Makes sure that the offsets changed below, 40 among them, lie inside the file.
    ASSERT_GT(kept.size(), 1000u);

    // Changes one bit in a copy of the good bytes. The length stays the same, so a check of the
    // size alone would not notice.
    auto flip = [&](size_t at) {
        std::string b = kept;
        b[at] = char(b[at] ^ 0x40);
        return b;
    };
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // Covers wrong lengths, single changed bits at the front, middle and end, and rubbish of the
    // right length.
    for (const Case& c :
         {Case{"empty", ""}, Case{"truncated", kept.substr(0, kept.size() / 2)},
          Case{"longer", kept + "x"}, Case{"frames field", flip(40)},
          Case{"a peak", flip(kept.size() / 2)}, Case{"the hash", flip(kept.size() - 1)},
          Case{"junk", std::string(kept.size(), '\x7f')}}) {
        SCOPED_TRACE(c.what);
        // The stream closes with this statement, so the damage is on disk before the load. The
        // summary from the round before has already been let go.
        std::ofstream(cacheFile, std::ios::binary | std::ios::trunc) << c.bytes;
        auto s = WaveformSummary::load(path);
        ASSERT_TRUE(s) << s.message();
        EXPECT_EQ(wholeFile(**s, 500), good);
        // The rebuilt file must equal the first one byte for byte, so its content may not depend
        // on when it was written.
        EXPECT_EQ(bytesOf(cacheFile), kept);
    }
}

TEST(WaveformSummary, RefusesWhatIsNotASoundFile)
{
    TempHome home;
    std::ofstream(home.path / "junk.wav") << "junk";
    // The last path is a folder, which exists but holds no sound.
    for (const fs::path& p : {home.path / "junk.wav", home.path / "none.wav", home.path}) {
        SCOPED_TRACE(p);
        auto s = WaveformSummary::load(p.string());
        ASSERT_FALSE(s);
        // The message has to name the file, so that a user can tell which one was refused.
        EXPECT_NE(s.message().find(p.filename().string()), std::string::npos) << s.message();
    }
}
