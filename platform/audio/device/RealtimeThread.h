#pragma once

#include <pthread.h>

namespace audio {

// The threads that must keep up with a live device.
enum class RealtimeThread
{
    renderWorker, // helps the device's thread render a block
    soundOutput,  // the device's own callback thread
};

// Asks for SCHED_FIFO for `thread`: the sound output above the render workers it waits for,
// both below the priorities sound servers take. Where that is refused the thread stays as it
// is, and the first refusal of each kind says so on the console. Whether it was granted.
bool requestRealtime(pthread_t thread, RealtimeThread kind);

// Tests: how a thread's scheduling is changed; returns 0 or an errno, like
// pthread_setschedparam (nullptr: that one). Also forgets which refusals were said.
using SetScheduling = int (*)(pthread_t thread, int policy, const sched_param* param);
void setSchedulingForTesting(SetScheduling set);

} // namespace audio
