#pragma once

// A screen that follows the shared platform audio player (VxAudioPlayer).
class VxPlayerDelegate
{
public:
    virtual ~VxPlayerDelegate() = default;
    // The file has played to its end.
    virtual void playerFinished() = 0;
    // Ten times a second while the file plays: its position and its length, in seconds.
    virtual void updateTime(double currentTime, double duration)
    {
        (void)currentTime;
        (void)duration;
    }
    // For the screens' own use; the holder never calls it.
    virtual void playPause() {}
};
