#pragma once

#include <sched.h>
#include <sys/types.h>

namespace audio {

// The threads that must keep up with a live device.
enum class RealtimeThread
{
    renderWorker, // helps the device's thread render a block
    soundOutput,  // the device's own callback thread
};

// Asks for SCHED_FIFO for the thread `tid` of this process: the sound output above the render
// workers it waits for, both below the priorities sound servers take. Where the kernel refuses
// (no privilege, no RLIMIT_RTPRIO) it asks rtkit over the system bus, as desktops grant
// realtime to their users. Where both refuse the thread stays as it is, and the first refusal
// of each kind says so on the console. Whether it was granted.
bool requestRealtime(pid_t tid, RealtimeThread kind);

// Tests: how the kernel is asked; returns 0 or an errno (nullptr: sched_setscheduler). Also
// forgets which refusals were said.
using SetScheduling = int (*)(pid_t tid, int policy, const sched_param* param);
void setSchedulingForTesting(SetScheduling set);

} // namespace audio
