#pragma once

#include "Engine/VxPlayerDelegate.h"

#include <memory>
#include <string>

namespace audio {
class AudioPlayer;
}
namespace fnd {
class Timer;
}

// Holds the one platform audio player that the lists use to play a whole file, the timer that
// reports its position and the screen that follows it. Engine players silence it before they
// start. Main thread only.
class VxAudioPlayer
{
public:
    static VxAudioPlayer& shared();

    // Plays the file at `path` for `delegate`: the session goes to playback, the player is
    // replaced and started, the position timer runs. False when the file cannot be played.
    bool playFile(const std::string& path, const std::shared_ptr<VxPlayerDelegate>& delegate);
    // The timer's action: tells the delegate the player's position and length.
    void updateTime();
    // The player reached the end of its file.
    void audioPlayerDidFinishPlaying(audio::AudioPlayer& finished, bool successfully);
    // What an engine player does before it sounds: stop the player and clear the timer,
    // without telling the delegate.
    void silence();
    // Pauses the player and ends the position timer, without telling the delegate.
    void pause();

    double totalTime = 0; // declared length; nothing updates it
    std::shared_ptr<fnd::Timer> timer;
    std::shared_ptr<audio::AudioPlayer> player;
    // Held weakly: a closed screen is not kept alive, and is not told.
    std::weak_ptr<VxPlayerDelegate> delegate;

private:
    VxAudioPlayer() = default;
    void clearTimer();
};
