#pragma once

#include "audio/GainRamp.h"
#include "audio/Node.h"
#include "audio/SampleSource.h"
#include "foundation/Result.h"

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace audio {

// Plays a range of a file (or any sample source) from a frame, at a time of the engine's
// timeline, in the source's own format. Forward playback streams from disk through a ring
// that the engine's feeder keeps full; reverse playback holds the range in memory.
class FilePlayerNode : public Node
{
public:
    using Completion = std::function<void()>;

    static fnd::Result<std::shared_ptr<FilePlayerNode>> open(const std::string& path);
    static std::shared_ptr<FilePlayerNode> make(std::shared_ptr<SampleSource> source);
    ~FilePlayerNode() override;

    int maxInputs() const override { return 0; }
    AudioFormat fileFormat() const { return format(); }
    int64_t fileFrames() const { return sourceFrames; }

    // Any thread. Linear gain, 1 = unity; negative values become 0. A change while playing
    // ramps over one render block.
    void setVolume(float v) { vol.store(v > 0 ? v : 0.0f); }
    float volume() const { return vol.load(); }
    // Main thread: applies to segments scheduled afterwards.
    void setReverse(bool on) { reversed = on; }
    bool reverse() const { return reversed; }

    // Main thread. Replaces what was scheduled with `frameCount` frames from `startFrame`
    // (clipped to the file), sounding at `when` (or at once when play() is called without a
    // time). `done` runs off the render thread once the last frame has been rendered.
    fnd::Status scheduleSegment(int64_t startFrame, int64_t frameCount,
                                std::optional<AudioTime> when, Completion done = {});
    void play() { playing.store(true); }
    void stop();
    bool isPlaying() const { return playing.load(); }
    // The engine's timeline now, at the player's rate; absent unless the player is attached
    // to a running engine.
    std::optional<AudioTime> lastRenderTime() const;

    int64_t firstActiveFrame(int64_t time, int frames) override;
    // Feeder side (never the render thread): refills the ring and delivers completions.
    void service(bool offline);

protected:
    const AudioBuffer& render(const RenderContext& ctx, int64_t time, int frames,
                              AudioBuffer& out) override;

private:
    struct Stream;
    explicit FilePlayerNode(std::shared_ptr<SampleSource> source);
    // Reads ahead at most `limit` frames.
    void fill(Stream& s, int64_t limit = std::numeric_limits<int64_t>::max());

    std::shared_ptr<SampleSource> source;
    int64_t sourceFrames = 0;
    std::mutex sourceLock; // feeder and main thread; the live render path never takes it
    std::shared_ptr<Stream> current;
    std::atomic<Stream*> active{nullptr};
    std::atomic<bool> playing{false};
    std::atomic<float> vol{1.0f};
    GainRamp volRamp; // render thread
    bool reversed = false;
};

} // namespace audio
