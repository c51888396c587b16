#pragma once

#include "audio/OutputDevice.h"
#include "foundation/Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace audio {

class Engine;
class FilePlayerNode;

// Plays one sound file from start to end, with pause, seek and the position; the simple
// player of lists and previews. Sounds through the shared output unless given another.
// Main thread only.
class AudioPlayer : public std::enable_shared_from_this<AudioPlayer>
{
public:
    // Called on the main queue, once each time playback reaches the end of the file.
    using Finished = std::function<void(bool successfully)>;

    static fnd::Result<std::shared_ptr<AudioPlayer>>
    open(const std::string& path, std::shared_ptr<OutputDevice> output = nullptr);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Joins the output and reads ahead, so that play() sounds at once.
    bool prepareToPlay();
    // Plays from currentTime(); true when playback runs.
    bool play();
    // Stops where it is; play() goes on from there.
    void pause();
    // Stops and leaves the output; the position stays.
    void stop();
    bool isPlaying() const { return playing; }

    double duration() const;
    // Seconds into the file; back to 0 once the end was reached.
    double currentTime() const;
    void setCurrentTime(double seconds);

    // Linear gain, 1 = unity.
    void setVolume(float volume);
    float volume() const;

    void setOnFinished(Finished callback) { onFinished = std::move(callback); }
    const std::string& path() const { return file; }

private:
    AudioPlayer() = default;
    bool startSegment();
    void finish(uint64_t generation);

    std::string file;
    std::unique_ptr<Engine> engine;
    std::shared_ptr<FilePlayerNode> node;
    Finished onFinished;
    bool playing = false;
    double position = 0;      // seconds into the file where the current segment began
    int64_t segmentStart = 0; // engine frame at which it sounds
    uint64_t generation = 0;  // a finish of an older segment is ignored
};

} // namespace audio
