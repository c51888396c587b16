/*
 * Runs one utterance at a time: synthesised 16-bit mono sound goes either to a caller's callback
 * or through a ring to the output device. speak and write first stop the current job, then make a
 * new one for start, which hands the engine one lambda for each piece of sound and one for the
 * end. Both lambdas post what happened to the main queue, where report drops news of jobs that are
 * no longer current and tells the delegate. Worker and render thread share the ring through atomic
 * counters, without a lock.
 */
#include "audio/SpeechSynthesizer.h"

#include "audio/device/OutputBus.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/MainThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace audio {

namespace {

enum Kind
{
    Started,
    Word,
    Finished,
    Cancelled,
};

constexpr uint64_t kRingFrames = 1 << 15;
constexpr auto kPoll = std::chrono::milliseconds(2);

} // namespace

// The sound of one spoken utterance on its way to the output: the worker fills a ring of mono
// frames, the device drains it resampled to its own format.
class SpeechSynthesizer::Stream : public RenderSource
{
public:
    // step is how far the read position moves for each device frame: 22050 Hz sound on a 44100 Hz
    // device gives 0.5. The lower limits keep a device format with zeros from dividing by zero.
    explicit Stream(AudioFormat device)
        : channels(std::max(device.channels, 1)),
          step(static_cast<double>(media::SpeechEngine::kSampleRate) /
               std::max(device.sampleRate, 1.0))
    {
    }

    // Worker: frames that fit now.
    uint64_t space() const
    {
        uint64_t used =
            written.load(std::memory_order_acquire) - played.load(std::memory_order_acquire);
        // Two frames stay free, because render may still be blending the frame at `played` with
        // the one after it. With 1000 written and 400 played there is room for 32768 - 2 - 600 =
        // 32166. The min keeps the unsigned subtraction from wrapping.
        return kRingFrames - 2 - std::min(used, kRingFrames - 2);
    }
    // The caller must pass no more than space() returned, or frames not yet played are
    // overwritten.
    void push(const int16_t* s, int n)
    {
        uint64_t w = written.load(std::memory_order_relaxed);
        for (int i = 0; i < n; ++i)
            ring[(w + i) & (kRingFrames - 1)] = s[i] / 32768.0f;
        // Published after the samples are in place: the release store pairs with render's acquire
        // load, so render can't see the new count before the sound it covers.
        written.store(w + n, std::memory_order_release);
    }
    void end() { ended.store(true, std::memory_order_release); }
    uint64_t framesPlayed() const { return played.load(std::memory_order_acquire); }
    uint64_t framesWritten() const { return written.load(std::memory_order_acquire); }

    // Realtime safe: no allocation, no locks.
    void render(float* out, int frames, double) override
    {
        const uint64_t w = written.load(std::memory_order_acquire);
        const bool last = ended.load(std::memory_order_acquire);
        for (int f = 0; f < frames; ++f) {
            // Linear interpolation: at pos 10.5 the output is half of frame 10 and half of frame
            // 11.
            auto i = static_cast<uint64_t>(pos);
            double frac = pos - static_cast<double>(i);
            float v = 0;
            // Needs the following frame too. When the worker lags, neither branch runs: silence
            // goes out and pos stands still, so no sound is skipped.
            if (i + 1 < w) {
                v = static_cast<float>(ring[i & (kRingFrames - 1)] * (1 - frac) +
                                       ring[(i + 1) & (kRingFrames - 1)] * frac);
                pos += step;
            } else if (last && i < w) {
                // The very last frame has no successor and is blended towards zero instead.
                v = static_cast<float>(ring[i & (kRingFrames - 1)] * (1 - frac));
                pos += step;
            }
            for (int c = 0; c < channels; ++c)
                out[static_cast<size_t>(f) * channels + c] = v;
        }
        // pos can step past the last frame, so the count is capped at what was written. The
        // worker's final wait relies on the two becoming equal.
        played.store(std::min(static_cast<uint64_t>(pos), w), std::memory_order_release);
    }
    void serviceStreams() override {}

private:
    const int channels;
    const double step;
    std::vector<float> ring = std::vector<float>(kRingFrames, 0.0f);
    std::atomic<uint64_t> written{0};
    std::atomic<uint64_t> played{0};
    std::atomic<bool> ended{false};
    double pos = 0; // render thread
};

// Shared by the synthesizer, the engine's lambdas and the queued reports, so it outlives a stop
// for as long as one of them still needs it.
struct SpeechSynthesizer::Job
{
    SpeechUtterance utterance;
    // Set when the job is stopped or the synthesizer destroyed; the worker polls it between steps.
    std::atomic<bool> aborted{false};
    BufferCallback callback;        // written utterances
    std::shared_ptr<Stream> stream; // spoken ones
    // Worker only:
    std::vector<media::SpeechWord> pending;
    bool startReported = false;
};

std::shared_ptr<SpeechSynthesizer> SpeechSynthesizer::make(std::shared_ptr<media::SpeechEngine> e,
                                                           std::shared_ptr<OutputDevice> out)
{
    std::shared_ptr<SpeechSynthesizer> s(new SpeechSynthesizer());
    s->engine = e ? std::move(e) : media::SpeechEngine::shared();
    s->output = out ? std::move(out) : makeDefaultOutputDevice();
    return s;
}

// Sends no cancel report. The output is stopped here because it was started with a reference to
// the job's stream.
SpeechSynthesizer::~SpeechSynthesizer()
{
    if (!current) return;
    current->aborted = true;
    if (current->stream) output->stop();
}

void SpeechSynthesizer::speak(SpeechUtterance utterance)
{
    FND_MAIN_THREAD_ONLY();
    stopSpeaking();
    auto job = std::make_shared<Job>();
    job->utterance = std::move(utterance);
    job->stream = std::make_shared<Stream>(output->format());
    if (fnd::Status st = output->start(*job->stream); !st) {
        fnd::log("speech: no sound output: " + st.message());
        // The job counts as current although nothing plays, so that report accepts it. The report
        // is queued rather than made here, so the delegate isn't called from inside speak.
        current = job;
        std::weak_ptr<SpeechSynthesizer> weak = weak_from_this();
        fnd::mainQueue().async([weak, job] {
            if (auto self = weak.lock()) self->report(job, Cancelled);
        });
        return;
    }
    start(std::move(job));
}

void SpeechSynthesizer::write(SpeechUtterance utterance, BufferCallback callback)
{
    FND_MAIN_THREAD_ONLY();
    stopSpeaking();
    auto job = std::make_shared<Job>();
    job->utterance = std::move(utterance);
    job->callback = std::move(callback);
    start(std::move(job));
}

void SpeechSynthesizer::stopSpeaking()
{
    FND_MAIN_THREAD_ONLY();
    if (!current) return;
    auto job = std::move(current);
    current = nullptr;
    // report ignores aborted jobs, so the cancel below goes to the delegate directly. Reports
    // already queued for this job are dropped the same way.
    job->aborted = true;
    if (job->stream) output->stop();
    std::weak_ptr<SpeechSynthesizer> weak = weak_from_this();
    fnd::mainQueue().async([weak, job] {
        auto self = weak.lock();
        auto d = self ? self->delegate.lock() : nullptr;
        if (d) d->speechDidCancel(*self, job->utterance);
    });
}

void SpeechSynthesizer::start(std::shared_ptr<Job> job)
{
    current = job;
    std::weak_ptr<SpeechSynthesizer> weak = weak_from_this();
    // Queued reports hold the synthesizer weakly and do nothing if it is gone by the time they
    // run.
    auto post = [weak, job](int kind, SpeechRange range) {
        fnd::mainQueue().async([weak, job, kind, range] {
            if (auto self = weak.lock()) self->report(job, kind, range);
        });
    };
    // Worker: reports what the output has reached; false once the job was stopped.
    auto reportPlayed = [job, post](bool all) {
        if (job->aborted) return false;
        uint64_t played = job->stream->framesPlayed();
        // `all` forces the start report even if no frame was ever played, so a finish never comes
        // without one.
        if (!job->startReported && (played > 0 || all)) {
            job->startReported = true;
            post(Started, {});
        }
        // Finds the first word not yet reached; those before it are due. With 5000 frames played
        // and words at 0, 4800 and 9000, the first two are posted. `all` makes every remaining
        // word due.
        auto due = std::find_if(job->pending.begin(), job->pending.end(), [&](const auto& w) {
            return !all && static_cast<uint64_t>(w.frame) > played;
        });
        for (auto it = job->pending.begin(); it != due; ++it)
            post(Word, {it->location, it->length});
        job->pending.erase(job->pending.begin(), due);
        return true;
    };

    auto sink = [job, reportPlayed](const int16_t* samples, int frames,
                                    const std::vector<media::SpeechWord>& words) {
        if (job->aborted) return false;
        if (job->callback) {
            // Empty pieces are held back, since zero frames mean the end to the callback.
            if (frames > 0) job->callback(samples, frames);
            return !job->aborted.load();
        }
        // Queued before the samples, because the loop below can wait for the device and must
        // report these words meanwhile.
        job->pending.insert(job->pending.end(), words.begin(), words.end());
        for (int done = 0; done < frames;) {
            uint64_t room = job->stream->space();
            // The ring is full: wait for the device to play some, still reporting words and
            // noticing a stop.
            if (room == 0) {
                if (!reportPlayed(false)) return false;
                std::this_thread::sleep_for(kPoll);
                continue;
            }
            int n = static_cast<int>(std::min<uint64_t>(room, frames - done));
            job->stream->push(samples + done, n);
            done += n;
        }
        return reportPlayed(false);
    };

    auto done = [job, post, reportPlayed](bool ok, const std::string& message) {
        // Whoever aborted the job has dealt with it already, so nothing is reported here.
        if (job->aborted) return;
        if (!ok) {
            fnd::log("speech: " + message);
            post(Cancelled, {});
            return;
        }
        if (job->callback) {
            job->callback(nullptr, 0);
            post(Finished, {});
            return;
        }
        // Must come before the wait: until the end is marked, render holds at the last frame for
        // want of a successor, and the played count would stay one short.
        job->stream->end();
        while (job->stream->framesPlayed() < job->stream->framesWritten()) {
            if (!reportPlayed(false)) return;
            std::this_thread::sleep_for(kPoll);
        }
        if (reportPlayed(true)) post(Finished, {});
    };
    engine->synthesize(job->utterance.text, job->utterance.parameters, std::move(sink),
                       std::move(done));
}

void SpeechSynthesizer::report(const std::shared_ptr<Job>& job, int kind, SpeechRange range)
{
    if (current != job || job->aborted) return;
    if (kind == Finished || kind == Cancelled) {
        // Cleared, and the output stopped, before the delegate is called, so that the delegate can
        // start the next utterance from its finish or cancel report.
        current = nullptr;
        if (job->stream) output->stop();
    }
    auto d = delegate.lock();
    if (!d) return;
    switch (kind) {
    case Started:
        d->speechDidStart(*this, job->utterance);
        break;
    case Word:
        d->speechWillSpeakRange(*this, range, job->utterance);
        break;
    case Finished:
        d->speechDidFinish(*this, job->utterance);
        break;
    case Cancelled:
        d->speechDidCancel(*this, job->utterance);
        break;
    }
}

} // namespace audio
