#pragma once

#include <string>

// Receives a stem fader's changes, keyed by the fader's title. Main thread only.
class VxVolumeChangeDelegate
{
public:
    virtual ~VxVolumeChangeDelegate() = default;
    // A whole number 0 to 200, as the fader shows it; 100 leaves the stem as it was separated.
    virtual void trackVolumeChanged(const std::string& title, double volume) = 0;
    // The fader's "more" button.
    virtual void showTrackFx(const std::string& title) = 0;
};
