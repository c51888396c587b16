/*
 * Drives SpeechSynthesizer with an engine that makes a set number of frames and a device that
 * moves only when the test pulls it. Speaking needs both sides to advance: pulls consume the
 * sound, and the main run loop delivers the delegate calls that follow from it. Writing hands the
 * frames to a callback instead and needs no pulls. The Recorder keeps what the delegate heard, so
 * each test can compare the exact order of calls.
 */
#include "audio/SpeechSynthesizer.h"
#include "audio/TestDevice.h"
#include "foundation/Dispatch.h"
#include "foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Word ranges go into a list of their own, so the order of start, finish and cancel can be
// compared exactly however many words were reached.
struct Recorder : audio::SpeechSynthesizerDelegate
{
    std::vector<std::string> calls;
    std::vector<audio::SpeechRange> ranges;
    void speechDidStart(audio::SpeechSynthesizer&, const audio::SpeechUtterance&) override
    {
        calls.push_back("start");
    }
    void speechWillSpeakRange(audio::SpeechSynthesizer&, audio::SpeechRange r,
                              const audio::SpeechUtterance&) override
    {
        ranges.push_back(r);
    }
    void speechDidFinish(audio::SpeechSynthesizer&, const audio::SpeechUtterance&) override
    {
        calls.push_back("finish");
    }
    void speechDidCancel(audio::SpeechSynthesizer&, const audio::SpeechUtterance&) override
    {
        calls.push_back("cancel");
    }
};

// Pumps the main run loop (real time) until `done` or a few seconds have passed.
template <typename F> bool pumpUntil(F done, audio::TestDevice* device = nullptr)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < until) {
        // Each round pulls 512 frames and then gives the loop 2 ms to deliver what they caused.
        // Without a device nothing is pulled, so the wait covers only sound already pulled or work
        // that needs no device.
        if (device) device->pull(512);
        (void)fnd::RunLoop::main().runUntil([] { return false; }, 0.002);
    }
    // Asked once more, so a condition met in the very last round still counts.
    return done();
}

struct Fixture
{
    // 22050 frames with a word every 5000 give five words, at 0, 5000, 10000, 15000 and 20000. The
    // engine and the device must be declared before synth: members are initialized in order of
    // declaration, and synth is made from both.
    std::shared_ptr<media::FixedSpeechEngine> engine =
        std::make_shared<media::FixedSpeechEngine>(22050, 5000);
    std::shared_ptr<audio::TestDevice> device = std::make_shared<audio::TestDevice>();
    std::shared_ptr<audio::SpeechSynthesizer> synth =
        audio::SpeechSynthesizer::make(engine, device);
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    Fixture() { synth->delegate = recorder; }
};

} // namespace

TEST(SpeechSynthesizer, SpeakSoundsEveryFrameReportsWordsAsTheyAreReachedAndFinishesWhenDrained)
{
    Fixture f;
    f.synth->speak({"one two three four five", {}});
    EXPECT_TRUE(f.synth->isSpeaking());
    // Nothing sounds before the device pulls.
    (void)fnd::RunLoop::main().runUntil([] { return false; }, 0.05);
    EXPECT_TRUE(f.recorder->calls.empty());
    // A quarter second of sound reaches the words at frames 0 and 5000 only.
    f.device->pull(11025);
    // 11025 device frames are about 5512 of the engine's, past 5000 and short of 10000. No device
    // is passed, because further pulls would reach the third word.
    ASSERT_TRUE(pumpUntil([&] { return f.recorder->ranges.size() >= 2; }));
    (void)fnd::RunLoop::main().runUntil([] { return false; }, 0.05);
    EXPECT_EQ(f.recorder->calls, (std::vector<std::string>{"start"}));
    EXPECT_EQ(f.recorder->ranges.size(), 2u);
    // With the device passed, the pump drains the remaining sound; the finish cannot come before
    // that.
    ASSERT_TRUE(pumpUntil(
        [&] { return !f.recorder->calls.empty() && f.recorder->calls.back() == "finish"; },
        f.device.get()));
    EXPECT_EQ(f.recorder->calls, (std::vector<std::string>{"start", "finish"}));
    ASSERT_EQ(f.recorder->ranges.size(), 5u); // frames 0, 5000, ... 20000
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(f.recorder->ranges[i], (audio::SpeechRange{i, 1}));
    EXPECT_FALSE(f.synth->isSpeaking());
    // 22050 mono frames resampled to 44100 stereo: about 44100 frames carry sound.
    auto out = f.device->captured();
    int64_t lastSound = 0;
    // Only the left sample of each pair is looked at, so i / 2 is the frame number.
    for (size_t i = 0; i < out.size(); i += 2)
        if (out[i] != 0) lastSound = static_cast<int64_t>(i / 2);
    EXPECT_NEAR(static_cast<double>(lastSound), 44100.0, 64.0);
}

TEST(SpeechSynthesizer, StopSilencesAtOnceAndReportsOneCancelOnly)
{
    Fixture f;
    // A minute of sound cannot run out before the stop, so a finish cannot take the place of the
    // cancel. The Fixture's synth was made with the short engine, so it is made again and needs
    // its delegate set again.
    f.engine = std::make_shared<media::FixedSpeechEngine>(22050 * 60, 5000);
    f.synth = audio::SpeechSynthesizer::make(f.engine, f.device);
    f.synth->delegate = f.recorder;
    f.synth->speak({"long", {}});
    ASSERT_TRUE(pumpUntil([&] { return !f.recorder->calls.empty(); }, f.device.get()));
    f.synth->stopSpeaking();
    EXPECT_FALSE(f.synth->isSpeaking());
    auto after = f.device->pull(4096);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float v) { return v == 0; }));
    // The cancel arrives through the run loop, after stopSpeaking() has returned. The extra 0.1 s
    // would show a second cancel or a late finish.
    ASSERT_TRUE(pumpUntil([&] { return f.recorder->calls.size() >= 2; }));
    (void)fnd::RunLoop::main().runUntil([] { return false; }, 0.1);
    EXPECT_EQ(f.recorder->calls, (std::vector<std::string>{"start", "cancel"}));
}

TEST(SpeechSynthesizer, WriteDeliversEveryFrameThenAnEmptyBufferBeforeTheFinish)
{
    Fixture f;
    // The callback is expected off the main thread while this thread polls, so the counters are
    // atomic.
    std::atomic<int64_t> frames{0};
    std::atomic<int> ends{0};
    std::atomic<bool> onMain{false};
    f.synth->write({"text", {}}, [&](const int16_t*, int n) {
        if (fnd::isMainThread()) onMain = true;
        if (n == 0)
            ++ends;
        else
            frames += n;
    });
    ASSERT_TRUE(pumpUntil([&] { return !f.recorder->calls.empty(); }));
    // A write reports no start. The finish comes after the empty buffer, so both counters are
    // final here.
    EXPECT_EQ(f.recorder->calls, (std::vector<std::string>{"finish"}));
    EXPECT_EQ(frames.load(), 22050);
    EXPECT_EQ(ends.load(), 1);
    EXPECT_FALSE(onMain.load());
    EXPECT_EQ(f.device->framesPulled(), 0);
}

TEST(SpeechSynthesizer, AFailedSynthesisIsACancelWithoutAnEndBuffer)
{
    Fixture f;
    // The engine gives up after 4096 of its 22050 frames, so the callback may already hold part of
    // the sound. The missing empty buffer is how it can tell a broken result from a complete one.
    f.engine->failAfterFrames = 4096;
    std::atomic<int> ends{0};
    f.synth->write({"text", {}}, [&](const int16_t*, int n) {
        if (n == 0) ++ends;
    });
    ASSERT_TRUE(pumpUntil([&] { return !f.recorder->calls.empty(); }));
    EXPECT_EQ(f.recorder->calls, (std::vector<std::string>{"cancel"}));
    EXPECT_EQ(ends.load(), 0);
}
