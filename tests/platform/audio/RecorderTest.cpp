/*
 * Feeds a recorder by hand and checks the AAC file it leaves and the reports it makes. FedRecorder
 * ties the parts together: its Io hands the test's source to the recorder, and Reports counts the
 * delegate calls. Samples go in through feed(), are encoded into the file, and decode() reads that
 * file back to count its frames. Reports are awaited by running the main run loop, so a test has
 * to run it before looking at the counts. The last test records in a forked child, which it kills
 * in the middle of the take.
 */
#include "audio/Recorder.h"
#include "audio/capture/FedCaptureSource.h"
#include "foundation/RunLoop.h"
#include "media/AudioFileReader.h"
#include "media/MediaProbe.h"
#include "support/TempHome.h"
#include "support/audio/Fixtures.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

namespace {

using audio::FedCaptureSource;
using audio::Recorder;

constexpr int kRate = 12000;
// Frames of sound in one AAC frame, about 85 ms at kRate.
constexpr int kAacFrame = 1024;

struct Reports : audio::RecorderDelegate
{
    int finished = 0;
    int encodeErrors = 0;
    int interruptions = 0;
    std::string error;
    // A failed finish adds 100, so finished == 1 means one success and nothing else; a success and
    // a failure would give 101.
    void audioRecorderDidFinishRecording(Recorder&, bool ok) override { finished += ok ? 1 : 100; }
    void audioRecorderEncodeErrorDidOccur(Recorder&, const std::string& e) override
    {
        ++encodeErrors;
        error = e;
    }
    void audioRecorderBeginInterruption(Recorder&) override { ++interruptions; }
    int total() const { return finished + encodeErrors + interruptions; }
};

// Frames a file decodes to, and whether the decoder stopped on an error.
struct Decoded
{
    int64_t frames = 0;
    std::string error;
};

// A file that cannot be opened gives zero frames and the reason. Otherwise reading goes on until
// it returns 0, and error() then tells a plain end from a failure. The buffer has room for 4096
// stereo frames.
Decoded decode(const std::string& path)
{
    Decoded d;
    auto r = media::AudioFileReader::open(path);
    if (!r) {
        d.error = r.message();
        return d;
    }
    std::vector<float> buf(4096 * 2);
    while (int64_t n = r.value()->read(buf.data(), 4096))
        d.frames += n;
    d.error = r.value()->error();
    return d;
}

// A recorder fed by the test: the source it opens is `source`.
struct FedRecorder
{
    TempHome home;
    std::string path = (home.path / "take.aac").string();
    std::shared_ptr<FedCaptureSource> source =
        std::make_shared<FedCaptureSource>(audio::AudioFormat{kRate, 2}, 8);
    std::shared_ptr<Reports> reports = std::make_shared<Reports>();
    Recorder::Io io;

    FedRecorder()
    {
        // Reads `source` when the recorder opens its input, so a test may replace the source
        // before record(). It holds a pointer to this object, which must therefore stay where it
        // is.
        io.openSource = [this](const audio::AudioFormat&) {
            return fnd::Result<std::shared_ptr<audio::CaptureSource>>(source);
        };
    }
    // Passes `io` on as it stands now, so a test has to change it before calling this.
    std::shared_ptr<Recorder> make()
    {
        auto r = Recorder::make(path, {}, io);
        EXPECT_TRUE(r) << r.message();
        r.value()->delegate = reports;
        return r.value();
    }
};

// Left: a sine of −6 dBFS RMS; right: silence.
std::vector<float> leftSine(int64_t frames)
{
    // A sine's RMS is its peak divided by the square root of 2. Here the peak is about 0.709, or
    // −3 dBFS, and the RMS 0.501, or −6 dBFS; the meter test expects both.
    const float amp = float(std::pow(10.0, -6.0 / 20.0) * std::sqrt(2.0));
    std::vector<float> v(size_t(frames) * 2, 0.0f);
    for (int64_t i = 0; i < frames; ++i)
        v[size_t(i) * 2] = amp * float(std::sin(2 * M_PI * 440.0 * double(i) / kRate));
    return v;
}

TEST(Recorder, TakeIsAnAdtsAacStreamOfTheFedLengthAndMetersEachChannel)
{
    FedRecorder f;
    auto rec = f.make();
    rec->setMeteringEnabled(true);
    ASSERT_TRUE(rec->record());
    EXPECT_TRUE(rec->isRecording());
    EXPECT_TRUE(f.source->isStarted());

    // 29 AAC frames hold 29696, which leaves 311 over for a frame that is only partly filled.
    const int64_t fed = 30007; // not a whole number of AAC frames
    const auto pcm = leftSine(fed);
    f.source->feed(pcm.data(), fed);
    rec->updateMeters();
    EXPECT_NEAR(rec->averagePower(0), -6.0f, 1.0f);
    EXPECT_NEAR(rec->peakPower(0), -3.0f, 1.0f);
    EXPECT_LE(rec->averagePower(1), -60.0f);
    EXPECT_NEAR(rec->currentTime(), double(fed) / kRate, 1e-9);
    rec->setMeteringEnabled(false);
    EXPECT_EQ(rec->averagePower(0), -160.0f);

    rec->stop();
    EXPECT_FALSE(rec->isRecording());
    EXPECT_FALSE(f.source->isStarted());
    // The finish is reported through the run loop, so it is not there yet when stop() returns.
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return f.reports->total() > 0; }, 10));
    EXPECT_EQ(f.reports->finished, 1);
    EXPECT_FALSE(rec->record()); // one take per recorder

    auto info = media::probe(f.path);
    ASSERT_TRUE(info) << info.message();
    EXPECT_EQ(info->formatName, "aac");
    ASSERT_TRUE(info->firstAudio());
    EXPECT_EQ(info->firstAudio()->codecName, "aac");
    EXPECT_EQ(info->firstAudio()->sampleRate, kRate);
    EXPECT_EQ(info->firstAudio()->channels, 2);
    // ADTS cannot declare the encoder's 1024-frame delay: it decodes in front of the take.
    Decoded d = decode(f.path);
    EXPECT_EQ(d.error, "");
    // The last AAC frame is padded, so up to 1023 extra frames are allowed. For example, 31 AAC
    // frames decode to 31744; less the delay that is 30720, between 30007 and 31031.
    EXPECT_GE(d.frames - kAacFrame, fed);
    EXPECT_LT(d.frames - kAacFrame, fed + kAacFrame);
    EXPECT_EQ(rec->droppedFrames(), 0);
}

TEST(Recorder, InputThatCannotOpenMakesRecordFalse)
{
    FedRecorder f;
    f.io.openSource = [](const audio::AudioFormat&) {
        return fnd::Result<std::shared_ptr<audio::CaptureSource>>::failure("no input");
    };
    auto rec = f.make();
    EXPECT_FALSE(rec->record());
    EXPECT_FALSE(rec->isRecording());
    EXPECT_TRUE(std::filesystem::exists(f.path)); // made by prepareToRecord
    EXPECT_TRUE(rec->deleteRecording());
    EXPECT_FALSE(std::filesystem::exists(f.path));

    // An input of another format is refused too.
    FedRecorder g;
    g.source = std::make_shared<FedCaptureSource>(audio::AudioFormat{44100, 2});
    EXPECT_FALSE(g.make()->record());
}

// The output takes `limit` bytes, then fails as a full disk does.
fnd::Result<media::AdtsStreamWriter::Output> limitedOutput(const std::string& path, size_t limit)
{
    auto file = media::AdtsStreamWriter::fileOutput(path);
    if (!file) return file;
    // Shared, so that copies of the function count down the same remainder.
    auto left = std::make_shared<size_t>(limit);
    return media::AdtsStreamWriter::Output(
        [out = file.value(), left](const uint8_t* data, size_t size) {
            // A write that does not fit is refused whole: with 500 bytes left, one of 600 fails
            // and puts nothing in the file, which thus never exceeds the limit.
            if (size > *left) return fnd::Status::failure("No space left on device");
            *left -= size;
            return out(data, size);
        });
}

TEST(Recorder, FailedWriteEndsTheTakeOnceAndKeepsWhatWasWritten)
{
    FedRecorder f;
    f.io.openOutput = [](const std::string& path) { return limitedOutput(path, 20000); };
    auto rec = f.make();
    ASSERT_TRUE(rec->record());
    const auto pcm = leftSine(kRate);
    // Feeds a second of sound at a time and gives the run loop up to 0.7 s to deliver the failure,
    // for at most 20 rounds.
    for (int i = 0; i < 20 && f.reports->total() == 0; ++i) {
        f.source->feed(pcm.data(), kRate);
        fnd::RunLoop::main().runUntil([&] { return f.reports->total() > 0; }, 0.7);
    }
    ASSERT_EQ(f.reports->encodeErrors, 1);
    EXPECT_EQ(f.reports->error, "No space left on device");
    EXPECT_FALSE(rec->isRecording());
    EXPECT_FALSE(f.source->isStarted());
    rec->stop();
    // The condition is never true, so the loop runs its full 0.2 s and a second report caused by
    // stop() would be counted.
    fnd::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_EQ(f.reports->total(), 1);

    Decoded d = decode(f.path);
    EXPECT_GT(d.frames, kRate / 2);
    EXPECT_LE(std::filesystem::file_size(f.path), 20000u);
}

TEST(Recorder, LostInputEndsTheTakeAsAnInterruptionWithEverythingEncoded)
{
    FedRecorder f;
    auto rec = f.make();
    ASSERT_TRUE(rec->record());
    const auto pcm = leftSine(15000);
    f.source->feed(pcm.data(), 15000);
    // Removed straight after feeding, before the run loop has had a turn, yet all 15000 frames
    // must reach the file.
    f.source->remove();
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return f.reports->total() > 0; }, 10));
    EXPECT_EQ(f.reports->interruptions, 1);
    EXPECT_EQ(f.reports->total(), 1);
    EXPECT_FALSE(rec->isRecording());
    Decoded d = decode(f.path);
    EXPECT_EQ(d.error, "");
    EXPECT_GE(d.frames - kAacFrame, 15000);
}

TEST(Recorder, KilledMidTakeLeavesAFileThatDecodesUpToItsLastFlush)
{
    TempHome home;
    const std::string path = (home.path / "killed.aac").string();
    const int64_t fed = 18000;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child makes its own recorder after the fork, since threads do not carry over into a
    // child. It leaves only by _exit or by being killed, so it never runs on into the parent's
    // part of the test.
    if (child == 0) {
        auto source = std::make_shared<FedCaptureSource>(audio::AudioFormat{kRate, 2});
        Recorder::Io io;
        io.openSource = [source](const audio::AudioFormat&) {
            return fnd::Result<std::shared_ptr<audio::CaptureSource>>(source);
        };
        auto rec = Recorder::make(path, {}, io);
        if (!rec || !rec.value()->record()) _exit(2);
        const auto pcm = leftSine(fed);
        source->feed(pcm.data(), fed);
        // Until a flush has put what was fed in the file (real time bounds it, generously).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The bound is 18000 - 3072 = 14928 frames. 16 AAC frames are enough, as 16384 - 1024 =
        // 15360, while 15 give only 14336.
        while (decode(path).frames - kAacFrame < fed - 3 * kAacFrame) {
            if (std::chrono::steady_clock::now() > until) _exit(4);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (write(ready[1], "x", 1) != 1) _exit(3);
        const std::vector<float> quiet(1200 * 2, 0.0f);
        // Goes on feeding 0.1 s of silence every 0.1 s, so the kill lands while the take is
        // running.
        for (;;) {
            source->feed(quiet.data(), 1200);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    // With the parent's write end closed, a child that exits early makes the read below return 0
    // instead of blocking forever.
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    // SIGKILL cannot be caught, so the recorder gets no chance to stop or finish the file.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Tells the kill apart from a child that left by itself with one of its exit codes.
    ASSERT_TRUE(WIFSIGNALED(status));

    Decoded d = decode(path);
    EXPECT_EQ(d.error, "");
    // All but the frame being filled and the two the encoder holds back for its lookahead.
    EXPECT_GE(d.frames - kAacFrame, fed - 3 * kAacFrame);
}

} // namespace
