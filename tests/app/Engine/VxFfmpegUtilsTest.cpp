/*
 * Builds and runs ffmpeg commands, checking the command texts as well as the files they make. A
 * command exists both as a text and as a list of arguments, in which a path stays whole whatever
 * it contains. The conversions are finished when the call returns, so files and counters are
 * checked straight after it. The static showFailureHint is shared state that one test replaces and
 * puts back.
 */
#include "Engine/VxFfmpegUtils.h"

#include "media/AudioFileReader.h"
#include "media/MediaProbe.h"
#include "support/TempHome.h"
#include "support/media/MediaFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(VxFfmpegUtils, CommandTextsAreTheAppsTemplates)
{
    EXPECT_EQ(VxFfmpegUtils::reduceNoiseCommand("/d/in.wav", "/d/out.wav", 300, 2500).text,
              "-y -i /d/in.wav -af \"highpass=f=300, lowpass=f=2500, volume=1.5\" /d/out.wav");
    EXPECT_EQ(VxFfmpegUtils::audioFormatConvertCommand("/d/in.m4a", "/d/out.mp3", "mp3")->text,
              "-y -i /d/in.m4a -c:a mp3 -ar 44100 -ab 192k -ac 2 /d/out.mp3");
    // There is no -y here, unlike in the two commands above, and this decides what happens when
    // the output already exists.
    EXPECT_EQ(VxFfmpegUtils::convertMusicToWaveFileCommand("/d/in.m4a", "/d/out.wav").text,
              "-i /d/in.m4a -acodec pcm_s16le -ac 2 -ar 44100 /d/out.wav");
    for (const char* format : {"wav", "aac", "MP3", "aiff", ""})
        EXPECT_FALSE(VxFfmpegUtils::audioFormatConvertCommand("a", "b", format)) << format;
    // The list needs no quotes, since each entry is one argument with its blanks. The file: prefix
    // keeps ffmpeg from taking a name with a leading dash for an option.
    EXPECT_EQ(VxFfmpegUtils::reduceNoiseCommand("-a b.wav", "o.wav", 1, 2).arguments,
              (std::vector<std::string>{"-y", "-i", "file:-a b.wav", "-af",
                                        "highpass=f=1, lowpass=f=2, volume=1.5", "file:o.wav"}));
}

TEST(VxFfmpegUtils, ConvertsAwkwardPathsOverwritingAndFailsOnBadInput)
{
    TempHome home;
    const fs::path dir = home.path / "-dir with \"quotes\"";
    fs::create_directories(dir);
    const std::string input = (dir / "-in put.wav").string();
    const std::string output = (dir / "-out \"x\".mp3").string();
    // The tone is made under a plain name and then copied, so the awkward names are met by the
    // tested calls and not by the fixture.
    ASSERT_TRUE(fixtures::tone(home.path / "t.wav", 1));
    fs::copy_file(home.path / "t.wav", input);
    std::ofstream(output) << "old";

    EXPECT_TRUE(VxFfmpegUtils::audioFormatConvert(input, output, "mp3"));
    EXPECT_NE(fixtures::ffprobe(output).find("mp3,audio,44100,2"), std::string::npos);
    // There is no command for wav in this conversion, so it fails and no output appears.
    EXPECT_FALSE(VxFfmpegUtils::audioFormatConvert(input, (dir / "x.wav").string(), "wav"));
    EXPECT_FALSE(fs::exists(dir / "x.wav"));

    const std::string filtered = (dir / "clean.wav").string();
    EXPECT_TRUE(VxFfmpegUtils::reduceNoise("file://" + input, filtered, 300, 2500));
    EXPECT_TRUE(fs::exists(filtered));

    std::ofstream(dir / "junk.m4a") << "junk";
    EXPECT_FALSE(VxFfmpegUtils::audioFormatConvert((dir / "junk.m4a").string(),
                                                   (dir / "j.mp3").string(), "mp3"));
    EXPECT_FALSE(VxFfmpegUtils::runCmd("-i \"" + (dir / "junk.m4a").string() + "\" \"" +
                                       (dir / "j.wav").string() + "\""));
    // A complete text keeps a quoted path with blanks together.
    EXPECT_TRUE(VxFfmpegUtils::runCmd("-y -i \"" + (home.path / "t.wav").string() + "\" \"" +
                                      (home.path / "copy of t.wav").string() + "\""));
    EXPECT_TRUE(fs::exists(home.path / "copy of t.wav"));
}

TEST(VxFfmpegUtils, WaveConversionCallsBackOnlyOnSuccess)
{
    TempHome home;
    const std::string input = (home.path / "in.mp3").string();
    const std::string output = (home.path / "out.wav").string();
    ASSERT_TRUE(fixtures::tone(input, 1, 22050, 1, {"-c:a", "libmp3lame"}));
    std::vector<std::string> hints;
    // The hook is static and its replacement refers to the local hints, so the old one has to be
    // put back before the test ends.
    const auto shown = VxFfmpegUtils::showFailureHint;
    VxFfmpegUtils::showFailureHint = [&](const std::string& h) { hints.push_back(h); };
    int calls = 0;
    auto completion = [&](bool ok, const std::string& text) {
        ++calls;
        EXPECT_TRUE(ok);
        EXPECT_EQ(text, "ok");
    };
    VxFfmpegUtils::convertMusicToWaveFile(input, output, completion);
    EXPECT_EQ(calls, 1);
    EXPECT_NE(fixtures::ffprobe(output).find("pcm_s16le,audio,44100,2"), std::string::npos);
    // The output exists now: the command refuses to overwrite.
    VxFfmpegUtils::convertMusicToWaveFile(input, output, completion);
    // The count stays at 1 because a failure goes to the hint and leaves completion uncalled.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(hints, std::vector<std::string>{"FFmpegKit.execute returnCode is false"});
    VxFfmpegUtils::showFailureHint = shown;
    // The overlay's own hint, without a window to show it on.
    VxFfmpegUtils::convertMusicToWaveFile(input, output, completion);
    EXPECT_EQ(calls, 1);
}

TEST(VxFfmpegUtils, MediaInfoGivesTheContainerAsTexts)
{
    TempHome home;
    const std::string film = (home.path / "film.mp4").string();
    ASSERT_TRUE(fixtures::video(film, 1));
    auto info = VxFfmpegUtils::getMediaInfo(film);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->format, "mov,mp4,m4a,3gp,3g2,mj2");
    EXPECT_EQ(info->longFormat, "QuickTime / MOV");
    // Size and duration come as texts, the size in bytes as plain digits.
    EXPECT_EQ(info->size, std::to_string(fs::file_size(film)));
    ASSERT_TRUE(info->duration);
    EXPECT_NEAR(std::stod(*info->duration), 1.0, 0.05);
    EXPECT_FALSE(VxFfmpegUtils::getMediaInfo((home.path / "none.mp4").string()));
}

namespace {

// The largest magnitude of each channel of a sound file, as it stands (no conversion).
std::vector<float> channelPeaks(const std::string& path)
{
    auto reader = media::AudioFileReader::open(path);
    if (!reader) return {};
    auto& r = *reader.value();
    std::vector<float> peaks(r.channels(), 0.0f), block(4096 * r.channels());
    // Each block starts on a whole frame, so position i belongs to channel i % channels: in
    // stereo, sample 5 is of channel 1. Reading ends when no frames are left.
    while (int64_t n = r.read(block.data(), 4096))
        for (int64_t i = 0; i < n * r.channels(); ++i)
            peaks[i % r.channels()] = std::max(peaks[i % r.channels()], std::abs(block[i]));
    return peaks;
}

} // namespace

TEST(VxFfmpegUtils, TwoChannelOutputOfAMonoSourceKeepsItsFullLevel)
{
    TempHome home;
    const std::string mono = (home.path / "mono.wav").string();
    ASSERT_TRUE(fixtures::tone(mono, 1, 44100, 1));
    const float source = channelPeaks(mono).at(0);
    // With too faint a tone the fixed 0.001 in the tolerance below could hide a loss; at 0.05 it
    // is 2% of the peak.
    ASSERT_GT(source, 0.05f);

    const std::string wav = (home.path / "out.wav").string();
    bool done = false;
    VxFfmpegUtils::convertMusicToWaveFile(mono, wav, [&](bool ok, const std::string&) { done = ok; });
    ASSERT_TRUE(done);
    const std::string mp3 = (home.path / "out.mp3").string();
    ASSERT_TRUE(VxFfmpegUtils::audioFormatConvert(mono, mp3, "mp3"));

    const struct
    {
        const std::string& path;
        float tolerance;
    } outputs[] = {{wav, 0.001f}, {mp3, 0.05f}};
    for (const auto& out : outputs) {
        const auto peaks = channelPeaks(out.path);
        ASSERT_EQ(peaks.size(), 2u) << out.path;
        // Spreading mono at equal power would scale each side by 0.707. From a peak of 0.1 that is
        // 0.029 off, beyond both the 0.0011 allowed for wav and the 0.006 for the lossy mp3.
        for (float p : peaks) EXPECT_NEAR(p, source, source * out.tolerance + 0.001f) << out.path;
    }
}
