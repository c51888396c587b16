#pragma once

#include "media/SpeechVoice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace media {

// What an utterance asks for. rate 0..1 (0.5 normal), pitchMultiplier 0.5..2, volume 0..1.
struct SpeechParameters
{
    std::string voiceIdentifier;
    float rate = 0.5f;
    float pitchMultiplier = 1.0f;
    float volume = 1.0f;
};

// Words per minute: 80, 175 and 450 at rates 0, 0.5 and 1, linear between.
int speechWordsPerMinute(float rate);
// The engine's pitch 0..100: 50 + 50·log2(multiplier).
int speechPitch(float pitchMultiplier);
// The engine's volume, 100 at full.
int speechVolume(float volume);

// A word about to sound: its place in the text, in characters (code points), and the frame of
// the utterance's sound at which it begins.
struct SpeechWord
{
    int64_t frame = 0;
    size_t location = 0;
    size_t length = 0;
};

// Makes speech as 22050 Hz mono 16-bit samples. Every synthesis runs on the engine's one serial
// worker, so an engine with global state is only ever touched from there. The worker paces
// spoken sound to the output, so it is a thread of its own rather than a dispatch queue (whose
// work in flight would hold a virtual clock still).
class SpeechEngine
{
public:
    static constexpr int kSampleRate = 22050;

    // Worker: one piece of sound and the words that begin in it; answer false to stop.
    using Sink = std::function<bool(const int16_t* samples, int frames,
                                    const std::vector<SpeechWord>& words)>;
    // Worker: the synthesis ended (after the last piece), or failed with a message.
    using Done = std::function<void(bool ok, const std::string& message)>;

    // espeak-ng, made on first use.
    static std::shared_ptr<SpeechEngine> shared();

    SpeechEngine();
    virtual ~SpeechEngine();
    SpeechEngine(const SpeechEngine&) = delete;
    SpeechEngine& operator=(const SpeechEngine&) = delete;

    // Any thread: the installed voices in the engine's own order (waits for the worker).
    std::vector<SpeechVoice> voices();
    // Any thread: synthesises on the worker, calling sink, then done.
    void synthesize(std::string text, SpeechParameters parameters, Sink sink, Done done);
    // Any thread: runs a block on the worker after what is queued.
    void runOnWorker(std::function<void()> block);

protected:
    // Runs what is queued and ends the worker; a subclass's destructor calls it first.
    void stopWorker();
    // Worker only.
    virtual std::vector<SpeechVoice> listVoices() = 0;
    virtual bool synthesizeOnWorker(const std::string& text, const SpeechParameters& parameters,
                                    const Sink& sink, std::string& error) = 0;

private:
    struct Worker;
    std::unique_ptr<Worker> worker;
    std::mutex voicesLock;
    std::optional<std::vector<SpeechVoice>> voiceCache;
};

// Speaks nothing but a fixed sound: `frames` frames of a 440 Hz tone, one word event every
// `wordFrames` frames. For tests.
class FixedSpeechEngine : public SpeechEngine
{
public:
    FixedSpeechEngine(int64_t frames, int64_t wordFrames, std::vector<SpeechVoice> voiceList = {});
    ~FixedSpeechEngine() override;

    // Stops after `frames` frames (0: never), reporting a failure.
    int64_t failAfterFrames = 0;

protected:
    std::vector<SpeechVoice> listVoices() override;
    bool synthesizeOnWorker(const std::string& text, const SpeechParameters& parameters,
                            const Sink& sink, std::string& error) override;

private:
    int64_t total;
    int64_t wordEvery;
    std::vector<SpeechVoice> voiceList;
};

} // namespace media
