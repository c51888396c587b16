/*
 * Holds the speech from SpeechEngine against espeak-ng's own synthesis of the same sentence, voice
 * and rate. A forked child makes the reference and sends its samples back through a pipe; the
 * parent then runs the shared engine, gathers what its sink receives and waits for the finish. The
 * two are compared by length, longest quiet stretch and loudness per window, not sample by sample.
 */
#include "media/SpeechEngine.h"

#include <espeak-ng/speak_lib.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

namespace {

constexpr const char* kSentence =
    "The quick brown fox jumps over the lazy dog, and the band keeps playing until morning.";
constexpr const char* kVoice = "gmw/en-US";
constexpr float kRate = 0.5f;

// The espeak-ng callback is a plain function and cannot capture, so it reaches the vector through
// this pointer, which is set in the child only.
std::vector<int16_t>* referenceSamples = nullptr;

int collectEverything(short* wav, int frames, espeak_EVENT*)
{
    // espeak-ng calls with a null buffer when synthesis is complete; returning 0 tells it to go
    // on.
    if (wav && frames > 0) referenceSamples->insert(referenceSamples->end(), wav, wav + frames);
    return 0;
}

// espeak-ng's own synthesis of the sentence, every sample it hands over, made in a child
// process so the engine's state in this one is left alone.
std::vector<int16_t> espeakWholeSynthesis()
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        std::vector<int16_t> samples;
        referenceSamples = &samples;
        // espeak_Initialize returns the sample rate. On failure _exit ends the child without
        // running the exit handlers and stream flushes inherited from the test process.
        if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, 0) !=
            media::SpeechEngine::kSampleRate)
            _exit(1);
        espeak_SetSynthCallback(collectEverything);
        if (espeak_SetVoiceByName(kVoice) != EE_OK) _exit(1);
        espeak_SetParameter(espeakRATE, media::speechWordsPerMinute(kRate), 0);
        std::string text = kSentence;
        // The size counts the terminating null. In synchronous mode the call returns after the
        // callback has received everything, so samples is complete below.
        if (espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                         nullptr, nullptr) != EE_OK)
            _exit(1);
        const char* at = reinterpret_cast<const char*>(samples.data());
        size_t left = samples.size() * sizeof(int16_t);
        // A write to a pipe may take fewer bytes than offered, so the rest is sent in further
        // rounds.
        while (left > 0) {
            ssize_t n = write(pipeEnds[1], at, left);
            if (n <= 0) _exit(1);
            at += n;
            left -= static_cast<size_t>(n);
        }
        _exit(0);
    }
    // While the parent kept its own write end open, read would never report the end and the loop
    // below would not finish.
    close(pipeEnds[1]);
    std::vector<int16_t> samples;
    int16_t piece[4096];
    for (;;) {
        ssize_t n = read(pipeEnds[0], piece, sizeof piece);
        if (n <= 0) break;
        samples.insert(samples.end(), piece, piece + n / static_cast<ssize_t>(sizeof(int16_t)));
    }
    close(pipeEnds[0]);
    int status = 0;
    // Waiting comes after the reading: a child with more data than the pipe holds blocks in write,
    // and waiting first would leave both stuck.
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return samples;
}

// Loudness of each 20 ms window.
std::vector<double> envelope(const std::vector<int16_t>& samples)
{
    constexpr size_t kWindow = media::SpeechEngine::kSampleRate / 50;
    std::vector<double> out;
    // A last stretch shorter than a window is dropped.
    for (size_t at = 0; at + kWindow <= samples.size(); at += kWindow) {
        double sum = 0;
        for (size_t i = at; i < at + kWindow; ++i)
            sum += double(samples[i]) * samples[i];
        out.push_back(std::sqrt(sum / kWindow));
    }
    return out;
}

// The longest run of windows quieter than a whisper.
size_t longestQuiet(const std::vector<double>& windows)
{
    size_t longest = 0, run = 0;
    for (double w : windows) {
        run = w < 30 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

} // namespace

TEST(SpeechEngine, EverySampleEspeakMakesReachesTheSinkWithNoGapBeyondTheVoicesPauses)
{
    std::vector<int16_t> reference = espeakWholeSynthesis();
    // More than a second of sound; this also catches the empty result of a failed child.
    ASSERT_GT(reference.size(), size_t(media::SpeechEngine::kSampleRate));

    std::vector<int16_t> rendered;
    std::promise<bool> finished;
    media::SpeechEngine::shared()->synthesize(
        kSentence, {kVoice, kRate},
        [&](const int16_t* samples, int frames, const std::vector<media::SpeechWord>&) {
            rendered.insert(rendered.end(), samples, samples + frames);
            return true;
        },
        [&](bool ok, const std::string&) { finished.set_value(ok); });
    // The callbacks write to locals of this test, so nothing may be read, and the test may not
    // end, before the finish is reported.
    ASSERT_TRUE(finished.get_future().get());

    // espeak-ng hands its sound over in buffers of 200 ms.
    constexpr double kBuffer = media::SpeechEngine::kSampleRate * 0.2;
    EXPECT_NEAR(double(rendered.size()), double(reference.size()), kBuffer);

    auto ours = envelope(rendered);
    auto theirs = envelope(reference);
    EXPECT_LE(longestQuiet(ours), longestQuiet(theirs) + 1);
    // The same sound in the same places: the windows' loudness follows the reference.
    size_t differing = 0;
    // A window differs when it is off by more than a quarter of the reference. The floor of 300
    // allows a difference of 75 in quiet windows, where small changes would otherwise count. One
    // window in twenty may differ.
    for (size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i)
        if (std::abs(ours[i] - theirs[i]) > 0.25 * std::max(theirs[i], 300.0)) ++differing;
    EXPECT_LE(differing, theirs.size() / 20) << differing << " of " << theirs.size();
}
