/*
 * Writes real sound files, runs noise reduction and reversal on them through a session, and checks
 * both the sound that results and what the session records. A test opens a one-lane session on its
 * input, edits the clip, then reads the new file back and measures it by tone level or sample by
 * sample. Results and failure hints gather in the fixture's vectors, which tells a finished edit
 * from a failed one. The clip pointer given to the session is kept throughout, and the edit, its
 * undo and its redo must all show on that same object.
 */
#include "app/Document/SessionEdits.h"

#include "Engine/VxFfmpegUtils.h"

#include "audio/SampleSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <tuple>

using sessiontest::SessionTest;

namespace {

// Returns interleaved samples and fills in channels and rate. If the file can't be opened the
// result is empty and both outputs keep the values they came with.
std::vector<float> readAll(const std::string& path, int& channels, double& rate)
{
    auto source = audio::openFileSource(path);
    if (!source) return {};
    auto& s = *source.value();
    channels = s.format().channels;
    rate = s.format().sampleRate;
    std::vector<float> out(size_t(s.frames()) * size_t(channels));
    int64_t got = 0;
    // One read may deliver fewer frames than asked for, so it repeats from where the last one
    // ended. Zero or a negative count ends the loop early.
    while (got < s.frames()) {
        const int64_t n = s.read(out.data() + got * channels, s.frames() - got);
        if (n <= 0) break;
        got += n;
    }
    // Cut to what was really read. Otherwise a short read would leave zeros at the end and still
    // pass a check of the length.
    out.resize(size_t(got) * size_t(channels));
    return out;
}

// Amplitude of one frequency in channel 0 over the middle of the sound.
double level(const std::vector<float>& x, int channels, double rate, double hz)
{
    const size_t frames = x.size() / size_t(channels);
    // Only the middle half counts, which keeps the edges of the sound out of the measurement. Of
    // 88200 frames it takes 22050 to 66150, one second at 44100 Hz, so 100 Hz and 1000 Hz both fit
    // a whole number of cycles and neither leaks into the other's figure.
    const size_t from = frames / 4, to = frames * 3 / 4;
    double re = 0, im = 0;
    for (size_t i = from; i < to; ++i) {
        const double w = 2 * std::numbers::pi * hz * double(i) / rate;
        re += x[i * size_t(channels)] * std::cos(w);
        im += x[i * size_t(channels)] * std::sin(w);
    }
    // A tone of amplitude A over N frames gives sums whose length is A x N / 2 whatever its phase,
    // so doubling and dividing by N gives A back.
    return 2 * std::hypot(re, im) / double(to - from);
}

double dB(double ratio)
{
    // The factor is 20 because the ratios are of amplitudes, not powers: 1.5 gives about 3.5 dB.
    return 20 * std::log10(ratio);
}

struct FileEdits : SessionTest
{
    std::vector<std::string> hints;
    std::vector<VxEditorSession::FileEditResult> results;

    FileEdits()
    {
        // The hook is static and captures this fixture, so the destructor has to clear it before
        // the fixture is gone.
        VxFfmpegUtils::showFailureHint = [this](const std::string& h) { hints.push_back(h); };
    }
    ~FileEdits() override { VxFfmpegUtils::showFailureHint = nullptr; }

    std::string documents(const std::string& name)
    {
        // Makes the folder but not the file; a test that wants a sound there writes it itself.
        std::filesystem::create_directories(VxFilePathManager::documentsDir());
        return VxFilePathManager::documentsDir() + "/" + name;
    }
    // A session with one lane holding the clip.
    VxFileModelPtr open(const std::string& path, double seconds)
    {
        auto c = VxFileModel::make("s", path, {}, {}, {}, {}, false, false);
        // The init fields match the current ones, so the clip starts untrimmed and unmoved.
        c->startTime = c->initStartTime = 0;
        c->endTime = c->initEndTime = seconds;
        c->posOnTrack = c->initPosOnTrack = 0;
        c->totalTime = seconds;
        auto p = VxProjectModel::make();
        p->trackDataArray = {{c}};
        SessionTest::open(p);
        return c;
    }
    void reduceNoise(const VxFileModelPtr& clip)
    {
        s->reduceNoise(clip, 0,
                       [this](const VxEditorSession::FileEditResult& r) { results.push_back(r); });
    }
    // The reversal, done on a later turn; false when it failed.
    bool reverse(const VxFileModelPtr& clip)
    {
        // Stays empty until the callback comes. If 0.05 s of virtual time pass without it, that
        // counts as a failure too.
        std::optional<bool> done;
        s->reverseClip(clip, 0, nullptr, [&](bool d) { done = d; });
        runVirtualClock(0.05);
        return done.value_or(false);
    }
};

TEST_F(FileEdits, NoiseReductionCutsTheLowBandKeepsTheMiddleAndIsUndoable)
{
    // 100 Hz and 1 kHz at 0.2 each, two seconds.
    const double rate = 44100;
    std::vector<float> x;
    for (int i = 0; i < 2 * 44100; ++i) {
        const double t = i / rate;
        const float s = float(0.2 * std::sin(2 * std::numbers::pi * 100 * t) +
                              0.2 * std::sin(2 * std::numbers::pi * 1000 * t));
        // Both channels get the same sample, so x holds two values per frame. Inside this loop s
        // is the sample and hides the session.
        x.insert(x.end(), {s, s});
    }
    const std::string input = documents("two-tones.wav");
    ASSERT_TRUE(audiotest::writeSoundFile(input, x));
    auto clip = open(input, 2);

    reduceNoise(clip);
    // Checked with no turn of the clock in between: the command and the result must be there when
    // the call returns.
    ASSERT_EQ(cmdCount(), 1u);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].done);
    const std::string first = clip->filePath.value_or("");
    ASSERT_NE(first, input);
    int channels = 0;
    double r = 0;
    const auto y = readAll(first, channels, r);
    ASSERT_EQ(y.size() / size_t(channels), x.size() / 2) << "the same length";
    // The filter raises the level by 1.5: the middle keeps that gain, the low band loses 10 dB.
    EXPECT_NEAR(dB(level(y, channels, r, 1000) / level(x, 2, rate, 1000)), dB(1.5), 1.5);
    // Measured against the input: the tone of 0.2 has to fall below about 0.063.
    EXPECT_LT(dB(level(y, channels, r, 100) / level(x, 2, rate, 100)), -10);
    const auto& cmd = *s->parentProject->cmdQueue->cmdArray.back();
    EXPECT_EQ(cmd.cmdType, EditCmdType::reduceNoise);
    EXPECT_EQ(cmd.parentIndex, 0);
    // The command holds the clip after the edit and before it, the two states that redo and undo
    // go between.
    EXPECT_EQ(cmd.fileModel->filePath, first);
    EXPECT_EQ(cmd.initFileModel->filePath, input);

    // A second run at once takes names of its own and succeeds too.
    clip->filePath = input;
    // The first output still exists here. Were its name taken again, the first command would point
    // to the second run's sound.
    reduceNoise(clip);
    ASSERT_EQ(cmdCount(), 2u);
    EXPECT_NE(clip->filePath, first);
    EXPECT_TRUE(std::filesystem::exists(*clip->filePath));
    EXPECT_TRUE(hints.empty());

    undo();
    // Back to the input and not to the first output, because the path was reset by hand before the
    // second run.
    EXPECT_EQ(clip->filePath, input);
    redo();
    EXPECT_NE(clip->filePath, input);
}

TEST_F(FileEdits, AFailedNoiseReductionChangesNothing)
{
    // Nothing is written under this name, so the edit has no sound to read.
    auto clip = open(documents("missing.wav"), 2);
    reduceNoise(clip);
    EXPECT_EQ(clip->filePath, documents("missing.wav"));
    EXPECT_EQ(cmdCount(), 0u);
    EXPECT_EQ(hints.size(), 1u);
}

// What the views hear of the clips.
struct ClipChanges : VxEditorSessionObserver
{
    // The lane index, the clip and the kind of change, in the order they were told.
    std::vector<std::tuple<size_t, VxFileModelPtr, VxClipChange>> heard;
    void clipChanged(size_t k, const VxFileModelPtr& clip, VxClipChange change) override
    {
        heard.emplace_back(k, clip, change);
    }
};

TEST_F(FileEdits, EachFileEditTellsTheViewsTheClipPlaysAnotherFile)
{
    // The views reload the waveform of a clip told so, and of no other.
    const struct
    {
        const char* name;
        // Returns whether the edit succeeded. The noise reduction case wants exactly one result,
        // which is why the loop clears the vector first.
        std::function<bool(FileEdits&, const VxFileModelPtr&)> edit;
    } cases[] = {
        {"NoiseReduction",
         [](FileEdits& f, const VxFileModelPtr& c) {
             f.reduceNoise(c);
             return f.results.size() == 1 && f.results[0].done;
         }},
        {"Reversal", [](FileEdits& f, const VxFileModelPtr& c) { return f.reverse(c); }},
    };
    const std::string input = documents("tone.wav");
    std::vector<float> x;
    for (int i = 0; i < 44100; ++i) {
        const float v = float(0.2 * std::sin(2 * std::numbers::pi * 1000 * i / 44100.0));
        x.insert(x.end(), {v, v});
    }
    ASSERT_TRUE(audiotest::writeSoundFile(input, x));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        // A new clip for each case, since the edit before has moved the old one off the input
        // file.
        auto clip = open(input, 1);
        auto views = std::make_shared<ClipChanges>();
        // Added after the opening, so what is heard comes from the edit alone.
        s->addObserver(views);
        ASSERT_TRUE(c.edit(*this, clip));
        ASSERT_NE(clip->filePath, input);
        ASSERT_EQ(views->heard.size(), 1u);
        EXPECT_EQ(std::get<0>(views->heard[0]), 0u);
        EXPECT_EQ(std::get<1>(views->heard[0]), clip);
        EXPECT_EQ(std::get<2>(views->heard[0]), VxClipChange::file);
    }
}

TEST_F(FileEdits, ReversalPlaysTheTrimmedRegionBackwardsAndUndoRestoresTheFile)
{
    // A staircase: sample i is i / 32768 (the right channel its negative).
    const int n = 30000;
    // Neighbouring samples differ by 1 / 32768, about 3e-5, well over the 1e-6 allowed below, so a
    // shift by a single frame fails. The opposite sign on the right exposes swapped channels.
    std::vector<float> x;
    for (int i = 0; i < n; ++i)
        x.insert(x.end(), {float(i) / 32768, -float(i) / 32768});
    const std::string input = documents("stairs.wav");
    ASSERT_TRUE(audiotest::writeSoundFile(input, x));
    const double length = n / 44100.0;
    auto clip = open(input, length);
    // Trimmed to 0.1 ... 0.5 s and moved to 3 s.
    clip->startTime = 0.1;
    clip->endTime = 0.5;
    VxEditorSession::placeAt(*clip, 3);
    // A deep copy, because the reversal changes the clip itself.
    const auto before = clip->deepCopy();

    ASSERT_TRUE(reverse(clip));
    ASSERT_EQ(cmdCount(), 1u);
    ASSERT_NE(clip->filePath, input);
    // Reversing takes time t to length - t, so the old end gives the new start: with a length of
    // about 0.680 s, 0.1 ... 0.5 becomes about 0.180 ... 0.580.
    EXPECT_NEAR(*clip->startTime, length - 0.5, 1e-9);
    EXPECT_NEAR(*clip->endTime, length - 0.1, 1e-9);
    EXPECT_DOUBLE_EQ(*clip->posOnTrack, 3);
    // The position still holds startTime = initStartTime + (pos - initPos) x rate.
    EXPECT_NEAR(*clip->startTime,
                *clip->initStartTime + (*clip->posOnTrack - *clip->initPosOnTrack), 1e-9);

    int channels = 0;
    double rate = 0;
    const auto y = readAll(*clip->filePath, channels, rate);
    ASSERT_EQ(channels, 2);
    ASSERT_EQ(y.size(), x.size()) << "the whole file, once";
    // In frames the region was 4410 to 22050 and is now 7950 to 25590 of 30000, 17640 frames both
    // times.
    const int64_t from = std::llround(*clip->startTime * rate),
                  to = std::llround(*clip->endTime * rate);
    const int64_t s0 = std::llround(0.1 * rate), e0 = std::llround(0.5 * rate);
    ASSERT_EQ(to - from, e0 - s0);
    // The first frame of the new region, 7950, must equal the last one of the old, 22049, and so
    // on backwards.
    for (int64_t i = 0; i < to - from; ++i) {
        ASSERT_NEAR(y[size_t(from + i) * 2], x[size_t(e0 - 1 - i) * 2], 1e-6) << i;
        ASSERT_NEAR(y[size_t(from + i) * 2 + 1], x[size_t(e0 - 1 - i) * 2 + 1], 1e-6) << i;
    }

    const std::string reversed = *clip->filePath;
    undo();
    EXPECT_EQ(clip->filePath, input);
    EXPECT_NEAR(*clip->startTime, *before->startTime, 1e-9);
    EXPECT_NEAR(*clip->endTime, *before->endTime, 1e-9);
    EXPECT_NEAR(*clip->initPosOnTrack, *before->initPosOnTrack, 1e-9);
    redo();
    // Redo goes back to the file already made and does not produce another.
    EXPECT_EQ(clip->filePath, reversed);
    EXPECT_NEAR(*clip->startTime, length - 0.5, 1e-9);
}

} // namespace
