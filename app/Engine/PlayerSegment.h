#pragma once

#include <functional>
#include <memory>

namespace audio {
class SampleSource;
}

// A range of a file to be played at a time of a player's timeline, as a file player schedules
// segments.
struct PlayerSegment
{
    std::shared_ptr<audio::SampleSource> audioFile;
    double playbackStartTime = 0; // seconds of the player's timeline
    double fileStartTime = 0;     // seconds of the file
    double fileEndTime = 0;
    std::function<void()> completionHandler; // once the segment has played
};
