/*
 * Plays a file through an engine of its own, with one file node connected to the main mixer. Each
 * start, resume or seek schedules the rest of the file as a new segment, and the position is
 * worked out from the engine frames rendered since that segment began. Completions reach finish()
 * through the main queue, where a generation number tells the current segment from older ones.
 */
#include "audio/device/AudioPlayer.h"

#include "audio/Engine.h"
#include "audio/device/OutputBus.h"
#include "audio/nodes/FilePlayerNode.h"
#include "audio/nodes/MixerNode.h"
#include "foundation/Dispatch.h"

#include <algorithm>
#include <cmath>

namespace audio {

fnd::Result<std::shared_ptr<AudioPlayer>> AudioPlayer::open(const std::string& path,
                                                            std::shared_ptr<OutputDevice> output)
{
    using R = fnd::Result<std::shared_ptr<AudioPlayer>>;
    auto node = FilePlayerNode::open(path);
    if (!node) return R::failure(node.message());
    std::shared_ptr<AudioPlayer> p(new AudioPlayer());
    p->file = path;
    p->node = std::move(node.value());
    p->engine = std::make_unique<Engine>();
    p->engine->setOutputDevice(output ? std::move(output) : OutputBus::shared().makeOutput());
    p->engine->attach(p->node);
    if (fnd::Status st = p->engine->connect(p->node, p->engine->mainMixer()); !st)
        return R::failure(st.message());
    return R(std::move(p));
}

AudioPlayer::~AudioPlayer()
{
    stop();
}

bool AudioPlayer::prepareToPlay()
{
    if (engine->isRunning()) return true;
    return static_cast<bool>(engine->start());
}

double AudioPlayer::duration() const
{
    return static_cast<double>(node->fileFrames()) / node->fileFormat().sampleRate;
}

double AudioPlayer::currentTime() const
{
    if (!playing) return position;
    const std::optional<AudioTime> now = engine->renderTime();
    if (!now) return position;
    // Engine frames, so divided by the engine's rate and not the file's: a segment begun at frame
    // 48000 from position 10 reads 10.5 at frame 72000 and 48000 Hz.
    const double elapsed =
        static_cast<double>(std::max<int64_t>(0, now->sampleTime - segmentStart)) /
        engine->format().sampleRate;
    return std::min(duration(), position + elapsed);
}

bool AudioPlayer::startSegment()
{
    const double rate = node->fileFormat().sampleRate;
    // File frames here: 1.5 s at 44100 Hz starts at frame 66150.
    const int64_t first = std::clamp<int64_t>(std::llround(position * rate), 0, node->fileFrames());
    const AudioTime when = engine->timeAtHostTime(engine->hostTime());
    segmentStart = when.sampleTime;
    const uint64_t gen = ++generation;
    std::weak_ptr<AudioPlayer> weak = weak_from_this();
    // Holds the player weakly, so a completion that arrives after its end does nothing.
    auto done = [weak, gen] {
        fnd::mainQueue().async([weak, gen] {
            if (auto self = weak.lock()) self->finish(gen);
        });
    };
    if (!node->scheduleSegment(first, node->fileFrames() - first, when, done)) return false;
    node->play();
    return true;
}

bool AudioPlayer::play()
{
    if (playing) return true;
    if (!prepareToPlay()) return false;
    if (!startSegment()) return false;
    playing = true;
    return true;
}

void AudioPlayer::pause()
{
    if (!playing) return;
    // Read while playing is still true; after that currentTime() would return the old start of the
    // segment.
    position = currentTime();
    playing = false;
    ++generation;
    node->stop();
}

void AudioPlayer::stop()
{
    pause();
    ++generation;
    engine->stop();
}

void AudioPlayer::setCurrentTime(double seconds)
{
    if (!std::isfinite(seconds)) seconds = 0;
    seconds = std::clamp(seconds, 0.0, duration());
    if (!playing) {
        position = seconds;
        return;
    }
    // A completion of the old segment is harmless: startSegment() raises the generation before the
    // main queue can run it.
    node->stop();
    position = seconds;
    if (!startSegment()) playing = false;
}

void AudioPlayer::setVolume(float v)
{
    node->setVolume(v);
}

float AudioPlayer::volume() const
{
    return node->volume();
}

void AudioPlayer::finish(uint64_t gen)
{
    if (gen != generation || !playing) return;
    // All state is settled before the callback, which may therefore call play() and start again
    // from 0.
    playing = false;
    position = 0;
    ++generation;
    node->stop();
    engine->stop();
    if (onFinished) {
        Finished callback = onFinished; // the callback may replace itself
        callback(true);
    }
}

} // namespace audio
