#include "media/AudioFileReader.h"
#include "media/MediaProbe.h"
#include "media/StillImage.h"
#include "media/WaveformReader.h"

#include "support/TempHome.h"
#include "support/media/MediaFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <vector>

namespace {

// Halves, a bare header and bit flips of a good file.
std::vector<std::string> damagedCopies(const std::string& good)
{
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::mt19937 random(7);
    std::string flipped = bytes;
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
            const std::string path =
                good + ".bad" + std::filesystem::path(good).extension().string();
            std::ofstream(path, std::ios::binary) << bytes;
            media::probe(path);
            media::firstVideoFrame(path);
            media::WaveformReader::read(path, 100);
            auto r = media::AudioFileReader::open(path);
            if (!r) continue; // refused with a message
            std::vector<float> block(size_t(4096) * (*r)->channels());
            while ((*r)->read(block.data(), 4096) > 0) {
            }
            ASSERT_TRUE((*r)->seek((*r)->frames() / 2));
            while ((*r)->read(block.data(), 4096) > 0) {
            }
        }
    }
}
