#pragma once

#include "audio/SpeechSynthesizer.h"
#include "foundation/Timer.h"
#include "media/SpeechVoice.h"

#include <functional>
#include <memory>
#include <string>

// Speaks a text aloud, cut off after a play time, or renders it into a CAF file; reports the
// end of each utterance once. Main thread only.
class SpeechPlayer : public audio::SpeechSynthesizerDelegate,
                     public std::enable_shared_from_this<SpeechPlayer>
{
public:
    // true and "ok" when an utterance finished (a render: its file is complete), else false and
    // "cancel" or what went wrong.
    using ProgressHandler = std::function<void(bool ok, const std::string& message)>;

    // Without a synthesiser, one on espeak-ng and the shared output.
    static std::shared_ptr<SpeechPlayer>
    make(std::shared_ptr<audio::SpeechSynthesizer> synthesizer = nullptr);

    // rate: factor of the normal rate (0..1, utterance rate = 0.5 × rate); pitch 0.5..2;
    // volume 0..1; maxPlayTime in seconds.
    virtual void speak(const std::string& words, const media::SpeechVoice& voice,
                       ProgressHandler completion, float rate, float pitch, float volume,
                       double maxPlayTime);
    // Writes 16-bit 22050 Hz mono PCM to a new file at path (in place only once complete).
    virtual void writeToFile(const std::string& words, const std::string& path,
                             const media::SpeechVoice& voice, ProgressHandler completion,
                             float rate, float pitch, float volume);
    virtual void startProgressTimer();
    void checkPlayTime();

    void speechDidStart(audio::SpeechSynthesizer&, const audio::SpeechUtterance&) override;
    void speechWillSpeakRange(audio::SpeechSynthesizer&, audio::SpeechRange,
                              const audio::SpeechUtterance&) override;
    void speechDidFinish(audio::SpeechSynthesizer&, const audio::SpeechUtterance&) override;
    void speechDidCancel(audio::SpeechSynthesizer&, const audio::SpeechUtterance&) override;

    std::shared_ptr<audio::SpeechSynthesizer> speechSynthesizer;
    std::string playWords;
    ProgressHandler progressHandler;
    double maxPlayTime = 10.0;
    std::shared_ptr<fnd::Timer> timer;
    double startPlayTime = 0; // fnd::now()

    struct Render;

private:
    audio::SpeechUtterance makeUtterance(const std::string& words, const media::SpeechVoice& voice,
                                         float rate, float pitch, float volume);
    void report(bool ok, const std::string& message);

    std::shared_ptr<Render> render; // the render running, if any
};
