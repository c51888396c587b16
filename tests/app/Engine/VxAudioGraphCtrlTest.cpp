/*
 * Renders mixes to files with VxAudioGraphCtrl, reads them back and checks length, samples and
 * progress reports. The MixSave tests run twice, once through the blocking mixSave and once
 * through mixSaveOnWorker; reports() hides the difference by running the main loop until a final
 * report arrives. Progress ends with 1.0 on success or a negative value on failure, and render()
 * opens the output only after 1.0. The tests after the suite cover stopping a render, equal output
 * with and without render workers, and the text that describes the tracks.
 */
#include "Engine/VxAudioGraphCtrl.h"
#include "audio/Engine.h"
#include "audio/RenderPool.h"
#include "audio/TestDevice.h"
#include "audio/nodes/FilePlayerNode.h"
#include "audio/nodes/ReverbNode.h"
#include "audio/nodes/TimePitchNode.h"
#include "foundation/Dispatch.h"
#include "foundation/RunLoop.h"
#include "media/AudioFileReader.h"
#include "support/TempHome.h"
#include "support/audio/Fixtures.h"

#include "ClipFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

using namespace audiotest;
using namespace enginetest;

namespace {

// The outcome of one render. After a failure only progress is filled, and channels and frames stay
// 0, so a test that checks the length fails there before it indexes samples.
struct Rendered
{
    std::vector<double> progress;
    std::vector<float> samples; // interleaved, as read back
    int channels = 0;
    // Counts per channel: samples holds frames x channels values.
    int64_t frames = 0;
};

// The test parameter of MixSave, choosing the call that reports() makes.
enum class Where
{
    MainThread, // mixSave
    Worker,     // mixSaveOnWorker
};

// What one render reports. On a worker: every report comes on the main queue after the call
// returned, and the last one once the engine is free again.
std::vector<double> reports(VxAudioGraphCtrl& ctrl, Where where, const std::string& out,
                            const VxTrackList& tracks, bool reverse = false,
                            std::shared_ptr<std::atomic<bool>> stop = nullptr)
{
    std::vector<double> heard;
    // mixSave has delivered its reports by the time it returns, so no run loop is needed on this
    // path.
    if (where == Where::MainThread) {
        ctrl.mixSave(
            out, tracks, [&](double p) { heard.push_back(p); }, reverse, false);
        return heard;
    }
    // Set only after the call returns, so a report delivered from inside mixSaveOnWorker fails the
    // check in the callback.
    bool returned = false;
    ctrl.mixSaveOnWorker(
        out, tracks,
        [&](double p) {
            EXPECT_TRUE(returned && fnd::isMainThread());
            heard.push_back(p);
        },
        reverse, false, stop ? stop : std::make_shared<std::atomic<bool>>(false));
    returned = true;
    // The callback refers to the locals heard and returned, so this function has to stay until the
    // final report, which is a negative value or exactly 1.0.
    fnd::RunLoop::main().runUntil(
        [&] { return !heard.empty() && (heard.back() < 0 || heard.back() == 1.0); }, 120);
    return heard;
}

// A 16-bit PCM WAV file written byte by byte, beside the writers under test.
std::string writePcm16(const std::filesystem::path& path, const std::vector<int16_t>& samples,
                       int rate, int channels)
{
    // The value is written as it lies in memory, which gives the little-endian fields of WAV on a
    // little-endian machine.
    auto put32 = [](std::ofstream& f, uint32_t v) { f.write(reinterpret_cast<char*>(&v), 4); };
    auto put16 = [](std::ofstream& f, uint16_t v) { f.write(reinterpret_cast<char*>(&v), 2); };
    const auto bytes = static_cast<uint32_t>(samples.size() * 2);
    std::ofstream f(path, std::ios::binary);
    f.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: the header here is 44 bytes long, hence 36
    // plus the data. Four 16-bit samples give 8 data bytes and a size of 44.
    put32(f, 36 + bytes);
    f.write("WAVEfmt ", 8);
    put32(f, 16);
    put16(f, 1);
    put16(f, static_cast<uint16_t>(channels));
    put32(f, static_cast<uint32_t>(rate));
    // Bytes per second, then below it bytes per frame: 44100 Hz in stereo gives 176400 and 4.
    put32(f, static_cast<uint32_t>(rate * channels * 2));
    put16(f, static_cast<uint16_t>(channels * 2));
    put16(f, 16);
    f.write("data", 4);
    put32(f, bytes);
    f.write(reinterpret_cast<const char*>(samples.data()), bytes);
    EXPECT_TRUE(f.good()) << path;
    return path.string();
}

// Fixture for tests that must hold for both ways of saving. The controller sits in a shared_ptr,
// and ctrl is a reference to it, so engine has to be declared first.
class MixSave : public ::testing::TestWithParam<Where>
{
protected:
    TempHome home;
    std::shared_ptr<VxAudioGraphCtrl> engine =
        std::make_shared<VxAudioGraphCtrl>(std::make_shared<audio::TestDevice>());
    VxAudioGraphCtrl& ctrl = *engine;
    // 2 s of a stereo staircase at 8 kHz: frame i holds (i + 1) / 2^20.
    std::string stairs = writeSound(home.path / "stairs.wav", staircase(16000, 2, kScale), 8000, 2);
    std::string out = (home.path / "mix.caf").string();

    Rendered render(VxAudioGraphCtrl& on, const std::string& path, const VxTrackList& tracks,
                    bool reverse = false)
    {
        Rendered r;
        r.progress = reports(on, GetParam(), path, tracks, reverse);
        // Anything but a final 1.0 means there is no finished file to open.
        if (r.progress.empty() || r.progress.back() != 1.0) return r;
        auto reader = media::AudioFileReader::open(path);
        EXPECT_TRUE(reader) << reader.message();
        if (!reader) return r;
        r.channels = (*reader)->channels();
        r.frames = (*reader)->frames();
        // The buffer is sized from the file's own header, so a wrong length or channel count shows
        // up in the test's checks.
        r.samples.resize(size_t(r.frames) * r.channels);
        (*reader)->read(r.samples.data(), r.frames);
        return r;
    }
};

} // namespace

TEST_P(MixSave, AClipPlacedAtThreeSecondsStartsAtExactlyThreeSecondsTimesTheRate)
{
    // The range 0.5 to 2 s gives 12000 frames, the first of them file frame 4000 with the value
    // 4001 / 2^20. Unlike live playback, a saved file has no lead before the timeline's zero.
    auto r = render(ctrl, out, {{clip(stairs, 3, 0.5, 2)}});
    ASSERT_EQ(r.progress.back(), 1.0);
    ASSERT_EQ(r.frames, 8000 * 3 + 12000) << "3 s of silence, then 1.5 s of the clip";
    auto left = channel(r.samples, 2, 0);
    EXPECT_EQ(onset(left), 24000);
    // A stride of 97 samples the whole clip without checking each frame.
    for (int64_t i = 0; i < 12000; i += 97)
        ASSERT_FLOAT_EQ(left[24000 + i], (4000 + i + 1) / kScale) << i;
}

TEST_P(MixSave, VolumeMultipliesOnPlayerAndClipMixerAndMuteIsSilence)
{
    struct Case
    {
        double volume;
        int64_t mute;
        float gain;
    };
    // The volume is applied twice, on the player and on the clip mixer, so 0.5 gives 0.25 and 2
    // gives 4. Mute wins over a volume of 1.
    for (Case c : {Case{0.5, 0, 0.25f}, Case{2.0, 0, 4.0f}, Case{1.0, 1, 0.0f}}) {
        auto a = clip(stairs, 0, 0, 1);
        a->volumeEffectItem->volume = c.volume;
        a->mute = c.mute;
        auto r = render(ctrl, out, {{a}});
        ASSERT_EQ(r.frames, 8000);
        auto left = channel(r.samples, 2, 0);
        for (int64_t i = 0; i < 8000; i += 101)
            ASSERT_FLOAT_EQ(left[i], (i + 1) / kScale * c.gain) << c.volume;
    }
}

TEST_P(MixSave, TracksSumAndTheLengthIsTheLatestClipEnd)
{
    auto a = clip(stairs, 0, 0, 1);
    auto b = clip(stairs, 0.5, 0, 0.8);
    // 0.8 s at rate 2 lasts 0.4 s, so b ends at 0.9 s and the length stays with a, 1 s or 8000
    // frames.
    b->rateEffectItem->rate = 2; // 0.4 s on the timeline
    auto zero = clip(stairs, 0, 0, 0.5);
    // 0.5 s at 0.1 lasts 5 s, or 40000 frames. The correction is written back into the caller's
    // record, as the check below shows.
    zero->rateEffectItem->rate = 0; // counts as 0.1: 5 s
    auto r = render(ctrl, out, {{a}, {b}});
    EXPECT_EQ(r.frames, 8000);
    r = render(ctrl, out, {{a}, {zero}});
    EXPECT_EQ(r.frames, 5 * 8000);
    EXPECT_DOUBLE_EQ(zero->rateEffectItem->rate, 0.1) << "the record keeps 0.1";

    // The clip covers output frames 2000 to 5999. Frame 1000 lies before it and frame 6500 after
    // it, so both hold the first clip alone, while frame 2000 adds the second clip's first value.
    auto c = clip(stairs, 0.25, 0, 0.5);
    r = render(ctrl, out, {{a}, {c}});
    auto left = channel(r.samples, 2, 0);
    EXPECT_FLOAT_EQ(left[1000], 1001 / kScale);
    EXPECT_FLOAT_EQ(left[2000], (2001 + 1) / kScale) << "both clips";
    EXPECT_FLOAT_EQ(left[6500], 6501 / kScale);
}

TEST_P(MixSave, AFadeOutReachesSilenceAtTheRangeEndAndAFadeInStartsSilent)
{
    auto ones = writeSound(home.path / "ones.wav", std::vector<float>(8000 * 4 * 2, 0.5f), 8000, 2);
    auto a = clip(ones, 0, 1, 3); // range 1 s ... 3 s
    a->fadeInEffectItem->duration = 0.5;
    a->fadeOutEffectItem->duration = 1;
    // The 2 s range gives 16000 frames. The fade-in covers the first 4000 and the fade-out the
    // last 8000, so frames 2000 and 12000 are their midpoints and 6000 lies between them at full
    // level.
    auto r = render(ctrl, out, {{a}});
    ASSERT_EQ(r.frames, 16000);
    auto left = channel(r.samples, 2, 0);
    EXPECT_EQ(left[0], 0.0f);
    EXPECT_NEAR(left[2000], 0.25f, 1e-3) << "half way up";
    EXPECT_NEAR(left[6000], 0.5f, 1e-6);
    EXPECT_NEAR(left[12000], 0.25f, 1e-3) << "half way down";
    EXPECT_LT(std::abs(left[15999]), 1e-3f) << "silent at the end of the range";
}

TEST_P(MixSave, EightPlainTracksSumToTheBitInTrackOrder)
{
    // Full-scale noise makes every float sum depend on its order; lengths and starts fall
    // inside render blocks.
    constexpr int kRate = 44100;
    constexpr int kTracks = 8;
    // A fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    std::vector<std::vector<int16_t>> pcm(kTracks);
    std::vector<int64_t> starts(kTracks);
    VxTrackList tracks;
    int64_t length = 0;
    for (int t = 0; t < kTracks; ++t) {
        // Lengths differ by 1237 frames per track, so the tracks end at different places.
        const int64_t frames = 3 * kRate + 1237 * t + 5;
        pcm[t].resize(size_t(frames) * 2);
        for (int16_t& v : pcm[t])
            v = static_cast<int16_t>(sample(rng));
        const auto path =
            writePcm16(home.path / ("t" + std::to_string(t) + ".wav"), pcm[t], kRate, 2);
        // 44100 / 4 = 11025 is a whole number and quarter seconds are exact in binary, so the
        // frame computed here and the time given to the clip agree without rounding.
        starts[t] = (t % 3) * kRate / 4; // whole frames at quarter seconds
        auto c = clip(path, double(t % 3) / 4, 0, double(frames) / kRate);
        c->totalTime = double(frames) / kRate;
        tracks.push_back({c});
        // Track 5 ends last: it starts at 22050 and has 138490 frames, which makes 160540.
        length = std::max(length, starts[t] + frames);
    }
    const std::string wav = (home.path / "mix.wav").string();
    auto r = render(ctrl, wav, tracks);
    ASSERT_EQ(r.channels, 2);
    ASSERT_EQ(r.frames, length);
    for (int64_t i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c) {
            // The expected sum is built in float and in track order, since another order could
            // round differently. It isn't clamped, so the output file must also keep sums beyond
            // full scale.
            float want = 0;
            for (int t = 0; t < kTracks; ++t) {
                const int64_t at = i - starts[t];
                if (at >= 0 && at < int64_t(pcm[t].size() / 2))
                    want += static_cast<float>(pcm[t][size_t(at * 2 + c)]) * (1.0f / 32768);
            }
            // Exact equality is intended: scaling by 1/32768 is a power of two and loses nothing,
            // so rounding comes from the additions alone.
            ASSERT_EQ(r.samples[size_t(i * 2 + c)], want) << "frame " << i << " channel " << c;
        }
}

TEST_P(MixSave, ReverseGivesTheSameLengthReversed)
{
    // The timeline is 0.5 s of silence and 1 s of clip, 12000 frames either way. Reversing turns
    // the clip around in its place while the silence stays in front: frame 4000 holds the clip's
    // last value, 8000 / 2^20, and frame 11999 its first.
    auto forward = render(ctrl, out, {{clip(stairs, 0.5, 0, 1)}}, false);
    auto reversed = render(ctrl, out, {{clip(stairs, 0.5, 0, 1)}}, true);
    ASSERT_EQ(forward.frames, reversed.frames);
    auto left = channel(reversed.samples, 2, 0);
    EXPECT_EQ(onset(left), 4000);
    EXPECT_FLOAT_EQ(left[4000], 8000 / kScale);
    EXPECT_FLOAT_EQ(left[11999], 1 / kScale);
}

TEST_P(MixSave, RateTwoHalvesTheLengthAndPitchUpAnOctaveDoublesTheFrequency)
{
    auto samples = sine(440, 44100, 44100 * 2, 2);
    // The samples are interleaved stereo, so an offset of 88200 values is 44100 frames, or one
    // second.
    std::fill(samples.begin() + 44100 * 2, samples.end(),
              0.0f); // one second of tone, one of silence
    auto half = writeSound(home.path / "half.wav", samples, 44100, 2);
    auto tone = writeSound(home.path / "tone.wav", sine(440, 44100, 44100 * 2, 2), 44100, 2);
    auto fast = clip(half, 0, 0, 2);
    fast->rateEffectItem->rate = 2;
    auto r = render(ctrl, out, {{fast}});
    EXPECT_EQ(r.frames, 44100);
    auto left = channel(r.samples, 2, 0);
    // Playing twice as fast must leave the pitch at 440 Hz. The window skips the edges of the
    // tone, which now lasts 22050 frames, and the silence check starts at 24500 to leave room for
    // its tail.
    EXPECT_NEAR(frequency(left, 44100, 2000, 20000), 440, 5);
    EXPECT_GT(rms(left, 2000, 20000), 0.3);
    EXPECT_LT(rms(left, 24500), 0.01) << "the tone's second lasts half a second";

    auto up = clip(tone, 0, 0, 2);
    up->commonFlag = 1;
    // The pitch is in cents: 1200 is one octave, so 440 Hz becomes 880 Hz while the length stays
    // at 2 s.
    up->pitch = 1200;
    r = render(ctrl, out, {{up}});
    EXPECT_EQ(r.frames, 88200);
    EXPECT_NEAR(frequency(channel(r.samples, 2, 0), 44100, 10000, 80000), 880, 9);
}

TEST_P(MixSave, EveryFailureReportsMinusOneOnceAndNeverSuccess)
{
    auto garbage = home.path / "garbage.wav";
    std::ofstream(garbage) << "not a sound file";
    const std::string badOut = (home.path / "missing" / "mix.caf").string();
    struct Case
    {
        const char* what;
        VxTrackList tracks;
        std::string path;
    };
    // The second case has a playable clip on its second track, yet the empty first track alone
    // makes the render fail. The last has a range that starts and ends at 1 s.
    const Case cases[] = {
        {"no tracks", {}, out},
        {"empty first track", {{}, {clip(stairs, 0, 0, 1)}}, out},
        {"clip without a file", {{clip((home.path / "gone.wav").string(), 0, 0, 1)}}, out},
        {"unreadable file", {{clip(garbage.string(), 0, 0, 1)}}, out},
        {"output cannot be created", {{clip(stairs, 0, 0, 1)}}, badOut},
        {"output type unknown", {{clip(stairs, 0, 0, 1)}}, (home.path / "mix.xyz").string()},
        {"length 0", {{clip(stairs, 0, 1, 1)}}, out},
    };
    // Comparing the whole list also rules out any progress before the failure and a second report
    // after it.
    for (const Case& c : cases)
        EXPECT_EQ(reports(ctrl, GetParam(), c.path, c.tracks), std::vector<double>{-1}) << c.what;
    auto noPath = clip(stairs, 0, 0, 1);
    noPath->filePath.reset();
    EXPECT_EQ(reports(ctrl, GetParam(), out, {{noPath}}), std::vector<double>{-1});
    // Covers the cases above that were given this path, the clip without a path included.
    EXPECT_FALSE(std::filesystem::exists(out)) << "no file left behind";
}

TEST_P(MixSave, AnM4aPathHoldsAlac)
{
    const std::string m4a = (home.path / "mix.m4a").string();
    auto r = render(ctrl, m4a, {{clip(stairs, 0, 0, 1)}});
    ASSERT_EQ(r.frames, 8000);
    auto reader = media::AudioFileReader::open(m4a);
    ASSERT_TRUE(reader);
    // The .m4a extension alone selects the codec here; the call is the same as for the other
    // paths.
    EXPECT_EQ((*reader)->codecName(), "alac");
}

INSTANTIATE_TEST_SUITE_P(OnTheMainThreadAndOnAWorker, MixSave,
                         ::testing::Values(Where::MainThread, Where::Worker), [](const auto& info) {
                             // The returned text becomes part of the test's name, so it must be
                             // unique for each value and hold only letters, digits or underscores.
                             return info.param == Where::MainThread ? "MainThread" : "Worker";
                         });

// Stopped before the start or at the first report, a render on a worker ends with -1 once and
// leaves no file, nor any beside it; the engine renders again afterwards.
TEST(VxAudioGraphCtrl, AStoppedRenderOnAWorkerLeavesNoFile)
{
    TempHome home;
    auto ctrl = std::make_shared<VxAudioGraphCtrl>(std::make_shared<audio::TestDevice>());
    // The sound is a minute long so that work remains when the first report arrives.
    auto sound = writeSound(home.path / "long.wav", staircase(8000 * 60, 2, kScale), 8000, 2);
    // A directory of its own holds the output and nothing else, so is_empty also notices leftovers
    // under other names. The source sound stays outside it.
    const auto renders = home.path / "renders";
    std::filesystem::create_directories(renders);
    const std::string out = (renders / "mix.caf").string();
    for (bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce ? "before the start" : "at the first report");
        // The flag is atomic and shared because the callback sets it on the main thread while the
        // render may be looking at it on the worker.
        auto stop = std::make_shared<std::atomic<bool>>(atOnce);
        std::vector<double> heard;
        ctrl->mixSaveOnWorker(
            out, {{clip(sound, 0, 0, 60)}},
            [&](double p) {
                heard.push_back(p);
                stop->store(true);
            },
            false, false, stop);
        fnd::RunLoop::main().runUntil(
            [&] { return !heard.empty() && (heard.back() < 0 || heard.back() == 1.0); }, 120);
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back(), -1);
        EXPECT_EQ(std::count(heard.begin(), heard.end(), -1.0), 1);
        EXPECT_TRUE(std::filesystem::is_empty(renders));
    }
    // A short render on the same controller shows that the two stopped ones left it usable.
    // reports() supplies a fresh flag that is not set.
    EXPECT_EQ(reports(*ctrl, Where::Worker, out, {{clip(sound, 0, 0, 1)}}).back(), 1.0);
}

// An export of a pitched track: a 1 kHz tone up 1239 cents keeps its level in every 20-ms
// window, and the project renders the same samples every time, on the render thread alone or
// with its inputs shared among workers.
TEST(VxAudioGraphCtrl, APitchedTrackKeepsItsLevelAndRendersTheSameEveryTime)
{
    constexpr int kRate = 44100;
    TempHome home;
    // The peak of a sine is sqrt(2) times its RMS, so a peak of about 0.355 gives an RMS level of
    // -12 dB, the median expected below.
    const float amp = float(std::pow(10.0, -12.0 / 20) * std::sqrt(2.0));
    const auto tone =
        writeSound(home.path / "tone.wav", sine(1000, kRate, 2 * kRate, 2, amp), kRate, 2);
    const auto low = writeSound(home.path / "low.wav", sine(440, kRate, kRate, 2, amp), kRate, 2);
    auto pitched = [](VxFileModelPtr c) {
        c->commonFlag = 1;
        c->pitch = 1239;
        return c;
    };
    // The tone, then a 440 Hz clip on the same track; another track beside that clip.
    const VxTrackList tracks = {{pitched(clip(tone, 0, 0, 2)), pitched(clip(low, 2, 0, 1))},
                                {pitched(clip(low, 2, 0, 1))}};
    const std::string out = (home.path / "mix.wav").string();
    // Later tests' engines get the usual workers again, also when an assertion ends this one.
    struct UsualWorkers
    {
        ~UsualWorkers()
        {
            audio::Engine::setDefaultRenderWorkers(audio::RenderPool::defaultWorkers());
        }
    } usualWorkers;
    // Renders the project with the given number of workers and returns the samples, or an empty
    // vector on failure. The default is set before a new controller is built, so each run starts
    // with its own engine and the wanted count. shared is written only after a successful render.
    auto render = [&](int workers, uint64_t& shared) {
        audio::Engine::setDefaultRenderWorkers(workers);
        auto ctrl = std::make_shared<VxAudioGraphCtrl>(std::make_shared<audio::TestDevice>());
        std::vector<float> samples;
        if (reports(*ctrl, Where::MainThread, out, tracks).back() != 1.0) return samples;
        shared = ctrl->audioEngine().sharedBlocks();
        auto reader = media::AudioFileReader::open(out);
        if (!reader) return samples;
        samples.resize(size_t((*reader)->frames()) * 2);
        // Cuts the buffer to the frames that were really read, so a short read shows up as a wrong
        // size.
        samples.resize(size_t((*reader)->read(samples.data(), (*reader)->frames())) * 2);
        return samples;
    };
    uint64_t shared = 0;
    // The run with 0 workers is the reference for the later ones: 3 s in stereo, 264600 samples.
    const auto alone = render(0, shared);
    ASSERT_EQ(alone.size(), size_t(3 * kRate * 2));
    for (int ch = 0; ch < 2; ++ch) {
        // 882 frames are 20 ms at 44.1 kHz. Measuring from 0.25 to 1.75 s keeps clear of the
        // tone's ends and of the 440 Hz clips that begin at 2 s.
        const WindowLevels l = windowLevels(channel(alone, 2, ch), 882, kRate / 4, 7 * kRate / 4);
        EXPECT_NEAR(l.median, -12.0, 1.0) << "channel " << ch;
        EXPECT_GT(l.lowest, l.median - 3) << "channel " << ch;
        EXPECT_LT(l.highest, l.median + 3) << "channel " << ch;
    }
    for (int run = 0; run < 3; ++run) {
        EXPECT_TRUE(render(3, shared) == alone) << "run " << run;
        // Without this count the equality above would prove nothing about workers, since a render
        // that never shared a block would match as well.
        EXPECT_GT(shared, 0u) << "the clips rendered on the workers";
    }
}

TEST(VxAudioGraphCtrl, TracksDescriptionNamesEveryClipWithItsTimes)
{
    VxAudioGraphCtrl ctrl{std::make_shared<audio::TestDevice>()};
    EXPECT_EQ(ctrl.tracksDescription(), "");
    auto a = clip("/music/a.wav", 0, 0, 3);
    auto b = clip("/x/b b.m4a", 0, 1.5, 2.25);
    b->totalTime = 10.125;
    // A clip without a start time is described as starting at 0.0, so the 1.5 given above doesn't
    // appear.
    b->startTime.reset();
    ctrl.trackDataArray = VxTrackList{{a}, {b}};
    // The text keeps the file name without its directory, then start, end and total time. Clips on
    // different tracks are joined by a semicolon, and whole numbers keep one decimal.
    EXPECT_EQ(ctrl.tracksDescription(), "a.wav,0.0-3.0/1.0;b b.m4a,0.0-2.25/10.125");
}
