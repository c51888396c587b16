/*
 * Plays one file at a time on a shared player and polls it every 0.1 seconds to tell the delegate
 * where it is. playFile() starts the timer, and silence(), pause() or the end of the file clears
 * it.
 */
#include "Engine/VxAudioPlayer.h"

#include "Engine/VxPlaybackSession.h"
#include "audio/device/AudioPlayer.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"

VxAudioPlayer& VxAudioPlayer::shared()
{
    static VxAudioPlayer* holder = new VxAudioPlayer();
    return *holder;
}

void VxAudioPlayer::clearTimer()
{
    if (timer) timer->invalidate();
    timer.reset();
}

bool VxAudioPlayer::playFile(const std::string& path, const std::shared_ptr<VxPlayerDelegate>& d)
{
    vxStartPlaybackSession(VxSessionOrder::CategoryFirst);
    delegate = d;
    auto opened = audio::AudioPlayer::open(path);
    if (!opened) {
        fnd::log("VxAudioPlayer playFile: " + opened.message());
        return false;
    }
    if (player) player->stop();
    player = opened.value();
    // A strong pointer here would make the player own itself through its own callback.
    std::weak_ptr<audio::AudioPlayer> weak = player;
    player->setOnFinished([weak](bool ok) {
        if (auto p = weak.lock()) VxAudioPlayer::shared().audioPlayerDidFinishPlaying(*p, ok);
    });
    player->prepareToPlay();
    player->play();
    // A timer left from the file before serves the new one, as updateTime() reads the current
    // player.
    if (!timer)
        timer = fnd::Timer::scheduled(0.1, fnd::Repeats::Yes,
                                      [](fnd::Timer&) { VxAudioPlayer::shared().updateTime(); });
    return true;
}

void VxAudioPlayer::updateTime()
{
    auto d = delegate.lock();
    if (!player || !d) return;
    d->updateTime(player->currentTime(), player->duration());
}

void VxAudioPlayer::audioPlayerDidFinishPlaying(audio::AudioPlayer& finished, bool)
{
    // A late finish from a replaced player must not end the new one's timer.
    if (&finished != player.get()) return;
    // Nothing is left to report, whether or not a screen still follows.
    clearTimer();
    if (auto d = delegate.lock()) d->playerFinished();
}

void VxAudioPlayer::silence()
{
    if (player) player->stop();
    clearTimer();
}

void VxAudioPlayer::pause()
{
    if (player) player->pause();
    clearTimer();
}
