#pragma once

#include "audio/OutputDevice.h"
#include "media/SpeechEngine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace audio {

struct SpeechUtterance
{
    std::string text;
    media::SpeechParameters parameters;
};

// A stretch of the utterance's text, in characters (code points).
struct SpeechRange
{
    size_t location = 0;
    size_t length = 0;
    bool operator==(const SpeechRange&) const = default;
};

class SpeechSynthesizer;

// Told on the main queue what an utterance does.
class SpeechSynthesizerDelegate
{
public:
    virtual ~SpeechSynthesizerDelegate() = default;
    // Its first sample sounds (spoken utterances only).
    virtual void speechDidStart(SpeechSynthesizer&, const SpeechUtterance&) {}
    // A word's sound is reached (spoken utterances only).
    virtual void speechWillSpeakRange(SpeechSynthesizer&, SpeechRange, const SpeechUtterance&) {}
    // Spoken to the end and drained, or written to the end.
    virtual void speechDidFinish(SpeechSynthesizer&, const SpeechUtterance&) {}
    // Stopped, or the synthesis failed.
    virtual void speechDidCancel(SpeechSynthesizer&, const SpeechUtterance&) {}
};

// Speaks utterances through a sound output, or writes them to buffers, one at a time; a new one
// stops the one running. Main thread only, unless a function says otherwise.
class SpeechSynthesizer : public std::enable_shared_from_this<SpeechSynthesizer>
{
public:
    // Worker thread: a piece of the utterance's 22050 Hz mono sound; zero frames end it.
    using BufferCallback = std::function<void(const int16_t* samples, int frames)>;

    // Without an engine espeak-ng; without an output the shared output bus.
    static std::shared_ptr<SpeechSynthesizer>
    make(std::shared_ptr<media::SpeechEngine> engine = nullptr,
         std::shared_ptr<OutputDevice> output = nullptr);
    ~SpeechSynthesizer();
    SpeechSynthesizer(const SpeechSynthesizer&) = delete;
    SpeechSynthesizer& operator=(const SpeechSynthesizer&) = delete;

    void speak(SpeechUtterance utterance);
    void write(SpeechUtterance utterance, BufferCallback callback);
    // From speak or write until the finish or cancel report is due.
    bool isSpeaking() const { return current != nullptr; }
    // At once: the sound stops, nothing more is delivered, a cancel report follows.
    void stopSpeaking();

    std::weak_ptr<SpeechSynthesizerDelegate> delegate;

    struct Job;
    class Stream;

private:
    SpeechSynthesizer() = default;
    void start(std::shared_ptr<Job> job);
    void report(const std::shared_ptr<Job>& job, int kind, SpeechRange range = {});

    std::shared_ptr<media::SpeechEngine> engine;
    std::shared_ptr<OutputDevice> output;
    std::shared_ptr<Job> current;
};

} // namespace audio
