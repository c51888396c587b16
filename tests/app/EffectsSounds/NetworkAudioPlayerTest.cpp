/*
 * Plays sounds from a fake server through the shared player and checks the sequence of stream
 * states its listener hears. Each Preview installs a fresh database and a silent output that runs
 * in real time, so timings in the replies correspond to seconds of sound. Listeners append to a
 * vector, and the tests pump the main loop until the last entry is Stopped or, where a stream
 * stalls, until something has been heard.
 */
#include "EffectsSoundsTestSupport.h"

#include "support/TempHome.h"
#include "support/media/MediaFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using audio::StreamState;
using fake::Reply;

namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Heard
{
    MusicModelPtr model;
    StreamState previous;
    StreamState state;
};

struct Preview
{
    TempHome home;
    fake::Server server;
    std::vector<Heard> heard;

    Preview() { useFreshLibrary(); }
    ~Preview() { NetworkAudioPlayer::shared().stop(); }

    MusicModelPtr source(const std::string& url)
    {
        return MusicModel::make(1, "S", std::nullopt, std::nullopt, std::nullopt, url, std::nullopt,
                                std::nullopt, false);
    }
    NetworkAudioPlayer::StateChanged listener(std::vector<Heard>& into)
    {
        // The vector is captured by reference, so it must live for as long as the player may still
        // call this listener.
        return [&into](const MusicModelPtr& m, StreamState previous, StreamState state) {
            into.push_back({m, previous, state});
        };
    }
    bool heardStopped(const std::vector<Heard>& list)
    {
        return !list.empty() && list.back().state == StreamState::Stopped;
    }
    static std::vector<StreamState> states(const std::vector<Heard>& list)
    {
        std::vector<StreamState> out;
        for (const Heard& h : list)
            out.push_back(h.state);
        return out;
    }
};

} // namespace

TEST(NetworkAudioPlayer, ASlowStreamBuffersWhileTheServerPausesAndStopsAtItsEnd)
{
    Preview p;
    const auto mp3 = p.home.path / "tone.mp3";
    ASSERT_TRUE(
        fixtures::tone(mp3.string(), 2.5, 44100, 2, {"-c:a", "libmp3lame", "-b:a", "128k"}));
    Reply slow = Reply::text(200, readFile(mp3), "audio/mpeg");
    slow.delivery = Reply::Delivery::Slow;
    // At 128 kbit/s a second of sound takes 16000 bytes. The first 20000 bytes, about 1.25 s,
    // arrive in pieces within roughly 0.1 s; the pause of 1.8 s then outlasts them, so the stream
    // must run dry and buffer. The whole tone of 2.5 s is about 40000 bytes, which leaves enough
    // for a second stretch of playing.
    slow.pieceSize = 2048;
    slow.pause = std::chrono::milliseconds(10);
    slow.holdAfter = 20000; // about 1.2 s of sound
    slow.hold = std::chrono::milliseconds(1800);
    p.server.respond("/tone.mp3", slow);

    auto model = p.source(p.server.url("/tone.mp3"));
    NetworkAudioPlayer::shared().play(model, p.listener(p.heard));
    ASSERT_TRUE(pumpUntil([&] { return p.heardStopped(p.heard); }));
    EXPECT_EQ(Preview::states(p.heard),
              (std::vector<StreamState>{StreamState::Running, StreamState::Playing,
                                        StreamState::Buffering, StreamState::Playing,
                                        StreamState::Stopped}));
    for (size_t i = 0; i < p.heard.size(); ++i) {
        EXPECT_EQ(p.heard[i].model, model);
        // The changes must form a chain: each previous state is the state reported just before,
        // and the first is Ready. A skipped or repeated report would break it.
        EXPECT_EQ(p.heard[i].previous, i ? p.heard[i - 1].state : StreamState::Ready);
    }
    EXPECT_EQ(NetworkAudioPlayer::shared().musicModel, model) << "the model stays current";
    EXPECT_EQ(NetworkAudioPlayer::shared().lastState, StreamState::Stopped);
}

TEST(NetworkAudioPlayer, ASecondPlaySilencesTheFirstListenerAndStopSilencesAll)
{
    Preview p;
    p.server.respond("/stall.mp3", Reply::stall());
    const auto mp3 = p.home.path / "tone.mp3";
    ASSERT_TRUE(fixtures::tone(mp3.string(), 0.5, 44100, 1, {"-c:a", "libmp3lame"}));
    p.server.respond("/tone.mp3", Reply::text(200, readFile(mp3), "audio/mpeg"));

    std::vector<Heard> first, second;
    auto& player = NetworkAudioPlayer::shared();
    player.play(p.source(p.server.url("/tone.mp3")), p.listener(first));
    ASSERT_TRUE(pumpUntil([&] { return !first.empty(); }));
    // The second play begins while the first sound may still be going. Both use the same address,
    // so separate vectors are what tells the two listeners apart.
    const size_t firstHeard = first.size();
    auto again = p.source(p.server.url("/tone.mp3"));
    player.play(again, p.listener(second));
    ASSERT_TRUE(pumpUntil([&] { return p.heardStopped(second); }));
    EXPECT_EQ(first.size(), firstHeard) << "the first listener hears nothing more";
    EXPECT_EQ(second.front().state, StreamState::Running);
    EXPECT_EQ(second.front().previous, StreamState::Ready) << "a fresh stream";

    std::vector<Heard> third;
    player.play(p.source(p.server.url("/stall.mp3")), p.listener(third));
    ASSERT_TRUE(pumpUntil([&] { return !third.empty(); }));
    player.stop();
    EXPECT_FALSE(player.musicModel);
    const size_t heard = third.size();
    // The condition never holds, so the main loop runs for 0.3 s and a late report would still be
    // counted.
    fnd::RunLoop::main().runUntil([] { return false; }, 0.3);
    EXPECT_EQ(third.size(), heard);
}

TEST(NetworkAudioPlayer, AnAddressThatCannotPlayReportsErrorThenStopped)
{
    Preview p;
    p.server.respond("/page.html", Reply::text(200, std::string(20000, 'x'), "text/html"));
    // The cases fail at different points: the server has no such file, it sends text instead of
    // sound, or the address is unusable or of a scheme other than HTTP.
    const std::string cases[] = {p.server.url("/missing.mp3"),
                                 p.server.url("/page.html"),
                                 "",
                                 "not a url",
                                 "file:///etc/passwd",
                                 "ftp://h/a.mp3"};
    for (const std::string& url : cases) {
        std::vector<Heard> heard;
        auto model = url.empty() ? MusicModel::make() : p.source(url);
        NetworkAudioPlayer::shared().play(model, p.listener(heard));
        ASSERT_TRUE(pumpUntil([&] { return p.heardStopped(heard); })) << url;
        const auto states = Preview::states(heard);
        ASSERT_GE(states.size(), 2u) << url;
        // Only the last two states are fixed, Error and then Stopped. Earlier ones may differ from
        // case to case, as long as Playing is not among them.
        EXPECT_EQ(states[states.size() - 2], StreamState::Error) << url;
        EXPECT_EQ(std::count(states.begin(), states.end(), StreamState::Playing), 0) << url;
    }
}
