#pragma once

#include <sched.h>
#include <sys/types.h>

#include <memory>
#include <thread>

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
// realtime to their users, on one bus connection for the process and never above rtkit's
// MaxRealtimePriority. Where both refuse the thread stays as it is, and the first refusal of
// each kind says so on the console. Whether it was granted. Each call to rtkit waits up to a
// second, and a request makes up to two (rtkit's highest priority while unknown, then the
// request itself), four when the bus went away and a new connection is tried. Connecting to
// the bus waits as long as libdbus lets it, under the lock of the process's connection, so a
// request on another thread waits for that too.
bool requestRealtime(pid_t tid, RealtimeThread kind);

// The same request for a thread that must not wait for the answer (an audio callback): the
// thread hands its id over, and a thread of the request's own, which does nothing else, asks.
class RealtimeRequest
{
public:
    explicit RealtimeRequest(RealtimeThread kind);
    ~RealtimeRequest();
    RealtimeRequest(const RealtimeRequest&) = delete;
    RealtimeRequest& operator=(const RealtimeRequest&) = delete;

    // Any thread; neither blocks nor allocates. A thread handed over before it was asked for
    // is replaced.
    void handOver(pid_t tid);
    // Whether the thread handed over last has had its answer, and was granted.
    bool answered() const;
    bool granted() const;

private:
    struct State;
    std::shared_ptr<State> state;
    std::thread asker;
};

// Tests: how the kernel is asked; returns 0 or an errno (nullptr: sched_setscheduler). Also
// forgets which refusals were said.
using SetScheduling = int (*)(pid_t tid, int policy, const sched_param* param);
void setSchedulingForTesting(SetScheduling set);

} // namespace audio
