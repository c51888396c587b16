/*
 * Turns text into 16-bit mono sound on one worker thread per engine, with espeak-ng or a fixed
 * tone as the source. synthesize() queues a block that runs the subclass's synthesizeOnWorker(),
 * which hands sound and word marks to the sink piece by piece, and then calls done. voices() uses
 * the same queue but waits for the answer and keeps it. Queued blocks call the subclass's virtual
 * functions, so a subclass has to stop the worker in its own destructor.
 */
#include "media/SpeechEngine.h"

#include "foundation/Log.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace media {

// Two straight lines that meet at 0.5: rate 0.25 gives 80 + 95 × 0.5 = 127.5, rounded to 128, and
// 0.75 gives 175 + 275 × 0.5 = 312.5, rounded to 313.
int speechWordsPerMinute(float rate)
{
    float r = std::clamp(rate, 0.0f, 1.0f);
    float wpm = r <= 0.5f ? 80.0f + (175.0f - 80.0f) * (r / 0.5f)
                          : 175.0f + (450.0f - 175.0f) * ((r - 0.5f) / 0.5f);
    return static_cast<int>(std::lround(wpm));
}

int speechPitch(float pitchMultiplier)
{
    // Keeps zero and negative multipliers out of log2; they end up at pitch 0. One octave is 50
    // steps, so 0.5 gives 0 and 2 gives 100.
    float p = std::max(pitchMultiplier, 1e-6f);
    return static_cast<int>(std::lround(std::clamp(50.0f + 50.0f * std::log2(p), 0.0f, 100.0f)));
}

int speechVolume(float volume)
{
    return static_cast<int>(std::lround(100.0f * std::clamp(volume, 0.0f, 1.0f)));
}

// A serial queue: blocks run one at a time in the order they were queued. The destructor joins the
// thread, so it must not run inside a block.
struct SpeechEngine::Worker
{
    std::mutex lock;
    std::condition_variable ready;
    std::deque<std::function<void()>> blocks;
    bool closing = false;
    // Declared last, so that the lock, the queue and the flag exist before run() starts using
    // them.
    std::thread thread{[this] { run(); }};

    ~Worker()
    {
        {
            std::lock_guard guard(lock);
            // Set under the lock, so run() cannot miss it between testing its condition and going
            // to sleep.
            closing = true;
        }
        ready.notify_one();
        thread.join();
    }
    void async(std::function<void()> block)
    {
        {
            std::lock_guard guard(lock);
            blocks.push_back(std::move(block));
        }
        ready.notify_one();
    }
    void run()
    {
        for (;;) {
            std::function<void()> block;
            {
                std::unique_lock guard(lock);
                ready.wait(guard, [&] { return closing || !blocks.empty(); });
                // The wait ends with an empty queue only when closing, so blocks queued before the
                // shutdown still run.
                if (blocks.empty()) return;
                block = std::move(blocks.front());
                blocks.pop_front();
            }
            // Runs with the lock released, so a block may queue another and callers of async() do
            // not wait for it.
            block();
        }
    }
};

SpeechEngine::SpeechEngine() : worker(std::make_unique<Worker>()) {}

SpeechEngine::~SpeechEngine() = default;

// Returns once the queued blocks have run. worker is null afterwards, so nothing may be queued on
// this engine from then on.
void SpeechEngine::stopWorker()
{
    worker.reset();
}

std::vector<SpeechVoice> SpeechEngine::voices()
{
    // Listed once: the installed voices do not change while we run, and a later caller need
    // not wait behind an utterance on the worker.
    std::lock_guard guard(voicesLock);
    if (voiceCache) return *voiceCache;
    std::promise<std::vector<SpeechVoice>> result;
    auto answer = result.get_future();
    // The block may capture locals by reference because this call waits for it. Calling voices()
    // from the worker before the list is cached would wait for itself.
    worker->async([&] { result.set_value(listVoices()); });
    voiceCache = answer.get();
    return *voiceCache;
}

void SpeechEngine::synthesize(std::string text, SpeechParameters parameters, Sink sink, Done done)
{
    // The block holds a bare this; it stays valid because the subclass destructor drains the queue
    // before the object goes.
    worker->async([this, text = std::move(text), parameters = std::move(parameters),
                   sink = std::move(sink), done = std::move(done)] {
        std::string error;
        bool ok = synthesizeOnWorker(text, parameters, sink, error);
        if (done) done(ok, error);
    });
}

void SpeechEngine::runOnWorker(std::function<void()> block)
{
    worker->async(std::move(block));
}

namespace {

// espeak-ng keeps global state: this object is its only user, and only on the worker.
class EspeakEngine : public SpeechEngine
{
public:
    // Queued blocks still need this class's overrides and members, which are gone by the time the
    // base destructor runs.
    ~EspeakEngine() override { stopWorker(); }

protected:
    std::vector<SpeechVoice> listVoices() override
    {
        std::vector<SpeechVoice> out;
        if (!initialise()) return out;
        const espeak_VOICE** list = espeak_ListVoices(nullptr);
        for (int i = 0; list && list[i]; ++i) {
            const espeak_VOICE* v = list[i];
            if (!v->identifier || !v->name) continue;
            // Reads Chinese characters as English tone numbers; the pinyin voice speaks them.
            if (std::strcmp(v->identifier, "sit/cmn") == 0) continue;
            std::vector<std::string> names;
            // Each entry: a priority byte, a NUL-terminated name; an empty name ends the list.
            for (const char* l = v->languages; l && l[0] && l[1]; l += std::strlen(l + 1) + 2)
                names.emplace_back(l + 1);
            out.push_back({v->identifier, v->name, normalizedVoiceLanguage(names)});
        }
        return out;
    }

    bool synthesizeOnWorker(const std::string& text, const SpeechParameters& p, const Sink& sink,
                            std::string& error) override
    {
        if (!initialise()) {
            error = "the speech engine could not start";
            return false;
        }
        // An empty identifier leaves the voice espeak-ng has now.
        if (!p.voiceIdentifier.empty() &&
            espeak_SetVoiceByName(p.voiceIdentifier.c_str()) != EE_OK) {
            error = "no speech voice \"" + p.voiceIdentifier + "\"";
            return false;
        }
        // espeak-ng keeps its parameters between utterances, so each one sets all three; the last
        // argument 0 makes the values absolute rather than relative.
        espeak_SetParameter(espeakRATE, speechWordsPerMinute(p.rate), 0);
        espeak_SetParameter(espeakPITCH, speechPitch(p.pitchMultiplier), 0);
        espeak_SetParameter(espeakVOLUME, speechVolume(p.volume), 0);
        Call call;
        call.sink = &sink;
        // Set only while espeak_Synth runs. In synchronous mode it calls back before it returns,
        // so call and the sink it points to outlive their use.
        current = &call;
        espeak_ERROR e = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                      espeakCHARS_UTF8, nullptr, &call);
        current = nullptr;
        if (e != EE_OK) {
            error = "speech synthesis failed";
            return false;
        }
        return true;
    }

private:
    struct Call
    {
        const Sink* sink = nullptr;
        bool stopped = false;
        std::vector<SpeechWord> words;
    };

    // Tried once: a failed start is remembered, and later calls return false without trying again.
    bool initialise()
    {
        if (started) return ready;
        started = true;
        int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, 0);
        // espeak-ng returns its sample rate or an error. Any rate but kSampleRate counts as
        // failure, since word frames are computed from that constant.
        ready = rate == kSampleRate;
        if (!ready) {
            fnd::log("speech: espeak-ng did not start (" + std::to_string(rate) + ")");
            return false;
        }
        espeak_SetSynthCallback(&EspeakEngine::callback);
        return true;
    }

    // A buffer whose event list holds only the terminator still carries samples, so the call
    // comes from the synthesis running on the worker, not from the events.
    static int callback(short* wav, int frames, espeak_EVENT* events)
    {
        Call* call = current;
        if (!call) return 0;
        // 1 tells espeak-ng to stop and 0 to go on. After the sink has declined once it is not
        // called again for this utterance.
        if (call->stopped) return 1;
        call->words.clear();
        for (espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
            if (e->type != espeakEVENT_WORD) continue;
            SpeechWord w;
            // Milliseconds to frames: 500 ms is frame 11025. Widened before multiplying, as 32
            // bits would overflow after about 97 seconds.
            w.frame = static_cast<int64_t>(e->audio_position) * kSampleRate / 1000;
            // Turns a position counted from 1 into one counted from 0; a position of 0 stays 0
            // instead of wrapping the unsigned type.
            w.location = e->text_position > 0 ? static_cast<size_t>(e->text_position - 1) : 0;
            w.length = e->length > 0 ? static_cast<size_t>(e->length) : 0;
            call->words.push_back(w);
        }
        // Words without samples still reach the sink, with 0 frames.
        if (frames <= 0 && call->words.empty()) return 0;
        if (!(*call->sink)(wav, std::max(frames, 0), call->words)) {
            call->stopped = true;
            return 1;
        }
        return 0;
    }

    bool started = false;
    bool ready = false;
    // Worker only: the synthesis espeak-ng is running.
    static inline Call* current = nullptr;
};

} // namespace

std::shared_ptr<SpeechEngine> SpeechEngine::shared()
{
    // Kept to the end: an utterance may still run on the worker at exit.
    static auto* engine = new std::shared_ptr<SpeechEngine>(std::make_shared<EspeakEngine>());
    return *engine;
}

// A word spacing below 1 is raised to 1, because synthesis divides by it and steps by it.
FixedSpeechEngine::FixedSpeechEngine(int64_t frames, int64_t wordFrames,
                                     std::vector<SpeechVoice> voices)
    : total(frames), wordEvery(std::max<int64_t>(wordFrames, 1)), voiceList(std::move(voices))
{
}

FixedSpeechEngine::~FixedSpeechEngine()
{
    stopWorker();
}

std::vector<SpeechVoice> FixedSpeechEngine::listVoices()
{
    return voiceList;
}

// Ignores the text and computes each sample from its frame in the whole utterance, not in the
// piece, so the tone runs on unbroken across pieces.
bool FixedSpeechEngine::synthesizeOnWorker(const std::string&, const SpeechParameters& p,
                                           const Sink& sink, std::string& error)
{
    constexpr int kPiece = 1024;
    std::vector<int16_t> piece(kPiece);
    std::vector<SpeechWord> words;
    float amp = 8000.0f * std::clamp(p.volume, 0.0f, 1.0f);
    for (int64_t at = 0; at < total; at += kPiece) {
        // Tested only where a piece starts: with 1500, the pieces at 0 and 1024 are delivered and
        // the failure comes at 2048.
        if (failAfterFrames > 0 && at >= failAfterFrames) {
            error = "synthesis failed";
            return false;
        }
        int n = static_cast<int>(std::min<int64_t>(kPiece, total - at));
        for (int i = 0; i < n; ++i)
            piece[i] = static_cast<int16_t>(
                amp * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(at + i) / kSampleRate));
        words.clear();
        // Rounds the piece's start up to the next word. With a word every 1000 frames, the piece
        // at 1024 begins at (1024 + 999) / 1000 × 1000 = 2000, which is word 2.
        for (int64_t w = (at + wordEvery - 1) / wordEvery * wordEvery; w < at + n; w += wordEvery)
            words.push_back({w, static_cast<size_t>(w / wordEvery), 1});
        // A sink that stops the sound is no failure, so done still gets ok.
        if (!sink(piece.data(), n, words)) return true;
    }
    return true;
}

} // namespace media
