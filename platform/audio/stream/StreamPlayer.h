#pragma once

#include "audio/OutputDevice.h"
#include "media/BytePipe.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace audio {

enum class StreamState
{
    Ready,     // made, nothing asked yet
    Running,   // reading the stream's beginning
    Playing,   // sounding
    Buffering, // the pipe ran dry while the stream is open: silent until enough came
    Paused,
    Stopped,  // the end of input was played out, or the stream ended with an error
    Error,    // the stream cannot be played or broke off; Stopped follows
    Disposed, // never reported
};

const char* streamStateName(StreamState state);

// Plays a media stream that someone else feeds into a byte pipe: decodes it on a worker,
// converts it to the output's rate and channels and sounds it through the shared output (or
// the given one). State changes, each with the state before, reach the callback on the main
// queue. Main thread only, but for the render calls of the output.
class StreamPlayer : public RenderSource, public std::enable_shared_from_this<StreamPlayer>
{
public:
    using StateChanged = std::function<void(StreamState state, StreamState previous)>;

    static std::shared_ptr<StreamPlayer> make(std::shared_ptr<OutputDevice> output = nullptr);
    ~StreamPlayer() override;
    StreamPlayer(const StreamPlayer&) = delete;
    StreamPlayer& operator=(const StreamPlayer&) = delete;

    void setOnStateChanged(StateChanged callback) { onStateChanged = std::move(callback); }
    // Starts reading the pipe; once per player (later calls do nothing).
    void play(std::shared_ptr<media::BytePipe> pipe);
    // Holds the sound where it is; resume() goes on. Only while playing or buffering.
    void pause();
    void resume();
    // Silent at once; aborts the pipe; nothing more is reported.
    void dispose();

    // The last state reported on the main queue.
    StreamState state() const { return reported; }
    // Why the stream failed, after Error was reported.
    const std::string& errorText() const { return failure; }

    // --- RenderSource (the output)
    // Realtime safe: no allocation, no locks.
    void render(float* interleaved, int frames, double hostTime) override;
    void serviceStreams() override {}

private:
    explicit StreamPlayer(std::shared_ptr<OutputDevice> output);
    void run(std::shared_ptr<media::BytePipe> pipe);
    // Worker: moves to a state and posts the change.
    void enter(StreamState state, std::string error = {});
    void deliver(StreamState state, StreamState previous, std::string error);

    int64_t ringAvailable() const;
    int64_t ringSpace() const;
    void ringPush(const float* interleaved, int64_t frames);

    std::shared_ptr<OutputDevice> output;
    AudioFormat format;
    StateChanged onStateChanged;
    StreamState reported = StreamState::Ready;
    std::string failure;
    std::thread worker;
    std::shared_ptr<media::BytePipe> input;
    bool started = false;
    bool joined = false; // the output is in use

    // Shared with the worker and the render thread.
    std::atomic<bool> disposed{false};
    std::atomic<bool> held{false};            // paused by the caller
    std::atomic<bool> sounding{false};        // the render takes frames from the ring
    StreamState current = StreamState::Ready; // worker's view
    std::vector<float> ring;
    int64_t ringFrames = 0;
    std::atomic<int64_t> writePos{0};
    std::atomic<int64_t> readPos{0};
};

} // namespace audio
