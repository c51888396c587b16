/*
 * Converts, cuts, joins and mixes real sound files in a temporary home, then inspects the results
 * by ffprobe, frame count or loudness. convertAudioFromFile answers directly, while the cut, join,
 * mix, video and M4A exports report through callbacks, for which the tests turn the main run loop
 * with waitFor. The callbacks refer to locals, so a test has to wait for them before it goes on.
 * Failures are checked on disk too: no stray output, and the source or an earlier result still in
 * place.
 */
#include "Engine/VxEditAudioTool.h"
#include "Engine/VxAudioTools.h"

#include "foundation/Paths.h"
#include "foundation/RunLoop.h"
#include "media/AudioFileReader.h"
#include "media/MediaProbe.h"
#include "media/MusicLibrary.h"
#include "media/StillImage.h"
#include "support/TempHome.h"
#include "support/media/MediaFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

// Turns the main run loop until done() holds or the limit of 60 is reached. The tests assert on
// the result, so a callback that does not come fails the test instead of hanging it.
bool waitFor(const std::function<bool()>& done)
{
    return fnd::RunLoop::main().runUntil(done, 60);
}

int64_t framesOf(const std::string& path)
{
    auto r = media::AudioFileReader::open(path);
    return r ? (*r)->frames() : -1;
}

// Root mean square of the left channel over [from, to) seconds.
double loudness(const std::string& path, double from, double to)
{
    auto r = media::AudioFileReader::open(path);
    if (!r) return -1;
    const int rate = (*r)->sampleRate();
    const int ch = (*r)->channels();
    if (!(*r)->seek(int64_t(from * rate))) return -1;
    // The cast drops a part frame before the channels are multiplied in, so the buffer holds whole
    // frames: 0.5 s of stereo at 44100 needs 22050 * 2 = 44100 floats.
    std::vector<float> v(size_t((to - from) * rate) * ch);
    const int64_t n = (*r)->read(v.data(), int64_t(v.size()) / ch);
    double sum = 0;
    // Samples are interleaved and n counts frames, so i * ch steps along the first channel. The
    // sum is divided by the frames really read, not those asked for, and no frames give 0.
    for (int64_t i = 0; i < n; ++i)
        sum += double(v[size_t(i * ch)]) * v[size_t(i * ch)];
    return n ? std::sqrt(sum / double(n)) : 0;
}

} // namespace

TEST(VxEditAudioTool, ConvertsToEachOfTheTenFormats)
{
    TempHome home;
    const std::string source = (home.path / "mono.wav").string();
    ASSERT_TRUE(fixtures::tone(source, 1.5, 22050, 1));
    struct Case
    {
        const char* format;
        const char* stream; // what ffprobe reports
        const char* container;
    };
    // The source is mono at 22050, so 44100,2 in each row also proves that rate and channels were
    // changed. Container names with commas are quoted, as in CSV.
    const Case cases[] = {
        {"wav", "pcm_s16le,audio,44100,2", "wav"},
        {"aiff", "pcm_s16be,audio,44100,2", "aiff"},
        {"aac", "aac,audio,44100,2", "aac"},
        {"aifc", "pcm_s16be,audio,44100,2", "aiff"},
        {"caf", "pcm_s16le,audio,44100,2", "caf"},
        {"mp3", "mp3,audio,44100,2", "mp3"},
        {"mp4", "aac,audio,44100,2", "\"mov,mp4,m4a,3gp,3g2,mj2\""},
        {"m4a", "aac,audio,44100,2", "\"mov,mp4,m4a,3gp,3g2,mj2\""},
        {"m4b", "aac,audio,44100,2", "\"mov,mp4,m4a,3gp,3g2,mj2\""},
        {"flac", "flac,audio,44100,2", "flac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string out = (home.path / (std::string("out.") + c.format)).string();
        std::ofstream(out) << "an older file that must be replaced, not appended to";
        ASSERT_TRUE(VxEditAudioTool::convertAudioFromFile(source, out, c.format));
        const std::string probed = fixtures::ffprobe(out);
        EXPECT_NE(probed.find(c.stream), std::string::npos) << probed;
        // The line breaks on both sides make the container match a whole line, so a part of a
        // longer name does not count.
        EXPECT_NE(probed.find(std::string("\n") + c.container + "\n"), std::string::npos) << probed;
        // Exact length where the container keeps it: the end of the source is all there.
        if (std::string(c.format) != "aac") {
            // 1.5 s * 44100 = 66150, twice the 33075 frames of the source.
            EXPECT_EQ(framesOf(out), 66150);
        }
    }
    // LAME's own variable rate, its tag saying so.
    const auto mp3 = fixtures::mp3Frames((home.path / "out.mp3").string());
    EXPECT_NE(mp3.first.find("LAME"), std::string::npos);
    // LAME writes a Xing tag for a variable rate and an Info tag for a constant one. An MP3 frame
    // here has 1152 samples, so 66150 samples fill about 57 frames, and more than one bit rate
    // among them shows that the rate does vary.
    EXPECT_NE(mp3.first.find("Xing"), std::string::npos);
    ASSERT_GT(mp3.kilobits.size(), 50u);
    EXPECT_GT(std::set<int>(mp3.kilobits.begin(), mp3.kilobits.end()).size(), 1u);
}

TEST(VxEditAudioTool, UnknownFormatsAndBadSourcesFailWithoutWriting)
{
    TempHome home;
    const std::string source = (home.path / "s.wav").string();
    ASSERT_TRUE(fixtures::tone(source, 1));
    // Names are compared with their case, so MP3 and Wav fail just like ogg, which is not among
    // the ten.
    for (const char* format : {"MP3", "Wav", "ogg", ""}) {
        const std::string out = (home.path / "x.out").string();
        EXPECT_FALSE(VxEditAudioTool::convertAudioFromFile(source, out, format)) << format;
        EXPECT_FALSE(fs::exists(out));
    }
    std::ofstream(home.path / "junk.wav") << "junk";
    EXPECT_FALSE(VxEditAudioTool::convertAudioFromFile((home.path / "junk.wav").string(),
                                                       (home.path / "j.wav").string(), "wav"));
    EXPECT_FALSE(fs::exists(home.path / "j.wav"));
    // The two are s.wav and junk.wav, written by the test itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path), {}), 2); // no temporary left

    // Upper case reaches ffmpeg lower-cased; the table converter takes names as given.
    EXPECT_TRUE(VxAudioTools::convertAudio(source, (home.path / "a.mp3").string(), "MP3", true));
    EXPECT_NE(fixtures::ffprobe((home.path / "a.mp3").string()).find("mp3,audio"),
              std::string::npos);
    EXPECT_FALSE(VxAudioTools::convertAudio(source, (home.path / "b.mp3").string(), "MP3", false));
    EXPECT_TRUE(VxAudioTools::convertAudio("file://" + source, (home.path / "c.flac").string(),
                                           "flac", true));
}

TEST(VxEditAudioTool, TakesTheSoundOfAVideoInTheFormatOfItsName)
{
    TempHome home;
    const std::string film = (home.path / "film.mp4").string();
    const std::string silent = (home.path / "silent.mp4").string();
    ASSERT_TRUE(fixtures::video(film, 2));
    ASSERT_TRUE(fixtures::video(silent, 1, false));
    struct Case
    {
        std::string target;
        const char* stream;
    };
    for (const Case& c : {Case{(home.path / "va1.wav").string(), "pcm_s16le,audio,44100,2"},
                          Case{(home.path / "va2.m4a").string(), "aac,audio,44100,2"}}) {
        std::ofstream(c.target) << "old";
        int done = 0, failed = 0;
        std::string got;
        VxEditAudioTool::fetchVideoBackgroundAudioWithVideoUrl(
            "file://" + film, c.target, [&](const std::string& p) { ++done, got = p; },
            [&] { ++failed; });
        ASSERT_TRUE(waitFor([&] { return done + failed > 0; }));
        // One more round after the first callback, so that a second one would still be counted.
        fnd::RunLoop::main().pump();
        EXPECT_EQ(done, 1);
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(got, c.target);
        EXPECT_NE(fixtures::ffprobe(c.target).find(c.stream), std::string::npos);
        EXPECT_NEAR(framesOf(c.target), 88200, 2);
    }
    const std::string target = (home.path / "none.m4a").string();
    int done = 0, failed = 0;
    VxEditAudioTool::fetchVideoBackgroundAudioWithVideoUrl(
        silent, target, [&](const std::string&) { ++done; }, [&] { ++failed; });
    ASSERT_TRUE(waitFor([&] { return done + failed > 0; }));
    fnd::RunLoop::main().pump();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(fs::exists(target));
}

TEST(VxEditAudioTool, FirstFrameOfARotatedVideoIsUpright)
{
    TempHome home;
    const std::string film = (home.path / "portrait.mp4").string();
    ASSERT_TRUE(fixtures::video(film, 1, true, 90));
    auto image = VxEditAudioTool::getScreenShotImageFromVideoPath(film);
    ASSERT_TRUE(image);
    const std::string png = (home.path / "f.png").string();
    // The data is a complete encoded picture, so it is written out unchanged and read back like a
    // film of one frame.
    std::ofstream(png, std::ios::binary)
        .write(reinterpret_cast<const char*>(image->data.data()),
               std::streamsize(image->data.size()));
    auto decoded = media::firstVideoFrame(png);
    ASSERT_TRUE(decoded);
    // The quarter turn swaps the sides: without it the frame would be 320 by 240.
    EXPECT_EQ(decoded->width, 240);
    EXPECT_EQ(decoded->height, 320);
    EXPECT_FALSE(
        VxEditAudioTool::getScreenShotImageFromVideoPath((home.path / "none.mp4").string()));
}

TEST(VxEditAudioTool, CutJoinAndMixExportM4a)
{
    TempHome home;
    const std::string tone = (home.path / "tone.wav").string();
    const std::string quiet = (home.path / "quiet.wav").string();
    ASSERT_TRUE(fixtures::tone(tone, 6));
    ASSERT_TRUE(
        fixtures::ffmpeg({"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", "2", quiet}));
    int calls = 0;

    const std::string cut = (home.path / "cut.m4a").string();
    VxEditAudioTool::cutAudio(tone, 1.9, 4.99, cut, [&] { ++calls; });
    ASSERT_TRUE(waitFor([&] { return calls == 1; }));
    // 4.99 - 1.9 would be 3.09 s, yet the cut lasts 3 s: the fractions of the two times do not
    // carry into the length.
    EXPECT_NEAR(media::probe(cut)->audioDuration, 3.0, 1e-6);
    EXPECT_NE(fixtures::ffprobe(cut).find("aac,audio,44100,2"), std::string::npos);

    // Joining the tone to the quiet file: the quiet one comes first.
    const std::string joined = (home.path / "joined.m4a").string();
    // addAudio takes its failure callback first and its success callback second, the reverse of
    // mixAudios below. Swapped, a finished join would be handled as a failed one.
    VxEditAudioTool::addAudio(
        tone, quiet, joined, [&] { ADD_FAILURE(); }, [&] { ++calls; });
    ASSERT_TRUE(waitFor([&] { return calls == 2; }));
    EXPECT_NEAR(media::probe(joined)->audioDuration, 8.0, 1e-6);
    // The quiet file lasts 2 s, so the seam is there and the tone fills 2 to 8 s. Both measured
    // ranges stay 0.2 s clear of the seam.
    EXPECT_LT(loudness(joined, 0.2, 1.8), 0.001);
    EXPECT_GT(loudness(joined, 2.2, 7.8), 0.05);

    // Mixing: both from the start, the volume rising over each file.
    const std::string mixed = (home.path / "mixed.m4a").string();
    VxEditAudioTool::mixAudios(
        tone, quiet, mixed, [&] { ++calls; }, [&] { ADD_FAILURE(); });
    ASSERT_TRUE(waitFor([&] { return calls == 3; }));
    EXPECT_NEAR(media::probe(mixed)->audioDuration, 6.0, 1e-6);
    // The longer file sets the length of 6 s. The quiet file adds no sound, so both ranges measure
    // the tone: on a straight rise its gain would be near 0.2 / 6 = 3% in the first and 5.7 / 6 =
    // 95% in the second.
    EXPECT_LT(loudness(mixed, 0.1, 0.3), loudness(mixed, 5.6, 5.8) * 0.2);

    // A source that cannot be read calls the failure callback of the join.
    VxEditAudioTool::addAudio((home.path / "none.wav").string(), quiet, joined, [&] { ++calls; },
                              [&] { ADD_FAILURE(); });
    ASSERT_TRUE(waitFor([&] { return calls == 4; }));
    EXPECT_NEAR(media::probe(joined)->audioDuration, 8.0, 1e-6); // the earlier result is kept
}

TEST(VxEditAudioTool, ReexportInPlaceKeepsTheSourceUntilTheNewFileIsThere)
{
    TempHome home;
    const std::string voice = (home.path / "voice.wav").string();
    ASSERT_TRUE(fixtures::tone(voice, 1));
    std::string got;
    VxEditAudioTool::convertM4aAudioFilePath(
        voice, (home.path / "tmp.m4a").string(), [&](const std::string& p) { got = p; },
        [&](const std::string&) { ADD_FAILURE(); });
    ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
    // The result takes the source's name with the extension m4a, not the temporary path passed in,
    // and the source is gone by then.
    EXPECT_EQ(got, (home.path / "voice.m4a").string());
    EXPECT_FALSE(fs::exists(voice));
    EXPECT_NE(fixtures::ffprobe(got).find("aac,audio"), std::string::npos);

    // A failed export leaves the source alone.
    const std::string junk = (home.path / "junk.wav").string();
    std::ofstream(junk) << "junk";
    bool failed = false;
    VxEditAudioTool::convertM4aAudioFilePath(
        junk, (home.path / "tmp.m4a").string(), [&](const std::string&) { ADD_FAILURE(); },
        [&](const std::string& e) {
            failed = true;
            EXPECT_EQ(e, "");
        });
    ASSERT_TRUE(waitFor([&] { return failed; }));
    EXPECT_TRUE(fs::exists(junk));
}

TEST(VxEditAudioTool, MusicItemsAndSmallHelpers)
{
    struct Case
    {
        double seconds;
        const char* text;
    };
    // Minutes are not split into hours: 3725 = 62 * 60 + 5. Part seconds are dropped, 9.7 giving
    // 9, but a value a hair below a whole second counts as that second, so 59.9999999 is not shown
    // as 0:59.
    for (const Case c : {Case{9.7, "0:09"}, Case{75, "1:15"}, Case{65, "1:05"}, Case{3725, "62:05"},
                         Case{0, "0:00"}, Case{59.9999999, "1:00"}}) {
        media::MusicItem item;
        item.title = "Song";
        item.assetUrl = "file:///m/song.mp3";
        item.playbackDuration = c.seconds;
        auto model = VxEditAudioTool::resolverMediaItem(item);
        EXPECT_EQ(model->duration, c.text);
        EXPECT_EQ(model->title, "Song");
        EXPECT_EQ(model->filePath, "file:///m/song.mp3");
        EXPECT_FALSE(model->artist);
    }
    const double now = double(std::time(nullptr));
    EXPECT_TRUE(VxEditAudioTool::isToday(now));
    EXPECT_FALSE(VxEditAudioTool::isToday(now - 2 * 86400));

    TempHome home;
    const fs::path caches = fnd::Paths::caches();
    // A nested folder and a plain file, because cleaning has to remove both kinds and still keep
    // the caches folder itself.
    fs::create_directories(caches / "a" / "b");
    std::ofstream(caches / "f.txt") << "x";
    EXPECT_TRUE(VxEditAudioTool::cleanCache());
    EXPECT_TRUE(fs::is_directory(caches));
    EXPECT_TRUE(fs::is_empty(caches));
}
