/*
 * Feeds WAV bytes to a StreamPlayer through a BytePipe and pulls the sound out by hand, while
 * recording each state change it reports. Samples come out of the device's pulls and state changes
 * out of the main run loop, so a test has to drive both for a stream to reach its end. The sound
 * is a constant 0.25, which lets the Rig tell the stream's frames from silence and count them.
 */
#include "audio/stream/StreamPlayer.h"
#include "audio/TestDevice.h"
#include "support/TempHome.h"
#include "support/audio/SoundFiles.h"

#include "foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

using audio::StreamState;

namespace {

struct Rig
{
    TempHome home;
    std::shared_ptr<audio::TestDevice> device = std::make_shared<audio::TestDevice>();
    std::shared_ptr<audio::StreamPlayer> player = audio::StreamPlayer::make(device);
    std::shared_ptr<media::BytePipe> pipe = std::make_shared<media::BytePipe>();
    std::vector<StreamState> heard;
    int64_t sounded = 0;

    Rig()
    {
        player->setOnStateChanged([this](StreamState s, StreamState previous) {
            // Each report must start from the state reported before it, and the first from Ready,
            // so a change that was skipped or told twice fails here. The lambda holds this, so a
            // Rig must stay where it was built.
            EXPECT_EQ(previous, heard.empty() ? StreamState::Ready : heard.back());
            heard.push_back(s);
        });
    }
    bool pumpUntil(StreamState s)
    {
        // Looks at the newest state only, and is satisfied at once if the player is already there.
        return fnd::RunLoop::main().runUntil([&] { return !heard.empty() && heard.back() == s; },
                                             10);
    }
    // Pulls a block and counts the frames that carry the tone's level.
    std::vector<float> pull(int frames)
    {
        auto out = device->pull(frames);
        // One sample of each stereo pair is tested, so a frame counts once. A faded sample is off
        // the level and does not count.
        for (size_t i = 0; i < out.size(); i += 2)
            if (std::abs(out[i] - 0.25f) < 1e-3f) ++sounded;
        return out;
    }
};

std::string wavOf(const std::filesystem::path& path, int64_t frames)
{
    EXPECT_TRUE(audiotest::writeSoundFile(path.string(), std::vector<float>(frames * 2, 0.25f)));
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(StreamPlayer, SoundsEveryFrameOnceAndHoldsWhilePaused)
{
    Rig r;
    const int64_t frames = 22050;
    // All the bytes and their end are in the pipe before play, so the player cannot run short of
    // input midway.
    ASSERT_TRUE(r.pipe->offer(wavOf(r.home.path / "t.wav", frames)));
    r.pipe->finish();
    r.player->play(r.pipe);
    ASSERT_TRUE(r.pumpUntil(StreamState::Playing));
    r.pull(4096);
    r.player->pause();
    ASSERT_TRUE(r.pumpUntil(StreamState::Paused));
    const auto held = r.pull(2048);
    EXPECT_TRUE(std::all_of(held.begin(), held.end(), [](float v) { return v == 0; }));
    r.player->resume();
    // 17954 frames are left after the first pull, about 18 rounds of 1024; the 200 only bounds a
    // player that never stops.
    for (int i = 0; i < 200 && r.player->state() != StreamState::Stopped; ++i) {
        r.pull(1024);
        fnd::RunLoop::main().runUntil([] { return false; }, 0.01);
    }
    EXPECT_EQ(r.heard, (std::vector<StreamState>{StreamState::Running, StreamState::Playing,
                                                 StreamState::Paused, StreamState::Playing,
                                                 StreamState::Stopped}));
    // An exact match: a frame lost, repeated or faded around the pause would change the count.
    EXPECT_EQ(r.sounded, frames);
}

TEST(StreamPlayer, BytesThatAreNoAudioEndInErrorThenStoppedAndDisposeSilencesAtOnce)
{
    Rig bad;
    ASSERT_TRUE(bad.pipe->offer(std::string(4096, 'x')));
    bad.pipe->finish();
    bad.player->play(bad.pipe);
    ASSERT_TRUE(bad.pumpUntil(StreamState::Stopped));
    EXPECT_EQ(bad.heard, (std::vector<StreamState>{StreamState::Running, StreamState::Error,
                                                   StreamState::Stopped}));
    EXPECT_FALSE(bad.player->errorText().empty());

    Rig r;
    ASSERT_TRUE(r.pipe->offer(wavOf(r.home.path / "t.wav", 44100)));
    r.player->play(r.pipe); // left open: the stream goes on
    ASSERT_TRUE(r.pumpUntil(StreamState::Playing));
    r.player->dispose();
    const auto after = r.pull(1024);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float v) { return v == 0; }));
    // Counted after dispose() has returned, so the check is that nothing more is reported from
    // then on. Disposed itself is read from state().
    const size_t heard = r.heard.size();
    fnd::RunLoop::main().runUntil([] { return false; }, 0.1);
    EXPECT_EQ(r.heard.size(), heard);
    EXPECT_EQ(r.player->state(), StreamState::Disposed);
}
