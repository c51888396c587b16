#pragma once

#include <optional>
#include <string>

// What plays now, as the base screens publish it.
struct NowPlayingInfo
{
    std::string title;
    std::string artworkImageName; // a picture of the app's assets
    std::optional<double> playbackDuration;
    double playbackRate = 1.0;
};

// The process's now-playing information; the desktop hears of each change through the
// platform's media controls when they run. Main thread only.
class NowPlayingInfoCenter
{
public:
    static NowPlayingInfoCenter& defaultCenter();
    const std::optional<NowPlayingInfo>& nowPlayingInfo() const { return info; }
    void setNowPlayingInfo(std::optional<NowPlayingInfo> i);

private:
    std::optional<NowPlayingInfo> info;
};
