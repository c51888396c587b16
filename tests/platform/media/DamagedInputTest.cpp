/*
 * Feeds broken, disguised and non-regular files to the media readers and checks that each call
 * returns and that a file's content cannot lead a reader to another file. Fixtures make good files
 * in a temporary home, damagedCopies turns their bytes into broken variants, and the probe,
 * first-frame, waveform and sample readers take each variant in turn. The ffmpeg program is held
 * to the same limit through runFfmpeg, while withInputWhitelists is checked on argument lists
 * alone, without running anything.
 */
#include "media/AudioFileReader.h"
#include "media/CommandRunner.h"
#include "media/Ffmpeg.h"
#include "media/MediaProbe.h"
#include "media/StillImage.h"
#include "media/WaveformSummary.h"

#include "support/TempHome.h"
#include "support/media/MediaFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Halves, a bare header and bit flips of a good file.
std::vector<std::string> damagedCopies(const std::string& good)
{
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The fixed seed gives the same flips for the same input bytes, so a failure can be repeated.
    std::mt19937 random(7);
    std::string flipped = bytes;
    // Makes 200 single-bit flips at random offsets. An empty input would make the modulo divide by
    // zero, so the good file must have content.
    for (int i = 0; i < 200; ++i)
        flipped[random() % flipped.size()] ^= char(1 << (random() % 8));
    return {bytes.substr(0, bytes.size() / 2), bytes.substr(0, 64), flipped};
}

} // namespace

TEST(DamagedInput, EveryReaderEndsCleanly)
{
    TempHome home;
    struct Case
    {
        const char* name;
        std::vector<std::string> codec;
    };
    const Case cases[] = {
        {"t.wav", {}},
        {"t.flac", {}},
        {"t.mp3", {"-c:a", "libmp3lame"}},
        {"t.m4a", {"-c:a", "aac"}},
        {"t.ogg", {"-c:a", "libvorbis"}},
    };
    std::vector<std::string> goods;
    for (const Case& c : cases) {
        goods.push_back((home.path / c.name).string());
        ASSERT_TRUE(fixtures::tone(goods.back(), 2, 44100, 2, c.codec));
    }
    goods.push_back((home.path / "film.mp4").string());
    ASSERT_TRUE(fixtures::video(goods.back(), 1));

    for (const std::string& good : goods) {
        SCOPED_TRACE(good);
        for (const std::string& bytes : damagedCopies(good)) {
            // The real extension stays last, t.mp3 becoming t.mp3.bad.mp3, so a reader that goes
            // by the name still takes the file for its kind.
            const std::string path =
                good + ".bad" + std::filesystem::path(good).extension().string();
            // The temporary stream closes at the end of this statement, so the bytes are in the
            // file before the first reader opens it. Each variant truncates and replaces the one
            // before.
            std::ofstream(path, std::ios::binary) << bytes;
            // Only that each returns matters: a damaged file may read or fail.
            (void)media::probe(path);
            (void)media::firstVideoFrame(path);
            (void)media::WaveformSummary::load(path);
            auto r = media::AudioFileReader::open(path);
            if (!r) continue; // refused with a message
            // read counts in frames, not samples, so the block needs 4096 times the channel count:
            // 8192 floats for stereo.
            std::vector<float> block(size_t(4096) * (*r)->channels());
            while ((*r)->read(block.data(), 4096) > 0) {
            }
            // Going back to the middle must work even after the damage has ended the first pass
            // early; the second loop then reads from there.
            ASSERT_TRUE((*r)->seek((*r)->frames() / 2));
            while ((*r)->read(block.data(), 4096) > 0) {
            }
        }
    }
}

TEST(DamagedInput, MediaFilesNeverMakeTheReadersOpenOtherFiles)
{
    TempHome home;
    const std::string other = (home.path / "other.mp3").string();
    ASSERT_TRUE(fixtures::tone(other, 2, 44100, 2, {"-c:a", "libmp3lame"}));
    // An HLS playlist and a concat list named as sound files, naming another file.
    const std::string playlist = (home.path / "playlist.wav").string();
    std::ofstream(playlist) << "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:2,\n"
                            << other << "\n#EXT-X-ENDLIST\n";
    const std::string list = (home.path / "list.mp3").string();
    std::ofstream(list) << "ffconcat version 1.0\nfile 'other.mp3'\n";
    for (const std::string& path : {playlist, list}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(media::probe(path));
        EXPECT_FALSE(media::AudioFileReader::open(path));
        EXPECT_FALSE(media::WaveformSummary::load(path));
        const std::string out = (home.path / "out.wav").string();
        // The file: prefix makes ffmpeg take the rest as a plain file name, so a refusal here
        // comes from the content and not from the path.
        const auto run = media::runFfmpeg({"-y", "-i", "file:" + path, "file:" + out});
        EXPECT_FALSE(run.succeeded());
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // A real sound and a name with a colon still open, as files.
    const std::string colon = (home.path / "a:b.wav").string();
    // Without care ffmpeg would read the part before the colon as a protocol name.
    ASSERT_TRUE(fixtures::tone(colon, 1));
    EXPECT_TRUE(media::AudioFileReader::open(colon));
    EXPECT_TRUE(media::probe(other));
}

TEST(DamagedInput, FfmpegInputsAreLimitedToFilesAndContainers)
{
    using Args = std::vector<std::string>;
    const std::string formats = media::ff::kInputFormats;
    // ffmpeg applies an option to the next file named after it, so both whitelists have to be
    // repeated before each -i; the output o.mp4 gets none.
    EXPECT_EQ(media::withInputWhitelists({"-y", "-i", "file:a.wav", "-i", "file:b.png", "o.mp4"}),
              (Args{"-y", "-protocol_whitelist", "file", "-format_whitelist", formats, "-i",
                    "file:a.wav", "-protocol_whitelist", "file", "-format_whitelist", formats, "-i",
                    "file:b.png", "o.mp4"}));
    // A demuxer the command names itself is kept.
    EXPECT_EQ(media::withInputWhitelists({"-f", "lavfi", "-i", "sine", "o.wav"}),
              (Args{"-f", "lavfi", "-protocol_whitelist", "file", "-i", "sine", "o.wav"}));
}

TEST(DamagedInput, ReadersRefuseWhatIsNotARegularFileAndNeverWaitForIt)
{
    TempHome home;
    const std::string fifo = (home.path / "song.mp3").string();
    // Nobody writes to the fifo, so a plain blocking open for reading would wait forever.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero"), home.path.string()}) {
        SCOPED_TRACE(path);
        // Each reader gets a thread of its own, so that the wait below can time out instead of
        // hanging with it.
        auto probed = std::async(std::launch::async, [path] { return media::probe(path); });
        auto read = std::async(std::launch::async, [path] { return media::AudioFileReader::open(path); });
        const auto bound = std::chrono::seconds(60);
        // FAIL returns from the test, and the destructor of a future from std::async waits for its
        // thread. A reader still blocked on the fifo must therefore be released first.
        if (probed.wait_for(bound) != std::future_status::ready ||
            read.wait_for(bound) != std::future_status::ready) {
            // A reader blocked in open: a writer lets it go, so the test can end.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            FAIL() << "a reader waits for the file";
        }
        EXPECT_FALSE(probed.get());
        EXPECT_FALSE(read.get());
    }
}
