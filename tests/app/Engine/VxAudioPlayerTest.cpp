/*
 * Plays a short tone through the shared holder and checks what its delegate hears while sound and
 * virtual time move on together. The holder reports times from a timer, which goes away when the
 * file ends or when an engine player takes over. A natural end tells the delegate once; being
 * silenced tells it nothing.
 */
#include "Engine/VxAudioPlayer.h"
#include "Engine/VxAudioGraphCtrl.h"
#include "Engine/VxAudioGraphCtrlWithTimer.h"
#include "Engine/VxAudioGraphPlayer.h"
#include "PlayerTestRig.h"
#include "audio/device/AudioPlayer.h"
#include "audio/device/AudioSession.h"
#include "foundation/Timer.h"

using namespace playertest;

namespace {

struct Listener : VxPlayerDelegate
{
    int finished = 0;
    std::vector<double> times;
    void playerFinished() override { ++finished; }
    void updateTime(double current, double) override { times.push_back(current); }
};

class Holder : public PlayerTest
{
protected:
    VxAudioPlayer& holder = VxAudioPlayer::shared();
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
    std::string tone; // 0.5 s

    void SetUp() override
    {
        PlayerTest::SetUp();
        tone = sound("tone.wav", audiotest::sine(440, kRate, kRate / 2, 1));
    }
    void TearDown() override
    {
        // The holder is one shared object that outlives each test, so its playback and player are
        // dropped here and do not leak into the next one.
        holder.silence();
        holder.player.reset();
        PlayerTest::TearDown();
    }
    // One tenth of a second of sound and of time.
    void tenth()
    {
        // Sound moves before the clock, so a timer that fires in turn() finds the playback already
        // advanced.
        pull(kRate / 10);
        fnd::VirtualClock::advance(0.1);
        turn();
    }
};

TEST_F(Holder, ReportsTimesUntilTheFileEndsThenFinishesOnce)
{
    ASSERT_TRUE(holder.playFile(tone, listener));
    EXPECT_EQ(audio::AudioSession::shared().category(), audio::SessionCategory::Playback);
    ASSERT_TRUE(holder.timer);
    // Ten tenths make 1 s, twice the length of the tone, so its end falls inside the loop.
    for (int i = 0; i < 10; ++i)
        tenth();
    EXPECT_EQ(listener->finished, 1);
    EXPECT_FALSE(holder.timer);
    ASSERT_GE(listener->times.size(), 3u);
    EXPECT_TRUE(std::is_sorted(listener->times.begin(), listener->times.end()));
    const size_t seen = listener->times.size();
    for (int i = 0; i < 5; ++i)
        tenth();
    EXPECT_EQ(listener->times.size(), seen);
    EXPECT_EQ(listener->finished, 1);
    EXPECT_TRUE(holder.player); // kept after it stops
}

TEST_F(Holder, EnginePlayersSilenceItWithoutTellingTheDelegate)
{
    VxAudioGraphPlayer graphPlayer{audio::OutputBus::shared().makeOutput()};
    VxAudioGraphCtrlWithTimer timed;
    VxAudioGraphCtrl project{audio::OutputBus::shared().makeOutput()};
    const std::function<void()> starts[] = {
        [&] { project.mixPlay(nullptr, {{clip(stairs, 0, 0, 1)}}, false, false, 0); },
        [&] { graphPlayer.playAudio(clip(stairs, 0, 0, 1), 0); },
        [&] { timed.mixPlay(nullptr, {{clip(stairs, 0, 0, 1)}}, false, nullptr, 0); },
    };
    for (const auto& start : starts) {
        // A new listener for each start keeps its counts apart from the earlier rounds.
        listener = std::make_shared<Listener>();
        ASSERT_TRUE(holder.playFile(tone, listener));
        tenth();
        start();
        // Checked before any turn(): the holder falls silent within the call itself, even for
        // graphPlayer, whose own start is deferred.
        EXPECT_FALSE(holder.player->isPlaying());
        EXPECT_FALSE(holder.timer);
        const size_t seen = listener->times.size();
        for (int i = 0; i < 10; ++i)
            tenth();
        EXPECT_EQ(listener->times.size(), seen);
        EXPECT_EQ(listener->finished, 0);
        graphPlayer.stop();
        timed.stop();
        project.stop();
    }
}

TEST_F(Holder, KeepsItsDelegateWeakly)
{
    ASSERT_TRUE(holder.playFile(tone, listener));
    std::weak_ptr<Listener> watch = listener;
    listener.reset(); // the screen closes
    // The fixture held the sole owning pointer. The loop then runs past the end of the tone, so
    // time updates and the finish both meet a delegate that is gone.
    EXPECT_TRUE(watch.expired());
    for (int i = 0; i < 10; ++i)
        tenth();
    EXPECT_FALSE(holder.timer);
}

TEST_F(Holder, AFileThatCannotPlayLeavesThePlayerAsItWas)
{
    ASSERT_TRUE(holder.playFile(tone, listener));
    auto before = holder.player;
    EXPECT_FALSE(holder.playFile((home.path / "gone.wav").string(), listener));
    // The same object, still playing: a file that fails to open must neither replace nor stop it.
    EXPECT_EQ(holder.player, before);
    EXPECT_TRUE(holder.player->isPlaying());
}

} // namespace
