#pragma once

#include "audio/OutputDevice.h"
#include "media/MediaTime.h"
#include "media/VideoFrameSource.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace fnd {
class Timer;
}
namespace media {
class FilmDecoder;
}

namespace audio {

class Engine;
class FilePlayerNode;
class TimePitchNode;

// The film a player plays; the object of its end notification.
struct PlayerItem
{
    std::string path;
};

// Plays one film: its picture through a decoder a few frames ahead, its first sound stream
// through a file player and a time-pitch node into an output of the shared bus. The sound's
// position is the film's clock; a film without sound runs on the output's clock alone.
// Opening and seeking happen off the main thread.
//
// Main thread only.
class Player : public media::VideoFrameSource, public std::enable_shared_from_this<Player>
{
public:
    enum class Status
    {
        Unknown, // still opening
        ReadyToPlay,
        Failed,
    };
    using TimeObserver = std::function<void(double seconds)>;
    using ObserverToken = uint64_t;

    // Posted once on the default centre, with the item as object, when picture and sound
    // have both reached their end; the player then pauses there.
    static constexpr const char* kDidPlayToEndTimeNotification =
        "AVPlayerItemDidPlayToEndTimeNotification";

    // Starts opening `path` at once; sounds through the shared bus unless given an output.
    static std::shared_ptr<Player> make(const std::string& path,
                                        std::shared_ptr<OutputDevice> output = nullptr);
    ~Player() override;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    Status status() const { return state; }
    // Why the film could not be played, with Status::Failed.
    const std::string& errorMessage() const { return failure; }
    std::shared_ptr<PlayerItem> currentItem() const { return item; }

    // 0 or less pauses; other rates are clamped to 0.5 ... 2 and play at that speed, pitch kept.
    void setRate(float rate);
    // The speed now: 0 while paused.
    float rate() const { return playing ? speed : 0.0f; }
    // Plays at the last rate set (1 at first).
    void play();
    void pause();

    // Linear gain of the film's sound, 0 ... 1; heard at once.
    void setVolume(float volume);
    float volume() const { return gain; }

    // Seconds into the film.
    double currentTime() const;
    // Seconds of film: the longer of picture and sound; 0 until opened.
    double duration() const { return length; }
    // Goes to `time`, rounded to its time scale; while paused, that frame shows at once.
    void seek(media::MediaTime time);

    // Calls `observer` on the main queue when playback starts and every `interval` while it
    // runs, with currentTime(). The token removes it.
    ObserverToken addPeriodicTimeObserver(media::MediaTime interval, TimeObserver observer);
    void removeTimeObserver(ObserverToken token);

    // --- VideoFrameSource
    std::shared_ptr<const media::VideoFrame> frameDueNow() override;
    int presentationWidth() const override;
    int presentationHeight() const override;
    double nominalFrameRate() const override;
    void setPictureSize(int width, int height) override;

    // Tests: waits (real time) until the picture due now has been decoded; false on timeout
    // or while the film is not open.
    bool waitForPicture(double timeoutSeconds);

private:
    struct Opened;
    struct Observer
    {
        double interval = 0.1;
        TimeObserver callback;
        std::shared_ptr<fnd::Timer> timer;
    };
    Player() = default;
    void opened(std::shared_ptr<Opened> result);
    void startRunning();
    void stopRunning();
    // Where the clock counts from: the film time `position` at the output frame now.
    void anchor();
    bool scheduleSound();
    void startObservers();
    void stopObservers();
    void armEnd();
    void checkEnd();

    std::shared_ptr<PlayerItem> item;
    Status state = Status::Unknown;
    std::string failure;
    std::unique_ptr<media::FilmDecoder> decoder;
    std::unique_ptr<Engine> engine;
    std::shared_ptr<FilePlayerNode> sound;
    std::shared_ptr<TimePitchNode> stretch;
    double soundLength = 0;
    double length = 0;

    bool playing = false; // asked to play (also while still opening)
    float speed = 1.0f;   // the rate playback runs at
    float gain = 1.0f;
    double position = 0; // film seconds at anchorFrame
    int64_t anchorFrame = 0;
    bool endPosted = false; // until the next seek or play
    int pictureWidth = 0;
    int pictureHeight = 0;
    std::shared_ptr<const media::VideoFrame> shown;

    ObserverToken nextToken = 1;
    std::map<ObserverToken, Observer> observers;
    std::shared_ptr<fnd::Timer> endTimer;
};

} // namespace audio
