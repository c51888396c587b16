/*
 * Drives a speech synthesizer in two modes, aloud or into a file, and turns its delegate calls
 * into one handler call per utterance. speak() leaves render empty and starts a timer that stops
 * the speech once the play time is used up; writeToFile() sets render, whose write() receives the
 * samples. When the utterance ends, speechDidFinish() looks at render to tell the modes apart and,
 * for a file, to judge the outcome. Both ends, finish and cancel, go through report(), which also
 * drops the timer.
 */
#include "Speech/SpeechPlayer.h"

#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "media/AudioFileWriter.h"
#include "media/SpeechEngine.h"

#include <mutex>
#include <vector>

// One render's output file; the synthesiser's worker fills it, the main thread reads the
// outcome after the end report.
struct SpeechPlayer::Render
{
    std::string path;
    std::mutex lock;
    std::unique_ptr<media::AudioFileWriter> writer;
    std::string error;
    bool complete = false;

    // Takes one block of samples per call; a call with zero frames marks the end and closes the
    // file. The lock is held throughout, since speechDidFinish() reads the outcome on another
    // thread.
    void write(const int16_t* samples, int frames)
    {
        std::lock_guard guard(lock);
        if (frames == 0) {
            if (!writer) {
                // An error left by a failed attempt to create the file says more than this general
                // one, so it is kept.
                if (error.empty()) error = "the text gave no sound";
                return;
            }
            if (fnd::Status st = writer->finish(); !st) {
                error = st.message();
                return;
            }
            // A block that failed to write leaves its message in error, so the render does not
            // count as complete even when the file closes without trouble.
            complete = error.empty();
            return;
        }
        fnd::log("pcmBuffer.frameLength=" + std::to_string(frames));
        // The file is created with the first block that has samples, so a text without sound never
        // opens one.
        if (!writer) {
            auto made = media::AudioFileWriter::create(
                path, media::SpeechEngine::kSampleRate, 1,
                media::AudioFileFormat{media::AudioFileType::Caf, media::AudioEncoding::Int16});
            if (!made) {
                error = made.message();
                return;
            }
            writer = std::move(made.value());
            error.clear();
        }
        std::vector<float> buf(static_cast<size_t>(frames));
        // Maps the 16-bit range onto -1 up to just under 1: -32768 gives -1.0, 16384 gives 0.5 and
        // 32767 gives about 0.99997.
        for (int i = 0; i < frames; ++i)
            buf[i] = samples[i] / 32768.0f;
        if (fnd::Status st = writer->write(buf.data(), frames); !st) error = st.message();
    }
};

// The delegate is set here and not in a constructor because it needs a shared pointer to the
// finished object.
std::shared_ptr<SpeechPlayer> SpeechPlayer::make(std::shared_ptr<audio::SpeechSynthesizer> s)
{
    auto p = std::make_shared<SpeechPlayer>();
    p->speechSynthesizer = s ? std::move(s) : audio::SpeechSynthesizer::make();
    p->speechSynthesizer->delegate = p;
    p->startPlayTime = fnd::now();
    return p;
}

audio::SpeechUtterance SpeechPlayer::makeUtterance(const std::string& words,
                                                   const media::SpeechVoice& voice, float rate,
                                                   float pitch, float volume)
{
    playWords = words;
    audio::SpeechUtterance u;
    u.text = words;
    u.parameters.voiceIdentifier = voice.identifier;
    // The caller's 1 stands for the normal rate, which is 0.5 on the utterance's scale; a caller's
    // 0.5 becomes 0.25.
    u.parameters.rate = 0.5f * rate;
    u.parameters.volume = volume;
    u.parameters.pitchMultiplier = pitch;
    return u;
}

void SpeechPlayer::speak(const std::string& words, const media::SpeechVoice& voice,
                         ProgressHandler completion, float rate, float pitch, float volume,
                         double playTime)
{
    maxPlayTime = playTime;
    progressHandler = std::move(completion);
    // An empty render tells speechDidFinish() that this utterance is spoken and has no file to
    // check.
    render = nullptr;
    speechSynthesizer->speak(makeUtterance(words, voice, rate, pitch, volume));
    startProgressTimer();
}

void SpeechPlayer::writeToFile(const std::string& words, const std::string& path,
                               const media::SpeechVoice& voice, ProgressHandler completion,
                               float rate, float pitch, float volume)
{
    progressHandler = std::move(completion);
    auto r = std::make_shared<Render>();
    r->path = path;
    render = r;
    // The callback holds its own reference to the render, so speechDidCancel() can drop the member
    // while the worker is still writing without freeing the object under it.
    speechSynthesizer->write(
        makeUtterance(words, voice, rate, pitch, volume),
        [r](const int16_t* samples, int frames) { r->write(samples, frames); });
}

// Restarts the clock and replaces a timer still running from an earlier utterance. maxPlayTime
// must be set beforehand, because fire() asks for a check straight away and not after the first
// interval.
void SpeechPlayer::startProgressTimer()
{
    startPlayTime = fnd::now();
    if (timer) timer->invalidate();
    std::weak_ptr<SpeechPlayer> weak = weak_from_this();
    timer = fnd::Timer::scheduled(0.1, fnd::Repeats::Yes, [weak](fnd::Timer&) {
        if (auto self = weak.lock()) self->checkPlayTime();
    });
    timer->fire();
}

void SpeechPlayer::checkPlayTime()
{
    double elapsed = fnd::now() - startPlayTime;
    if (maxPlayTime <= elapsed) speechSynthesizer->stopSpeaking();
}

void SpeechPlayer::speechDidStart(audio::SpeechSynthesizer&, const audio::SpeechUtterance& u)
{
    fnd::log("SpeechPlayer didStart = " + u.text);
}

void SpeechPlayer::speechWillSpeakRange(audio::SpeechSynthesizer&, audio::SpeechRange range,
                                        const audio::SpeechUtterance& u)
{
    fnd::log("SpeechPlayer willSpeak characterRange = {" + std::to_string(range.location) + ", " +
             std::to_string(range.length) + "}, utterance = " + u.text);
}

void SpeechPlayer::speechDidFinish(audio::SpeechSynthesizer&, const audio::SpeechUtterance& u)
{
    fnd::log("SpeechPlayer didFinish = " + u.text);
    // Moving the pointer out clears the member before the handler runs, so a handler that starts a
    // new render does not have it wiped afterwards.
    auto r = std::move(render);
    if (!r) {
        report(true, "ok");
        return;
    }
    bool complete = false;
    std::string error;
    {
        std::lock_guard guard(r->lock);
        complete = r->complete;
        // The fallback text covers a render that ended without an error and without its closing
        // zero-frame call. It is used just when complete is false.
        error = r->error.empty() ? std::string("the file was not written") : r->error;
    }
    if (complete)
        report(true, "ok");
    else
        report(false, error);
}

void SpeechPlayer::speechDidCancel(audio::SpeechSynthesizer&, const audio::SpeechUtterance& u)
{
    fnd::log("SpeechPlayer didCancel = " + u.text);
    render = nullptr;
    report(false, "cancel");
}

void SpeechPlayer::report(bool ok, const std::string& message)
{
    // The timer goes before the handler is called; in the reverse order, a handler that calls
    // speak() again would lose the timer it had just started.
    if (timer) timer->invalidate();
    timer = nullptr;
    // The handler stays set; a copy keeps it alive while it runs.
    if (auto handler = progressHandler) handler(ok, message);
}
