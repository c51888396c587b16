/*
 * Hands out one process-wide center, built on the first call.
 */
#include "Main/NowPlayingInfoCenter.h"

NowPlayingInfoCenter& NowPlayingInfoCenter::defaultCenter()
{
    static NowPlayingInfoCenter center;
    return center;
}
