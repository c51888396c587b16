#include "audio/device/RealtimeThread.h"

#include "foundation/Log.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include <sched.h>

namespace audio {

namespace {

std::atomic<SetScheduling> setter{nullptr};
std::atomic<bool> said[2];

int setScheduling(pthread_t thread, int policy, const sched_param* param)
{
    if (SetScheduling s = setter.load()) return s(thread, policy, param);
    return pthread_setschedparam(thread, policy, param);
}

} // namespace

bool requestRealtime(pthread_t thread, RealtimeThread kind)
{
    const bool output = kind == RealtimeThread::soundOutput;
    sched_param param{};
    param.sched_priority = std::max(sched_get_priority_min(SCHED_FIFO), output ? 5 : 3);
    const int error = setScheduling(thread, SCHED_FIFO, &param);
    if (error == 0) return true;
    if (!said[output ? 1 : 0].exchange(true))
        fnd::log(std::string(output ? "sound output thread runs" : "render workers run") +
                 " at normal priority: realtime scheduling refused (" + std::strerror(error) + ")");
    return false;
}

void setSchedulingForTesting(SetScheduling set)
{
    setter.store(set);
    for (auto& s : said)
        s.store(false);
}

} // namespace audio
