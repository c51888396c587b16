/*
 * Compares WavFileSource sample by sample with what AudioFileReader decodes from the same file.
 * The files are built here byte by byte from seeded random samples, so each run sees the same data
 * in each format. Reads go through one helper that brings planar and interleaved results into the
 * same layout, which lets one comparison serve both. The second test shortens a file under an open
 * source, so its reference must be decoded before the cut.
 */
#include "audio/WavFileSource.h"
#include "media/AudioFileReader.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using audio::WavFileSource;

namespace {

// Appends the low `bytes` bytes of v, lowest first, as WAV stores numbers: 44100 (0xAC44) in 4
// bytes becomes 44 AC 00 00. At most 4 bytes, since a shift by 32 is undefined for a 32-bit value.
void put(std::vector<unsigned char>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A WAV file of `frames` frames of random samples, `bits` wide (tag 1: integer, 3: float).
std::string writeWav(const std::filesystem::path& path, int tag, int bits, int channels,
                     int64_t frames)
{
    // A fixed seed per width and channel count, such as 162 for 16-bit stereo, so a failure can be
    // repeated.
    std::mt19937 rng(static_cast<unsigned>(bits * 10 + channels));
    const int bytes = bits / 8;
    std::vector<unsigned char> data;
    for (int64_t i = 0; i < frames * channels; ++i) {
        if (tag == 3) {
            const float f = std::uniform_real_distribution<float>(-1, 1)(rng);
            uint32_t v;
            // Copies the bit pattern of the float; a cast to uint32_t would convert its value
            // instead.
            std::memcpy(&v, &f, 4);
            put(data, v, 4);
        } else {
            // Any bit pattern is a valid integer sample, so the low bytes of a random number cover
            // the full range of the width.
            put(data, static_cast<uint32_t>(rng()), bytes);
        }
    }
    std::vector<unsigned char> file;
    file.insert(file.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data header make 36. The samples therefore start at byte 44, which the cut in the last test
    // relies on.
    put(file, static_cast<uint32_t>(36 + data.size()), 4);
    file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(file, 16, 4);
    put(file, static_cast<uint32_t>(tag), 2);
    put(file, static_cast<uint32_t>(channels), 2);
    put(file, 44100, 4);
    // Bytes per second, then bytes per frame: 24-bit stereo gives 264600 and 6.
    put(file, static_cast<uint32_t>(44100 * channels * bytes), 4);
    put(file, static_cast<uint32_t>(channels * bytes), 2);
    put(file, static_cast<uint32_t>(bits), 2);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    put(file, static_cast<uint32_t>(data.size()), 4);
    file.insert(file.end(), data.begin(), data.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return path.string();
}

// Every frame as the FFmpeg decoders give it, interleaved.
std::vector<float> decoded(const std::string& path)
{
    auto r = media::AudioFileReader::open(path);
    EXPECT_TRUE(r) << r.message();
    if (!r) return {};
    std::vector<float> v(size_t((*r)->frames() * (*r)->channels()));
    // frames() only sizes the buffer; the count that read() returns decides how much is kept.
    v.resize(size_t((*r)->read(v.data(), (*r)->frames()) * (*r)->channels()));
    return v;
}

// Reads `n` frames at the reader's position, planar or interleaved, into interleaved `out`.
int64_t readSome(WavFileSource& w, int64_t n, bool planar, std::vector<float>& out)
{
    const int ch = w.format().channels;
    std::vector<float> buf(size_t(n * ch));
    int64_t got;
    if (planar) {
        float* planes[audio::kMaxChannels];
        // The planes lie one after another in buf, n samples apart. A short read leaves a gap at
        // the end of each, so the copy below goes through the plane pointers and takes only `got`
        // frames.
        for (int c = 0; c < ch; ++c)
            planes[c] = buf.data() + c * n;
        got = w.readPlanar(planes, n);
        out.resize(size_t(got * ch));
        for (int64_t i = 0; i < got; ++i)
            for (int c = 0; c < ch; ++c)
                out[size_t(i * ch + c)] = planes[c][i];
    } else {
        got = w.read(buf.data(), n);
        out.assign(buf.begin(), buf.begin() + got * ch);
    }
    return got;
}

} // namespace

TEST(WavFileSource, GivesTheDecodersSamplesInReadsOfAnySizeAndAfterSeeks)
{
    TempHome home;
    struct Case
    {
        int tag, bits, channels;
    };
    const Case cases[] = {{1, 8, 1},  {1, 16, 2}, {1, 16, 1}, {1, 24, 2},
                          {1, 32, 2}, {3, 32, 1}, {3, 32, 2}, {1, 16, 6}};
    // Long enough for several of the reader's chunks; reads small and large, across chunks.
    constexpr int64_t kFrames = 200'003;
    // If each read is filled, the first five from frame 0 end at 75898, and the one of 131072 then
    // runs over the end and gets the last 124105.
    const int64_t sizes[] = {1, 1024, 777, 70'000, 4096, 131'072, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tag " << c.tag << ", " << c.bits << " bits, "
                                        << c.channels << " channels");
        const std::string path =
            writeWav(home.path / ("w" + std::to_string(c.bits) + "-" + std::to_string(c.tag) + "-" +
                                  std::to_string(c.channels) + ".wav"),
                     c.tag, c.bits, c.channels, kFrames);
        const std::vector<float> want = decoded(path);
        // The comparison below indexes `want` by frame, so its length has to be right first.
        ASSERT_EQ(want.size(), size_t(kFrames * c.channels));
        auto w = WavFileSource::open(path);
        ASSERT_TRUE(w);
        ASSERT_EQ(w->frames(), kFrames);
        for (bool planar : {true, false}) {
            // From the start to the end, then back to frames already passed and read again.
            for (int64_t from : {int64_t{0}, int64_t{65'000}, int64_t{1}, kFrames - 5}) {
                // The same source serves all passes, so this seek also has to bring it back from
                // the end of the file.
                ASSERT_TRUE(w->seek(from));
                int64_t at = from;
                for (size_t k = 0; at < kFrames; ++k) {
                    std::vector<float> got;
                    // A read may return fewer frames than asked; the loop goes on by what came,
                    // and only an empty read before the end fails.
                    const int64_t n = readSome(*w, sizes[k % std::size(sizes)], planar, got);
                    ASSERT_GT(n, 0) << "at " << at;
                    // Equality is exact, so the conversion to float has to match the decoder's to
                    // the last bit.
                    for (size_t i = 0; i < got.size(); ++i)
                        ASSERT_EQ(got[i], want[size_t(at * c.channels) + i])
                            << "frame " << at + int64_t(i) / c.channels << ", planar " << planar;
                    at += n;
                }
                std::vector<float> rest;
                EXPECT_EQ(readSome(*w, 100, planar, rest), 0) << "nothing after the end";
            }
        }
    }
}

TEST(WavFileSource, AFileCutShortWhileReadEndsAtWhatItStillHolds)
{
    TempHome home;
    for (int tag : {1, 3}) {
        const int bits = tag == 1 ? 16 : 32;
        const std::string path = writeWav(home.path / "cut.wav", tag, bits, 2, 300'000);
        const std::vector<float> want = decoded(path);
        auto w = WavFileSource::open(path);
        ASSERT_TRUE(w);
        std::vector<float> got;
        ASSERT_EQ(readSome(*w, 1000, true, got), 1000);
        // 100000 frames remain in the file.
        std::filesystem::resize_file(path, 44 + 100'000 * 2 * bits / 8);
        // For 16-bit stereo the file is now 44 + 400000 bytes long, for float 44 + 800000. The
        // first 1000 frames were read before the cut, so counting goes on from there.
        int64_t at = 1000;
        // Integer files are read planar and float files interleaved, so both kinds of read meet
        // the cut.
        for (int64_t n; (n = readSome(*w, 70'000, tag == 1, got)) > 0; at += n)
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], want[size_t(at * 2) + i]) << "frame " << at + int64_t(i) / 2;
        // Not an exact match: the source may have taken in frames beyond the cut before it was
        // made. These must still equal the original samples.
        EXPECT_GE(at, 100'000) << "every frame the file still holds";
        EXPECT_EQ(w->frames(), at) << "the length follows";
        std::filesystem::remove(path);
    }
}
