#pragma once

// What the multitrack canvas asks of the editor screen. Main thread only.
class MixAudioDelegate
{
public:
    virtual ~MixAudioDelegate() = default;
    // The add-track button was tapped: show the add menu.
    virtual void showAddMenu() = 0;
    // Save the project into the project list.
    virtual void saveProject() = 0;
    // Stop playback, dropping the now-playing information.
    virtual void stopPlayback(bool keepNowPlaying) = 0;
};
