#pragma once

enum class VxSessionOrder
{
    CategoryFirst,
    ActivateFirst,
};

// Puts the shared session into playback and makes it active; a failure is only logged.
void vxStartPlaybackSession(VxSessionOrder order);
