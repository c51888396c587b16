/*
 * Decodes generated films with FilmDecoder and checks both what it reports and the frames it hands
 * out. The numbered film carries the frame number in the grey of its centre, so a test can hold a
 * frame's index against the picture really decoded. Control goes in pairs of calls, a wait until a
 * frame is ready and then a take of the frame due at a given time, which drain and firstFrame
 * wrap.
 */
#include "media/FilmDecoder.h"
#include "support/TempHome.h"
#include "support/media/FilmFixtures.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using media::FilmDecoder;

struct Films
{
    TempHome home;
    std::string path(const std::string& name) const { return (home.path / name).string(); }
};

// Takes every frame up to the end, in order.
std::vector<std::shared_ptr<const media::VideoFrame>> drain(FilmDecoder& d)
{
    std::vector<std::shared_ptr<const media::VideoFrame>> frames;
    // Asking for the frame due at nextFrameTime takes the next one whatever the clock says, so
    // none is passed over. The loop also ends when a wait fails, so callers check which frames
    // they got.
    while (d.waitForFrame(5) && !d.atEnd())
        if (auto f = d.takeFrameDue(d.nextFrameTime())) frames.push_back(f);
    return frames;
}

// Takes the next frame after an open or a seek. A failed wait is recorded but does not stop the
// test, so callers still check the pointer.
std::shared_ptr<const media::VideoFrame> firstFrame(FilmDecoder& d)
{
    EXPECT_TRUE(d.waitForFrame(5));
    return d.takeFrameDue(d.nextFrameTime());
}

// The grey is about five times the frame number, and adding 2 before the division rounds to the
// nearest: 123 to 127 all give 25. Frame 49 needs 245, which still fits in a byte.
int numberOf(const media::VideoFrame& f)
{
    return (fixtures::greyAt(f.pixels.data(), f.stride, f.width / 2, f.height / 2) + 2) / 5;
}

TEST(FilmDecoder, ReadsWhatEachKindOfFilmHolds)
{
    Films films;
    struct Case
    {
        std::string name;
        bool (*makeFilm)(const std::string&);
        int width, height, rotation;
        bool sound;
    };
    // numberedFilm takes a second argument, so captureless lambdas fit it to the plain function
    // pointer; 0 there makes the film silent.
    const Case cases[] = {
        {"numbered.mp4", [](const std::string& p) { return fixtures::numberedFilm(p); }, 64, 48, 0,
         true},
        {"silent.mp4", [](const std::string& p) { return fixtures::numberedFilm(p, 0); }, 64, 48, 0,
         false},
        {"rotated.mp4", fixtures::rotatedFilm, 48, 64, 270, true},
        {"vp8.webm", fixtures::webmFilm, 64, 48, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.makeFilm(films.path(c.name)));
        auto d = FilmDecoder::open(films.path(c.name));
        ASSERT_TRUE(d) << d.message();
        const media::FilmInfo& info = (*d)->info();
        // These sizes are those after turning: the film with rotation 270 gives 48 by 64 where the
        // others give 64 by 48.
        EXPECT_EQ(info.uprightWidth(), c.width);
        EXPECT_EQ(info.uprightHeight(), c.height);
        EXPECT_EQ(info.rotation, c.rotation);
        EXPECT_EQ(info.hasSound, c.sound);
        EXPECT_DOUBLE_EQ(info.frameRate, 25);
        EXPECT_NEAR(info.duration, 2.0, 0.001);
        auto frames = drain(**d);
        // Two seconds at 25 frames a second.
        ASSERT_EQ(frames.size(), 50u);
        for (int i = 0; i < 50; ++i) {
            EXPECT_EQ(frames[i]->index, i);
            EXPECT_NEAR(frames[i]->time, i / 25.0, 1e-6);
            EXPECT_EQ(numberOf(*frames[i]), i) << "frame " << i;
        }
    }
}

TEST(FilmDecoder, ConvertsToTheAskedSizeAndUprightWithItsMarkerWhereFfmpegPutsIt)
{
    Films films;
    ASSERT_TRUE(fixtures::numberedFilm(films.path("n.mp4")));
    ASSERT_TRUE(fixtures::rotatedFilm(films.path("r.mp4")));

    auto plain = FilmDecoder::open(films.path("n.mp4"));
    ASSERT_TRUE(plain);
    (*plain)->setOutputSize(32, 24);
    (*plain)->seek(0);
    auto small = firstFrame(**plain);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 32);
    EXPECT_EQ(small->height, 24);
    // Four bytes a pixel and no padding at the end of a row, so 128 bytes.
    EXPECT_EQ(small->stride, 32 * 4);
    EXPECT_GT(fixtures::greyAt(small->pixels.data(), small->stride, 2, 2), 200);
    EXPECT_EQ(small->pixels[3], 255); // opaque

    // The ffmpeg program, turning this film upright, puts the stored top-left corner at the
    // bottom left.
    auto turned = FilmDecoder::open(films.path("r.mp4"));
    ASSERT_TRUE(turned);
    auto f = firstFrame(**turned);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->width, 48);
    EXPECT_EQ(f->height, 64);
    const auto grey = [&](int x, int y) {
        return fixtures::greyAt(f->pixels.data(), f->stride, x, y);
    };
    EXPECT_GT(grey(4, 58), 200); // marker
    EXPECT_LT(grey(44, 58), 40); // the other corners are frame 0: black
    EXPECT_LT(grey(4, 4), 40);
    EXPECT_LT(grey(44, 4), 40);
}

TEST(FilmDecoder, SeeksToTheFrameShowingAtATime)
{
    Films films;
    ASSERT_TRUE(fixtures::numberedFilm(films.path("n.mp4")));
    auto d = FilmDecoder::open(films.path("n.mp4"));
    ASSERT_TRUE(d);
    // Keyframes every 12 frames: most targets need frames dropped after the keyframe.
    const std::pair<double, int> cases[] = {{1.0, 25},  {0.5, 12}, {1.03, 25}, {0.0, 0},
                                            {1.96, 49}, {0.04, 1}, {5.0, 49}};
    // The frame showing at a time is the last one that starts at or before it: 1.03 times 25 is
    // 25.75, so frame 25, reached from the keyframe at 24. A time past the end, 5.0, gives the
    // last frame. The order of the targets makes the decoder go backwards as well as forwards.
    for (auto [time, number] : cases) {
        SCOPED_TRACE(time);
        (*d)->seek(time);
        auto f = firstFrame(**d);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->index, number);
        EXPECT_EQ(numberOf(*f), number);
    }
    // Nothing is due before its time.
    (*d)->seek(1.0);
    // With a frame known to be ready, the null that follows can only mean that it is not due yet.
    // The refused take leaves the frame in place for the next call.
    ASSERT_TRUE((*d)->waitForFrame(5));
    EXPECT_FALSE((*d)->takeFrameDue(0.99));
    EXPECT_EQ((*d)->takeFrameDue(1.0)->index, 25);
}

TEST(FilmDecoder, SkipsDamagedPacketsAndRefusesWhatIsNoFilm)
{
    Films films;
    const std::string damaged = films.path("damaged.mp4");
    ASSERT_TRUE(fixtures::numberedFilm(damaged, 0));
    {
        // Junk over a stretch of the picture data, a third of the way in.
        std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(f)), {});
        const size_t mdat = bytes.find("mdat");
        ASSERT_NE(mdat, std::string::npos);
        // When moov stands before mdat, the picture data is taken to run to the end of the file.
        const size_t end = bytes.find("moov") > mdat ? bytes.find("moov") : bytes.size();
        // A file stream needs a seek between reading and writing. The junk overwrites bytes
        // without changing the length, so the offsets kept in moov still hold and the film can be
        // opened.
        f.seekp(static_cast<std::streamoff>(mdat + (end - mdat) / 3));
        const std::string junk(100, '\xA5');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    auto d = FilmDecoder::open(damaged);
    ASSERT_TRUE(d) << d.message();
    // Frames may be lost to the damage, so the count is only held above half of the fifty.
    auto frames = drain(**d);
    // Decoding goes on past the damage, to the last frame.
    ASSERT_GT(frames.size(), 25u);
    EXPECT_EQ(frames.back()->index, 49);
    EXPECT_TRUE((*d)->atEnd());

    ASSERT_TRUE(fixtures::tone(films.path("sound.m4a"), 1));
    std::ofstream(films.path("garbage.mp4")) << std::string(5000, 'x');
    // A sound without a picture, bytes that are no container and a missing file are all refused,
    // with a message that names the file.
    for (const char* name : {"sound.m4a", "garbage.mp4", "missing.mp4"}) {
        SCOPED_TRACE(name);
        auto bad = FilmDecoder::open(films.path(name));
        EXPECT_FALSE(bad);
        EXPECT_NE(bad.message().find(name), std::string::npos) << bad.message();
    }
}

} // namespace
