#include "audio/device/RealtimeThread.h"

#include "foundation/Log.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/resource.h>

namespace audio {

namespace {

std::atomic<SetScheduling> setter{nullptr};
std::atomic<bool> said[2];

// rtkit grants only to processes whose realtime threads cannot run unblocked for longer.
constexpr rlim_t kRealtimeMicroseconds = 200'000;

int setScheduling(pid_t tid, int policy, const sched_param* param)
{
    if (SetScheduling s = setter.load()) return s(tid, policy, param);
    return sched_setscheduler(tid, policy, param) == 0 ? 0 : errno;
}

// Asks rtkit for SCHED_FIFO at `priority`; empty when granted, else why not.
std::string askRtkit(pid_t tid, int priority)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0 || limit.rlim_max > kRealtimeMicroseconds) {
        limit.rlim_cur = limit.rlim_max = kRealtimeMicroseconds;
        if (setrlimit(RLIMIT_RTTIME, &limit) != 0) return "no RLIMIT_RTTIME";
    }
    DBusError err;
    dbus_error_init(&err);
    // The address read each time, not as libdbus keeps it for the whole process.
    const char* env = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const std::string address = env && *env ? env : "unix:path=/run/dbus/system_bus_socket";
    DBusConnection* bus = dbus_connection_open_private(address.c_str(), &err);
    if (bus && !dbus_bus_register(bus, &err)) {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        bus = nullptr;
    }
    std::string why;
    if (bus) {
        dbus_connection_set_exit_on_disconnect(bus, false);
        DBusMessage* call = dbus_message_new_method_call(
            "org.freedesktop.RealtimeKit1", "/org/freedesktop/RealtimeKit1",
            "org.freedesktop.RealtimeKit1", "MakeThreadRealtime");
        const dbus_uint64_t thread = static_cast<dbus_uint64_t>(tid);
        const auto prio = static_cast<dbus_uint32_t>(priority);
        DBusMessage* reply = nullptr;
        if (call && dbus_message_append_args(call, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32,
                                             &prio, DBUS_TYPE_INVALID))
            reply = dbus_connection_send_with_reply_and_block(bus, call, 1000, &err);
        if (reply) dbus_message_unref(reply);
        if (call) dbus_message_unref(call);
        if (!reply) why = err.message ? err.message : "no reply";
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    } else {
        why = err.message ? err.message : "no system bus";
    }
    dbus_error_free(&err);
    return why;
}

} // namespace

bool requestRealtime(pid_t tid, RealtimeThread kind)
{
    const bool output = kind == RealtimeThread::soundOutput;
    sched_param param{};
    param.sched_priority = std::max(sched_get_priority_min(SCHED_FIFO), output ? 5 : 3);
    const int error = setScheduling(tid, SCHED_FIFO, &param);
    if (error == 0) return true;
    const std::string rtkit = askRtkit(tid, param.sched_priority);
    if (rtkit.empty()) return true;
    if (!said[output ? 1 : 0].exchange(true))
        fnd::log(std::string(output ? "sound output thread runs" : "render workers run") +
                 " at normal priority: realtime scheduling refused (" + std::strerror(error) +
                 "; rtkit: " + rtkit + ")");
    return false;
}

void setSchedulingForTesting(SetScheduling set)
{
    setter.store(set);
    for (auto& s : said)
        s.store(false);
}

} // namespace audio
