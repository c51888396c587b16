/*
 * Sets the playback category and activates the shared audio session in the order asked for; the
 * second call is skipped when the first one fails.
 */
#include "Engine/VxPlaybackSession.h"

#include "audio/device/AudioSession.h"
#include "foundation/Log.h"

void vxStartPlaybackSession(VxSessionOrder order)
{
    audio::AudioSession& session = audio::AudioSession::shared();
    const bool ok =
        order == VxSessionOrder::CategoryFirst
            ? session.setCategory(audio::SessionCategory::Playback) && session.setActive(true)
            : session.setActive(true) && session.setCategory(audio::SessionCategory::Playback);
    if (!ok) fnd::log("session active failed");
}
