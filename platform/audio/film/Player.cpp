/*
 * Plays a film's picture and sound against one clock, the frames the engine has rendered. The file
 * is opened on the global queue and handed back on the main queue, where the sound path (file
 * player, time-pitch, main mixer) is built and playback begins if it was already asked for. While
 * running, film time is `position` plus the engine time since `anchorFrame`, scaled by `speed`, so
 * a seek or rate change sets a new position and anchor together. Timers and queued blocks hold the
 * player weakly and do not keep it alive.
 */
#include "audio/film/Player.h"

#include "audio/Engine.h"
#include "audio/device/OutputBus.h"
#include "audio/nodes/FilePlayerNode.h"
#include "audio/nodes/MixerNode.h"
#include "audio/nodes/TimePitchNode.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Timer.h"
#include "media/FilmDecoder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace audio {

namespace {
constexpr float kMinRate = 0.5f;
constexpr float kMaxRate = 2.0f;
} // namespace

// What the opening thread hands back to the main thread.
struct Player::Opened
{
    // Null when opening failed, and `error` then says why. A null `sound` beside a decoder is no
    // failure.
    std::unique_ptr<media::FilmDecoder> decoder;
    std::shared_ptr<FilePlayerNode> sound;
    std::string error;
};

std::shared_ptr<Player> Player::make(const std::string& path, std::shared_ptr<OutputDevice> output)
{
    std::shared_ptr<Player> p(new Player());
    p->item = std::make_shared<PlayerItem>(PlayerItem{path});
    p->engine = std::make_unique<Engine>();
    p->engine->setOutputDevice(output ? std::move(output) : OutputBus::shared().makeOutput());
    std::weak_ptr<Player> weak = p;
    fnd::globalQueue().async([weak, path] {
        auto result = std::make_shared<Opened>();
        auto decoder = media::FilmDecoder::open(path);
        if (!decoder) {
            result->error = decoder.message();
        } else {
            result->decoder = std::move(decoder.value());
            if (result->decoder->info().hasSound) {
                // A film whose sound cannot be read still shows its picture.
                auto node = FilePlayerNode::open(path);
                if (node) result->sound = std::move(node.value());
            }
        }
        fnd::mainQueue().async([weak, result] {
            if (auto self = weak.lock()) self->opened(result);
        });
    });
    return p;
}

Player::~Player()
{
    stopObservers();
    if (endTimer) endTimer->invalidate();
    if (sound) sound->stop();
    engine->stop();
}

// Applies what was asked for while the file was opening: `speed`, `gain`, the picture size,
// `position` and `playing` were only recorded until now.
void Player::opened(std::shared_ptr<Opened> result)
{
    if (!result->decoder) {
        state = Status::Failed;
        failure = result->error;
        playing = false;
        return;
    }
    decoder = std::move(result->decoder);
    if (result->sound) {
        auto node = std::move(result->sound);
        auto pitch = TimePitchNode::make(speed);
        engine->attach(node);
        engine->attach(pitch);
        // `sound` and `stretch` are set only once both connections hold, so elsewhere a non-null
        // `sound` is a connected one.
        if (engine->connect(node, pitch) && engine->connect(pitch, engine->mainMixer())) {
            sound = std::move(node);
            stretch = std::move(pitch);
            sound->setVolume(gain);
            soundLength = static_cast<double>(sound->fileFrames()) / sound->fileFormat().sampleRate;
        } else {
            engine->detach(pitch);
        }
    }
    // The longer of the two counts: a 10.0 s picture with 10.2 s of sound ends at 10.2.
    length = std::max(decoder->info().duration, soundLength);
    if (pictureWidth > 0 && pictureHeight > 0) decoder->setOutputSize(pictureWidth, pictureHeight);
    // A seek made before the length was known had no upper limit, so it is limited here.
    position = std::clamp(position, 0.0, length);
    if (position > 0) decoder->seek(position);
    state = Status::ReadyToPlay;
    if (playing) startRunning();
}

void Player::setRate(float r)
{
    // Written as a negation so that NaN pauses too, like zero and negative rates. `speed` keeps
    // its last value.
    if (!(r > 0)) {
        pause();
        return;
    }
    r = std::clamp(r, kMinRate, kMaxRate);
    if (playing && engine->isRunning()) {
        // Banks the time played at the old speed before `speed` changes. Otherwise 10 s played
        // from the start at rate 1 would turn into 20 s on switching to 2.
        position = currentTime();
        anchor();
    }
    speed = r;
    if (stretch) stretch->setRate(r);
    // Setting a rate also starts a paused film, and play() arms the end timer itself. A film
    // already playing needs its timer set again for the new speed.
    if (!playing)
        play();
    else
        armEnd();
}

void Player::play()
{
    if (playing || state == Status::Failed) return;
    playing = true;
    startRunning();
}

void Player::pause()
{
    if (!playing) return;
    stopRunning();
}

void Player::setVolume(float v)
{
    // Clamping alone would let NaN through; a value that is not finite becomes full volume.
    gain = std::clamp(std::isfinite(v) ? v : 1.0f, 0.0f, 1.0f);
    if (sound) sound->setVolume(gain);
}

double Player::currentTime() const
{
    if (!playing || !engine->isRunning()) return position;
    const std::optional<AudioTime> now = engine->renderTime();
    if (!now) return position;
    // With `position` 5, speed 1.5 and 96000 frames since the anchor at 48000 Hz, this gives 5 + 2
    // * 1.5 = 8 s. A render time before the anchor counts as zero, so the film never reads earlier
    // than `position`.
    const double elapsed =
        static_cast<double>(std::max<int64_t>(0, now->sampleTime - anchorFrame)) /
        engine->format().sampleRate;
    return std::min(length, position + elapsed * speed);
}

void Player::seek(media::MediaTime time)
{
    const double upper = state == Status::ReadyToPlay ? length : std::numeric_limits<double>::max();
    position = std::clamp(time.seconds(), 0.0, upper);
    // Lets the end be announced again after a seek.
    endPosted = false;
    if (decoder) decoder->seek(position);
    if (playing && engine->isRunning()) {
        anchor();
        // Nothing is scheduled when the target lies past the end of a shorter sound track; what
        // was playing before the seek must then be stopped.
        if (!scheduleSound() && sound) sound->stop();
        armEnd();
    }
}

Player::ObserverToken Player::addPeriodicTimeObserver(media::MediaTime interval,
                                                      TimeObserver observer)
{
    const ObserverToken token = nextToken++;
    Observer& o = observers[token];
    o.interval = std::max(0.001, interval.seconds());
    o.callback = std::move(observer);
    if (playing && engine->isRunning()) startObservers();
    return token;
}

void Player::removeTimeObserver(ObserverToken token)
{
    auto it = observers.find(token);
    if (it == observers.end()) return;
    if (it->second.timer) it->second.timer->invalidate();
    observers.erase(it);
}

std::shared_ptr<const media::VideoFrame> Player::frameDueNow()
{
    if (!decoder) return shown;
    // When no new frame is due the last one stays, so the picture holds instead of going blank.
    if (auto due = decoder->takeFrameDue(currentTime())) shown = std::move(due);
    return shown;
}

int Player::presentationWidth() const
{
    return decoder ? decoder->info().uprightWidth() : 0;
}

int Player::presentationHeight() const
{
    return decoder ? decoder->info().uprightHeight() : 0;
}

double Player::nominalFrameRate() const
{
    return decoder ? decoder->info().frameRate : 0;
}

void Player::setPictureSize(int width, int height)
{
    pictureWidth = width;
    pictureHeight = height;
    if (decoder) decoder->setOutputSize(width, height);
}

bool Player::waitForPicture(double timeoutSeconds)
{
    return decoder && decoder->waitForFrame(timeoutSeconds, currentTime());
}

void Player::startRunning()
{
    if (state != Status::ReadyToPlay) return; // opened() starts it
    if (fnd::Status st = engine->start(); !st) {
        state = Status::Failed;
        failure = "cannot play sound: " + st.message();
        playing = false;
        return;
    }
    // The order matters: anchor() reads the running engine's clock, scheduleSound() starts the
    // sound at that anchor, and the observers and end timer use the current time that follows from
    // it. A film without sound runs on the same clock.
    anchor();
    scheduleSound();
    startObservers();
    armEnd();
}

void Player::stopRunning()
{
    // Read first: once `playing` is false or the engine has stopped, currentTime() returns the old
    // `position`.
    position = currentTime();
    playing = false;
    if (sound) sound->stop();
    stopObservers();
    if (endTimer) endTimer->invalidate();
    engine->stop();
}

void Player::anchor()
{
    anchorFrame = engine->timeAtHostTime(engine->hostTime()).sampleTime;
}

bool Player::scheduleSound()
{
    if (!sound) return false;
    const double rate = sound->fileFormat().sampleRate;
    // The segment is counted in the file's frames and its start in the engine's: 2.5 s into a
    // 44100 Hz file is frame 110250, whatever rate the engine runs at.
    const int64_t first = std::llround(position * rate);
    if (first >= sound->fileFrames()) return false; // the sound is over at this time
    AudioTime when;
    when.sampleRate = engine->format().sampleRate;
    when.sampleTime = anchorFrame;
    if (!sound->scheduleSegment(first, sound->fileFrames() - first, when)) return false;
    sound->play();
    return true;
}

void Player::startObservers()
{
    std::weak_ptr<Player> weak = weak_from_this();
    for (auto& [token, o] : observers) {
        if (o.timer) o.timer->invalidate();
        auto tick = [weak, token = token](std::optional<double> at) {
            auto self = weak.lock();
            if (!self || !self->playing) return;
            // Looked up afresh on each tick, since the observer may have been removed after the
            // tick was queued.
            auto it = self->observers.find(token);
            if (it == self->observers.end()) return;
            TimeObserver callback = it->second.callback; // it may remove itself
            callback(at ? *at : self->currentTime());
        };
        // The first report is of the time playback started at.
        fnd::mainQueue().async([tick, at = currentTime()] { tick(at); });
        o.timer = fnd::Timer::scheduled(o.interval, fnd::Repeats::Yes,
                                        [tick](fnd::Timer&) { tick(std::nullopt); });
    }
}

void Player::stopObservers()
{
    // The entries stay in the map without timers, so startObservers() can arm them again on
    // resuming.
    for (auto& [token, o] : observers) {
        if (o.timer) o.timer->invalidate();
        o.timer.reset();
    }
}

void Player::armEnd()
{
    if (endTimer) endTimer->invalidate();
    if (!playing || state != Status::ReadyToPlay) return;
    // Film time divided by speed gives real time: 90 s left at speed 2 is a 45 s timer. The floor
    // keeps the delay positive when already at the end.
    const double remaining = std::max(0.001, (length - currentTime()) / speed);
    std::weak_ptr<Player> weak = weak_from_this();
    endTimer = fnd::Timer::scheduled(remaining, fnd::Repeats::No, [weak](fnd::Timer&) {
        if (auto self = weak.lock()) self->checkEnd();
    });
}

void Player::checkEnd()
{
    if (!playing) return;
    // The timer and the engine's clock are separate, so the timer may fire early; it is then armed
    // for the rest. The margin absorbs rounding.
    if (currentTime() < length - 1e-6) {
        armEnd();
        return;
    }
    stopRunning();
    // Removes the tiny remainder the margin allowed, so a finished film reads exactly `length`.
    position = length;
    // Playing again at the end without a seek gets here once more, but the notification is not
    // repeated.
    if (endPosted) return;
    endPosted = true;
    fnd::NotificationCenter::defaultCenter().post(kDidPlayToEndTimeNotification, item);
}

} // namespace audio
