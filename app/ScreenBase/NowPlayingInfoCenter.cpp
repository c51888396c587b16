/*
 * Stores the latest now-playing information and passes its title, duration and rate on to the
 * platform's media controls.
 */
#include "ScreenBase/NowPlayingInfoCenter.h"

#include "ui/app/MediaControls.h"

NowPlayingInfoCenter& NowPlayingInfoCenter::defaultCenter()
{
    static NowPlayingInfoCenter center;
    return center;
}

void NowPlayingInfoCenter::setNowPlayingInfo(std::optional<NowPlayingInfo> i)
{
    // Stored before the controls are looked up, so nowPlayingInfo() is up to date even when no
    // controls run.
    info = std::move(i);
    auto* controls = ui::MediaControls::current();
    if (!controls) return;
    ui::NowPlaying now; // nothing: stopped
    if (info) now = {info->title, info->playbackDuration, info->playbackRate, true};
    controls->publish(now);
}
