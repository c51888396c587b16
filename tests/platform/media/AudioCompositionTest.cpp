/*
 * Renders compositions built from short files of one constant level, so that the level of a single
 * output sample tells which sources were mixed there and how loudly. Ranges, overlaps and volume
 * ramps are checked through the synchronous renderComposition. The asynchronous exportComposition
 * is checked by running the main loop until its callback arrives. The last test drives the
 * progress callback, which can also stop the render.
 */
#include "media/AudioComposition.h"
#include "media/AudioFileReader.h"
#include "media/MediaProbe.h"

#include "foundation/RunLoop.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

using namespace media;

namespace {

constexpr AudioFileFormat floatWav{AudioFileType::Wav, AudioEncoding::Float32};

// A stereo file holding one constant value.
std::string constantFile(const TempHome& home, const std::string& name, float value, double seconds)
{
    const std::string path = (home.path / name).string();
    auto w = AudioFileWriter::create(path, 44100, 2, floatWav);
    std::vector<float> v(size_t(seconds * 44100) * 2, value);
    // The writer counts frames, not samples, so the interleaved stereo size is halved.
    EXPECT_TRUE((*w)->write(v.data(), int64_t(v.size() / 2)));
    EXPECT_TRUE((*w)->finish());
    return path;
}

// Decodes the file and keeps every second sample, the left channel. A file that does not open
// gives an empty list, which the size checks of the callers then report.
std::vector<float> left(const std::string& path)
{
    auto r = AudioFileReader::open(path);
    if (!r) return {};
    std::vector<float> all(size_t((*r)->frames()) * 2);
    // Trims the buffer to the frames really read, so a file that delivers fewer than it announces
    // comes out short.
    all.resize(size_t((*r)->read(all.data(), (*r)->frames())) * 2);
    std::vector<float> l;
    for (size_t i = 0; i < all.size(); i += 2)
        l.push_back(all[i]);
    return l;
}

} // namespace

TEST(AudioComposition, PlacesRangesOnTheTimeLineAndMixesTracks)
{
    TempHome home;
    const std::string a = constantFile(home, "a.wav", 0.2f, 1);
    const std::string b = constantFile(home, "b.wav", -0.3f, 2);
    const std::string out = (home.path / "out.wav").string();

    // Join: B, then A after B's end; a second track overlaps the join.
    AudioComposition join;
    // A range gives the file, the start within it, the length and the place on the time line, in
    // seconds; a length of -1 takes the rest of the file. A is thus placed at 2 s, where B ends.
    join.tracks.push_back({{{b, 0, -1, 0}, {a, 0, -1, 2}}, std::nullopt});
    join.tracks.push_back({{{a, 0.5, 0.25, 2.5}}, std::nullopt});
    ASSERT_TRUE(renderComposition(join, out, floatWav));
    std::vector<float> l = left(out);
    // The output lasts until the latest range ends: A starts at 2 s and runs for 1 s.
    ASSERT_EQ(l.size(), size_t(3 * 44100));
    EXPECT_FLOAT_EQ(l[0], -0.3f);
    // The join falls at 2 * 44100 = 88200, so this is the last sample of B and the next one must
    // already be A, with no gap or overlap.
    EXPECT_FLOAT_EQ(l[88199], -0.3f);
    EXPECT_FLOAT_EQ(l[88200], 0.2f);
    // Here 2.5 * 44100 = 110250, and the levels add up: 0.2 + 0.2.
    EXPECT_FLOAT_EQ(l[110250], 0.4f); // 2.5 s: both tracks
    EXPECT_FLOAT_EQ(l[121274], 0.4f);
    EXPECT_FLOAT_EQ(l[121275], 0.2f); // 2.75 s: the short range ended

    // Ramps: the volume rises linearly over the given stretch.
    AudioComposition ramp;
    ramp.tracks.push_back({{{a, 0, -1, 0}}, VolumeRamp{0.05, 1.0, 0, 1}});
    ASSERT_TRUE(renderComposition(ramp, out, floatWav));
    l = left(out);
    ASSERT_EQ(l.size(), size_t(44100));
    EXPECT_NEAR(l[0], 0.2 * 0.05, 1e-6);
    // Halfway through the ramp the volume is 0.05 + 0.95 / 2 = 0.525.
    EXPECT_NEAR(l[22050], 0.2 * 0.525, 1e-5);
    EXPECT_NEAR(l[44099], 0.2, 1e-4);
}

TEST(AudioComposition, ExportsAacInM4aOnceOnTheMainQueue)
{
    TempHome home;
    const std::string a = constantFile(home, "a.wav", 0.2f, 1);
    const std::string out = (home.path / "out.m4a").string();
    AudioComposition c;
    c.tracks.push_back({{{a, 0, -1, 0}}, std::nullopt});
    int calls = 0;
    ExportStatus status = ExportStatus::Unknown;
    exportComposition(c, out, m4aExport, [&](ExportStatus s, const std::string&) {
        ++calls;
        status = s;
    });
    // The callback goes through the main queue, so it cannot have run before the loop below does.
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return calls > 0; }, 30));
    // Gives the queue another turn, in which a second callback would show up.
    fnd::RunLoop::main().pump();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(status, ExportStatus::Completed);
    auto info = probe(out);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->firstAudio()->codecName, "aac");
    // AAC codes whole blocks of frames, yet the duration has to be that of the sound written.
    EXPECT_NEAR(info->audioDuration, 1.0, 1e-6);

    // A file without sound fails, and nothing is written.
    const std::string bad = (home.path / "bad.m4a").string();
    AudioComposition none;
    none.tracks.push_back({{{(home.path / "missing.wav").string(), 0, -1, 0}}, std::nullopt});
    exportComposition(none, bad, m4aExport, [&](ExportStatus s, const std::string& error) {
        ++calls;
        status = s;
        EXPECT_FALSE(error.empty());
    });
    // The counter still stands at 1 from the first export, hence the wait for more than one.
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return calls > 1; }, 30));
    EXPECT_EQ(status, ExportStatus::Failed);
    EXPECT_FALSE(std::filesystem::exists(bad));
    // A composition without tracks is refused as well.
    EXPECT_FALSE(renderComposition(AudioComposition{}, bad));
}

// The render reports its share after each block up to 1, and stops where its progress answers
// false, leaving nothing at the destination nor beside it.
TEST(AudioComposition, ReportsItsShareAndStopsWhenToldLeavingNothing)
{
    TempHome home;
    const std::string a = constantFile(home, "a.wav", 0.25f, 1);
    AudioComposition c;
    c.tracks.push_back({{{a, 0, -1, 0}}, std::nullopt});
    // The output gets a folder of its own, apart from the source, so that an empty folder proves
    // no partial or temporary file was left.
    const auto folder = home.path / "out";
    std::filesystem::create_directories(folder);
    const std::string out = (folder / "mix.wav").string();

    std::vector<double> shares;
    ASSERT_TRUE(renderComposition(c, out, floatWav, [&](double share) {
        shares.push_back(share);
        return true;
    }));
    // The second run stops at the second report, so a render with only one block would not test
    // stopping.
    ASSERT_GT(shares.size(), 1u);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_EQ(shares.back(), 1.0);
    EXPECT_EQ(left(out).size(), 44100u);
    std::filesystem::remove(out);

    int calls = 0;
    // Answers true once and then false; the count of 2 below shows that no report follows the
    // refusal.
    EXPECT_FALSE(renderComposition(c, out, floatWav, [&](double) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}
