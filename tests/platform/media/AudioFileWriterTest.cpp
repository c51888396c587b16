/*
 * Writes known sounds through AudioFileWriter and reads them back with AudioFileReader, the media
 * probe or as raw bytes. The writer is created for a path, takes interleaved or planar frames in
 * any number of chunks, and puts the file in place only at finish. The tests cover each supported
 * file type, the marks inside some of them, the alignment and level of MP3, and the rounding to 16
 * bits. They also pin down what must be refused and that a dropped or failed writer leaves the
 * destination as it was.
 */
#include "media/AudioFileWriter.h"
#include "media/AudioFileReader.h"
#include "media/CommandRunner.h"
#include "media/MediaProbe.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace media;

namespace {

// Makes interleaved samples of a 440 Hz tone with peaks at 0.5. Each channel is shifted by one
// radian from the one before, so swapped or duplicated channels do not compare equal.
std::vector<float> sine(int64_t frames, int channels)
{
    std::vector<float> v(size_t(frames) * channels);
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[size_t(i) * channels + c] =
                float(0.5 * std::sin(2 * M_PI * 440 * double(i) / 44100 + c));
    return v;
}

// Asks for ten frames more than the file announces, so a file that delivers more than its count
// comes out too long instead of being cut to fit. A file that does not open gives an empty list.
std::vector<float> readAll(const std::string& path)
{
    auto r = AudioFileReader::open(path);
    if (!r) return {};
    std::vector<float> v(size_t((*r)->frames() + 10) * (*r)->channels());
    v.resize(size_t((*r)->read(v.data(), (*r)->frames() + 10)) * (*r)->channels());
    return v;
}

// Writes the whole sound in chunks and returns the first failure, or else the result of finish.
// Without a format the extension of the path decides.
fnd::Status writeFile(const std::string& path, const std::vector<float>& pcm, int channels,
                      std::optional<AudioFileFormat> format = std::nullopt)
{
    auto w = AudioFileWriter::create(path, 44100, channels, format);
    if (!w) return w.status();
    // Odd chunk sizes cross the encoders' frame sizes.
    const int64_t frames = int64_t(pcm.size()) / channels;
    // The position counts frames while the pointer moves in samples, hence the factor. The last
    // chunk is shorter: 66150 frames make 53 chunks of 1234 and one of 748.
    for (int64_t at = 0; at < frames; at += 1234)
        if (auto s = (*w)->write(pcm.data() + at * channels, std::min<int64_t>(1234, frames - at));
            !s)
            return s;
    return (*w)->finish();
}

// One kind of file to write and what the probe and the reader must then find in it.
struct Case
{
    const char* name;
    std::optional<AudioFileFormat> format;
    const char* formatName; // as the probe names it
    const char* codec;
    // False for the bare AAC stream alone, whose length is only checked roughly.
    bool exactLength;
    float tolerance; // per sample, against what was written; < 0 for lossy
};

// The 16-bit rows allow 1/32000, a little more than one step of 1/32768. The ALAC row allows only
// 1/4000000, which rounding to 16 bits would break, so that file has to keep finer steps.
const Case cases[] = {
    {"f.wav", std::nullopt, "wav", "pcm_f32le", true, 0},
    {"f.caf", std::nullopt, "caf", "pcm_f32le", true, 0},
    {"f.aiff", std::nullopt, "aiff", "pcm_f32be", true, 0},
    {"i.wav", AudioFileFormat{AudioFileType::Wav, AudioEncoding::Int16}, "wav", "pcm_s16le", true,
     1.0f / 32000},
    {"i.aiff", AudioFileFormat{AudioFileType::Aiff, AudioEncoding::Int16}, "aiff", "pcm_s16be",
     true, 1.0f / 32000},
    {"i.aifc", AudioFileFormat{AudioFileType::Aifc, AudioEncoding::Int16}, "aiff", "pcm_s16be",
     true, 1.0f / 32000},
    {"a.m4a", std::nullopt, "mov,mp4,m4a,3gp,3g2,mj2", "alac", true, 1.0f / 4000000},
    {"c.m4a", AudioFileFormat{AudioFileType::M4a, AudioEncoding::Aac}, "mov,mp4,m4a,3gp,3g2,mj2",
     "aac", true, -1},
    {"c.m4b", std::nullopt, "mov,mp4,m4a,3gp,3g2,mj2", "aac", true, -1},
    {"c.mp4", std::nullopt, "mov,mp4,m4a,3gp,3g2,mj2", "aac", true, -1},
    {"c.aac", std::nullopt, "aac", "aac", false, -1},
    {"l.flac", std::nullopt, "flac", "flac", true, 1.0f / 32000},
    {"m.mp3", std::nullopt, "mp3", "mp3", true, -1},
};

} // namespace

TEST(AudioFileWriter, WritesEveryFileTypeReadableWithItsCodecRateAndChannels)
{
    TempHome home;
    const int64_t frames = 66150;
    for (int channels : {1, 2}) {
        const std::vector<float> pcm = sine(frames, channels);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " channels " + std::to_string(channels));
            const std::string path = (home.path / c.name).string();
            // Passing the format on as it stands lets the rows without one test the choice made
            // from the extension.
            ASSERT_TRUE(writeFile(path, pcm, channels, c.format));
            auto info = probe(path);
            ASSERT_TRUE(info) << info.message();
            EXPECT_EQ(info->formatName, c.formatName);
            ASSERT_NE(info->firstAudio(), nullptr);
            EXPECT_EQ(info->firstAudio()->codecName, c.codec);
            EXPECT_EQ(info->firstAudio()->sampleRate, 44100);
            EXPECT_EQ(info->firstAudio()->channels, channels);
            const std::vector<float> back = readAll(path);
            if (c.exactLength)
                EXPECT_EQ(int64_t(back.size()), frames * channels);
            else
                EXPECT_NEAR(double(back.size()), double(frames * channels), 3000.0 * channels);
            // The length check above does not end the test, so the sizes are compared again before
            // indexing both lists. Lossy rows have a negative tolerance and are skipped.
            if (c.tolerance >= 0 && back.size() == pcm.size()) {
                for (size_t i = 0; i < pcm.size(); ++i)
                    ASSERT_NEAR(back[i], pcm[i], c.tolerance) << i;
            }
            // The next channel count uses the same names and must not find an old file there.
            std::filesystem::remove(path);
        }
    }
}

TEST(AudioFileWriter, AifcM4bAndMp3CarryTheMarksOfTheirForm)
{
    TempHome home;
    const std::vector<float> pcm = sine(44100, 2);
    const std::string aifc = (home.path / "x.aifc").string();
    const std::string mp3 = (home.path / "x.mp3").string();
    ASSERT_TRUE(
        writeFile(aifc, pcm, 2, AudioFileFormat{AudioFileType::Aifc, AudioEncoding::Int16}));
    ASSERT_TRUE(writeFile(mp3, pcm, 2));
    // Returns the first n bytes; what a shorter file lacks stays NUL.
    auto head = [](const std::string& path, size_t n) {
        std::string s(n, '\0');
        std::ifstream(path, std::ios::binary).read(s.data(), std::streamsize(n));
        return s;
    };
    // An AIFF file starts with FORM and a four-byte size, so the form type stands at byte 8.
    EXPECT_EQ(head(aifc, 12).substr(8), "AIFC");
    // An audio book carries the audio-book brand, an m4a the audio one.
    for (const char* name : {"x.m4b", "x.m4a"}) {
        // The fifth character, b or a, tells the two names apart and picks both the file type and
        // the expected brand.
        const std::string path = (home.path / name).string();
        ASSERT_TRUE(
            writeFile(path, pcm, 2,
                      AudioFileFormat{name[4] == 'b' ? AudioFileType::M4b : AudioFileType::M4a,
                                      AudioEncoding::Aac}));
        // The first four bytes hold the size of the box; its type and the major brand follow.
        EXPECT_EQ(head(path, 12).substr(4), name[4] == 'b' ? "ftypM4B " : "ftypM4A ") << name;
    }
    const std::string frame = head(mp3, 417);
    // Encoders write Info for a constant rate and Xing for a variable one; either proves that the
    // first frame is an info frame.
    EXPECT_TRUE(frame.find("Xing") != std::string::npos || frame.find("Info") != std::string::npos);
    EXPECT_NE(frame.find("LAME"), std::string::npos);
}

// The exports' MP3: what is decoded starts and ends with what was written (the info frame
// tells the decoder the encoder's delay and padding), keeps peaks above full scale as the float
// mix has them, and is the same from interleaved and from planar frames.
TEST(AudioFileWriter, AConstantRateMp3IsTheWrittenSoundAlignedAndUnclipped)
{
    TempHome home;
    const AudioFileFormat cbr{AudioFileType::Mp3, AudioEncoding::Mp3, 192};
    const int64_t frames = 44100;
    for (int channels : {1, 2}) {
        SCOPED_TRACE("channels " + std::to_string(channels));
        std::vector<float> pcm = sine(frames, channels);
        for (float& v : pcm)
            v *= 3; // peaks at 1.5
        const std::string interleaved = (home.path / "i.mp3").string();
        ASSERT_TRUE(writeFile(interleaved, pcm, channels, cbr));

        // Splits the same sound into one list per channel for the planar writer.
        std::vector<std::vector<float>> planes(channels, std::vector<float>(pcm.size() / channels));
        for (int64_t i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                planes[size_t(c)][size_t(i)] = pcm[size_t(i * channels + c)];
        const std::string planar = (home.path / "p.mp3").string();
        auto w = AudioFileWriter::create(planar, 44100, channels, cbr);
        ASSERT_TRUE(w) << w.message();
        for (int64_t at = 0; at < frames; at += 1234) {
            // For mono, channels - 1 is 0 and both entries point to the same plane, so the array
            // holds two valid pointers in either case.
            const float* from[2] = {planes[0].data() + at,
                                    planes[size_t(channels - 1)].data() + at};
            ASSERT_TRUE((*w)->writePlanar(from, std::min<int64_t>(1234, frames - at)));
        }
        ASSERT_TRUE((*w)->finish());
        auto bytes = [](const std::string& path) {
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        // Both files were fed in chunks of 1234 frames, so only the layout of the input differs,
        // and it must not show in a single byte.
        EXPECT_EQ(bytes(planar), bytes(interleaved));

        const std::vector<float> back = readAll(interleaved);
        // Has to stop the test on a mismatch, because the loop below indexes both lists by the
        // written length.
        ASSERT_EQ(back.size(), pcm.size());
        double signal = 0, noise = 0;
        float peak = 0;
        for (size_t i = 0; i < pcm.size(); ++i) {
            signal += double(pcm[i]) * pcm[i];
            noise += (double(back[i]) - pcm[i]) * (double(back[i]) - pcm[i]);
            peak = std::max(peak, std::fabs(back[i]));
        }
        // 30 dB allows noise of a thousandth of the signal's energy. A shift of one sample already
        // costs more: at 440 Hz it gives about 24 dB, so this also checks the alignment.
        EXPECT_GT(10 * std::log10(signal / noise), 30.0);
        // The written peaks reach 1.5; a file or reader that clipped at full scale would stop at
        // 1.0.
        EXPECT_GT(peak, 1.4f);
    }
}

TEST(AudioFileWriter, NothingAppearsAtThePathBeforeFinish)
{
    TempHome home;
    const std::string path = (home.path / "keep.wav").string();
    std::ofstream(path) << "old";
    const std::vector<float> pcm = sine(1000, 2);
    {
        // Without a format the .wav extension decides. The scope ends the writer's life after a
        // successful write but before finish.
        auto w = AudioFileWriter::create(path, 44100, 2);
        ASSERT_TRUE(w);
        ASSERT_TRUE((*w)->write(pcm.data(), 1000));
        // Dropped without finish.
    }
    std::ifstream in(path);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "old");
    // A single entry means that the dropped writer also removed whatever it had written on the
    // side.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path), {}), 1);
    // The same path can be written afterwards, and finish then replaces the old file.
    ASSERT_TRUE(writeFile(path, pcm, 2));
    EXPECT_EQ(int64_t(readAll(path).size()), 2000);
}

TEST(AudioFileWriter, RefusesWhatItCannotWrite)
{
    TempHome home;
    const std::string dir = home.path.string();
    struct Bad
    {
        std::string path;
        int rate;
        int channels;
        std::optional<AudioFileFormat> format;
    };
    // In turn: an extension with no supported type, two encodings their containers are not written
    // with, a rate of zero, no channels, more channels than MP3 takes, and a folder that does not
    // exist. All must already fail in create, before any sound is handed over.
    const Bad bad[] = {
        {dir + "/x.ogg", 44100, 2, std::nullopt},
        {dir + "/x.wav", 44100, 2, AudioFileFormat{AudioFileType::Wav, AudioEncoding::Aac}},
        {dir + "/x.flac", 44100, 2, AudioFileFormat{AudioFileType::Flac, AudioEncoding::Mp3}},
        {dir + "/x.wav", 0, 2, std::nullopt},
        {dir + "/x.wav", 44100, 0, std::nullopt},
        {dir + "/x.mp3", 44100, 6, std::nullopt},
        {dir + "/no/such/folder/x.wav", 44100, 2, std::nullopt},
    };
    for (const Bad& b : bad) {
        auto w = AudioFileWriter::create(b.path, b.rate, b.channels, b.format);
        EXPECT_FALSE(w) << b.path;
        EXPECT_FALSE(w.message().empty());
    }
}

// Takes ffmpeg's own conversion of the same float file as the reference, so the rule for ties need
// not be spelled out here.
TEST(AudioFileWriter, SixteenBitWavRoundsAndClipsAsFfmpegDoes)
{
    TempHome home;
    // Ties, the ends of the range, beyond them, and tiny values.
    std::vector<float> pcm;
    // Scaled by 32768 the values include 0.5, 1.5 and -2.5, which lie halfway between two
    // integers. 1.0 scales to 32768, one more than the largest 16-bit value, and must be clipped.
    for (float v : {0.0f, 0.5f / 32768, 1.5f / 32768, -0.5f / 32768, -2.5f / 32768, 1.0f, -1.0f,
                    1.5f, -1.5f, 32767.0f / 32768, -32768.0f / 32768, 1e-9f, 0.123456f, -0.98765f})
        pcm.insert(pcm.end(), {v, -v});
    const std::string source = (home.path / "float.wav").string();
    const std::string ours = (home.path / "ours.wav").string();
    const std::string theirs = (home.path / "theirs.wav").string();
    ASSERT_TRUE(writeFile(source, pcm, 2));
    ASSERT_TRUE(writeFile(ours, pcm, 2, AudioFileFormat{AudioFileType::Wav, AudioEncoding::Int16}));
    ASSERT_TRUE(
        runFfmpeg({"-nostdin", "-v", "error", "-y", "-i", source, "-c:a", "pcm_s16le", theirs})
            .succeeded());
    // The float file holds the samples exactly, so ffmpeg starts from the same values as the
    // writer did.
    EXPECT_EQ(readAll(source), pcm);
    const auto mine = readAll(ours);
    ASSERT_EQ(mine.size(), pcm.size());
    EXPECT_EQ(mine, readAll(theirs));
}

TEST(AudioFileWriter, ALongWavIsWholeFromEitherLayoutAndFourGigabytesIsTheLimit)
{
    TempHome home;
    // Past the stretch flushed on the side, and not a whole number of buffers.
    const int64_t frames = 2'700'001;
    const std::vector<float> pcm = sine(frames, 2);
    std::vector<float> left(frames), right(frames);
    for (int64_t i = 0; i < frames; ++i) {
        left[size_t(i)] = pcm[size_t(2 * i)];
        right[size_t(i)] = pcm[size_t(2 * i + 1)];
    }
    const std::string interleaved = (home.path / "i.wav").string();
    const std::string planar = (home.path / "p.wav").string();
    ASSERT_TRUE(writeFile(interleaved, pcm, 2));
    {
        auto w = AudioFileWriter::create(planar, 44100, 2);
        ASSERT_TRUE(w);
        // The chunks are 4000 frames here and 1234 in writeFile, so the byte comparison below also
        // shows that the chunk size leaves no trace in the file.
        for (int64_t at = 0; at < frames; at += 4000) {
            const float* planes[] = {left.data() + at, right.data() + at};
            ASSERT_TRUE((*w)->writePlanar(planes, std::min<int64_t>(4000, frames - at)));
        }
        ASSERT_TRUE((*w)->finish());
    }
    // Float samples are stored as they are, so even this length must come back without the least
    // difference.
    EXPECT_EQ(readAll(interleaved), pcm);
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), {}};
    };
    EXPECT_EQ(bytes(planar), bytes(interleaved));
    auto info = probe(planar);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->firstAudio()->codecName, "pcm_f32le");

    // The RIFF sizes cannot count past 4 GB: refused before anything is read or written.
    const std::string huge = (home.path / "huge.wav").string();
    auto w = AudioFileWriter::create(huge, 44100, 2);
    ASSERT_TRUE(w);
    // 2^29 frames of 8 bytes are 2^32 bytes, one more than a 32-bit size can count. The list holds
    // only 2700001 frames, so the refusal has to come from the count alone, before the samples are
    // touched.
    const auto refused = (*w)->write(pcm.data(), int64_t(1) << 29);
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.message().find("4 GB"), std::string::npos);
    // After a refused write finish fails too, so no incomplete file is put in place.
    EXPECT_FALSE((*w)->finish());
    EXPECT_FALSE(std::filesystem::exists(huge));
}
