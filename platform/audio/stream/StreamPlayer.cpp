/*
 * Decodes a fed byte stream on a worker thread into a ring of interleaved floats, which the
 * output's render call drains without locks. Pausing and resuming only set a flag; the worker
 * reads it between blocks, decides the state and posts each change to the main queue, where the
 * visible state is updated and the callback runs. The worker alone moves the write position and
 * the render alone the read position. Teardown silences and stops the output first, then aborts
 * the pipe, then joins the worker.
 */
#include "audio/stream/StreamPlayer.h"

#include "audio/device/OutputBus.h"
#include "foundation/Dispatch.h"
#include "media/StreamDecoder.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace audio {

namespace {

constexpr double ringSeconds = 2.0;
constexpr double prebufferSeconds = 0.25;
constexpr int64_t blockFrames = 1024;

} // namespace

const char* streamStateName(StreamState state)
{
    switch (state) {
    case StreamState::Ready:
        return "ready";
    case StreamState::Running:
        return "running";
    case StreamState::Playing:
        return "playing";
    case StreamState::Buffering:
        return "buffering";
    case StreamState::Paused:
        return "paused";
    case StreamState::Stopped:
        return "stopped";
    case StreamState::Error:
        return "error";
    case StreamState::Disposed:
        return "disposed";
    }
    return "unknown";
}

std::shared_ptr<StreamPlayer> StreamPlayer::make(std::shared_ptr<OutputDevice> output)
{
    return std::shared_ptr<StreamPlayer>(
        new StreamPlayer(output ? std::move(output) : makeDefaultOutputDevice()));
}

// The format is read through the member, since the parameter has been moved from by then; this
// relies on output being declared before format in the class.
StreamPlayer::StreamPlayer(std::shared_ptr<OutputDevice> out)
    : output(std::move(out)), format(output->format())
{
    // At 48000 Hz this is 96000 frames; the floor of four blocks (4096 frames) counts only at very
    // low rates.
    ringFrames = std::max<int64_t>(int64_t(format.sampleRate * ringSeconds), 4 * blockFrames);
    ring.assign(size_t(ringFrames) * size_t(format.channels), 0.0f);
}

StreamPlayer::~StreamPlayer()
{
    dispose();
}

void StreamPlayer::play(std::shared_ptr<media::BytePipe> pipe)
{
    if (started || disposed || !pipe) return;
    started = true;
    input = pipe;
    // If the start fails, joined stays false, so neither dispose nor deliver stops an output that
    // this player never started.
    if (fnd::Status st = output->start(*this); st) joined = true;
    worker = std::thread([this, pipe] { run(pipe); });
}

void StreamPlayer::pause()
{
    // Tests the state last delivered on the main queue, which can trail the worker's own; the
    // sound stops once the worker sees the flag.
    if (reported == StreamState::Playing || reported == StreamState::Buffering) held = true;
}

void StreamPlayer::resume()
{
    held = false;
}

void StreamPlayer::dispose()
{
    // The exchange lets the teardown run once, though the destructor calls it again.
    if (disposed.exchange(true)) return;
    sounding = false;
    if (joined) output->stop(); // returns once no render is inside this player
    joined = false;
    // The abort must precede the join, as the worker may be waiting for bytes from the pipe.
    if (input) input->abort();
    if (worker.joinable()) worker.join();
    reported = StreamState::Disposed;
}

void StreamPlayer::render(float* out, int frames, double)
{
    const size_t ch = size_t(format.channels);
    int64_t done = 0;
    if (sounding.load(std::memory_order_acquire)) {
        const int64_t r = readPos.load(std::memory_order_relaxed);
        // The acquire pairs with the release in ringPush, so the samples of every frame counted
        // here are already written.
        const int64_t take =
            std::min<int64_t>(frames, writePos.load(std::memory_order_acquire) - r);
        for (int64_t i = 0; i < take; ++i) {
            // Positions only grow and are wrapped here: in a ring of 96000 frames, frame 96005
            // lies at index 5.
            const size_t at = size_t((r + i) % ringFrames) * ch;
            std::memcpy(out + size_t(i) * ch, ring.data() + at, ch * sizeof(float));
        }
        readPos.store(r + take, std::memory_order_release);
        done = take;
    }
    std::fill(out + size_t(done) * ch, out + size_t(frames) * ch, 0.0f);
}

int64_t StreamPlayer::ringAvailable() const
{
    return writePos.load(std::memory_order_acquire) - readPos.load(std::memory_order_acquire);
}

int64_t StreamPlayer::ringSpace() const
{
    return ringFrames - ringAvailable();
}

// Does not check for room: the caller must have seen that many free frames, or unread sound is
// overwritten. The position is stored after the copies, so the render never counts a frame still
// being written.
void StreamPlayer::ringPush(const float* in, int64_t frames)
{
    const size_t ch = size_t(format.channels);
    const int64_t w = writePos.load(std::memory_order_relaxed);
    for (int64_t i = 0; i < frames; ++i) {
        const size_t at = size_t((w + i) % ringFrames) * ch;
        std::memcpy(ring.data() + at, in + size_t(i) * ch, ch * sizeof(float));
    }
    writePos.store(w + frames, std::memory_order_release);
}

void StreamPlayer::enter(StreamState state, std::string error)
{
    if (state == current || disposed) return;
    const StreamState previous = current;
    current = state;
    // A weak reference, so that a queued change neither keeps the player alive nor touches one
    // already destroyed.
    std::weak_ptr<StreamPlayer> weak = weak_from_this();
    fnd::mainQueue().async([weak, state, previous, error = std::move(error)]() mutable {
        if (auto self = weak.lock()) self->deliver(state, previous, std::move(error));
    });
}

void StreamPlayer::deliver(StreamState state, StreamState previous, std::string error)
{
    if (disposed) return;
    reported = state;
    if (state == StreamState::Error) failure = std::move(error);
    // The output is released before the callback runs, and clearing joined keeps a later dispose
    // from stopping it twice.
    if (state == StreamState::Stopped && joined) {
        output->stop();
        joined = false;
    }
    if (onStateChanged) onStateChanged(state, previous);
}

void StreamPlayer::run(std::shared_ptr<media::BytePipe> pipe)
{
    enter(StreamState::Running);
    const int64_t prebuffer = int64_t(format.sampleRate * prebufferSeconds);
    // Between blocks and while the pipe is dry: follow pause, resume and running dry.
    auto checkpoint = [this, prebuffer](bool dry) {
        if (held) {
            if (current == StreamState::Playing || current == StreamState::Buffering) {
                sounding = false;
                enter(StreamState::Paused);
            }
            return;
        }
        // Goes back to Playing whatever the ring holds; if it is empty and the pipe is dry, the
        // next test moves on to Buffering in the same call.
        if (current == StreamState::Paused) {
            sounding = true;
            enter(StreamState::Playing);
        }
        if (current == StreamState::Playing && dry && ringAvailable() == 0) {
            sounding = false;
            enter(StreamState::Buffering);
        } else if ((current == StreamState::Running || current == StreamState::Buffering) &&
                   ringAvailable() >= prebuffer) {
            // At 48000 Hz the threshold is 12000 frames, reached with the twelfth full block of
            // 1024.
            sounding = true;
            enter(StreamState::Playing);
        }
    };
    auto decoder =
        media::StreamDecoder::open(pipe, media::PcmFormat{int(format.sampleRate), format.channels},
                                   [checkpoint] { checkpoint(true); });
    if (!decoder) {
        if (disposed) return;
        enter(StreamState::Error, decoder.message());
        enter(StreamState::Stopped);
        return;
    }
    std::vector<float> block(size_t(blockFrames) * size_t(format.channels));
    while (!disposed) {
        checkpoint(false);
        // Waits for room for a whole block, as the read may fill one; looping back to the
        // checkpoint keeps pause and resume working while the ring is full.
        if (ringSpace() < blockFrames) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        const int64_t n = (*decoder)->read(block.data(), blockFrames);
        if (n <= 0) break;
        ringPush(block.data(), n);
    }
    // The end of input: what is left sounds out, whatever its length.
    while (!disposed && ringAvailable() > 0) {
        // The checkpoint is not used here: a short stream with, say, 5000 frames would never reach
        // its threshold of 12000 and would stay silent.
        if (held && current != StreamState::Paused) {
            sounding = false;
            enter(StreamState::Paused);
        } else if (!held && current != StreamState::Playing) {
            sounding = true;
            enter(StreamState::Playing);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (disposed) return;
    sounding = false;
    // A decoding error is reported only now, after the sound decoded before it has played out.
    if (const std::string& error = (*decoder)->error(); !error.empty())
        enter(StreamState::Error, error);
    enter(StreamState::Stopped);
}

} // namespace audio
