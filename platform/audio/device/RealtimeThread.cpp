#include "audio/device/RealtimeThread.h"

#include "foundation/Log.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <pthread.h>
#include <semaphore.h>
#include <sys/resource.h>

namespace audio {

namespace {

std::atomic<SetScheduling> setter{nullptr};
std::atomic<bool> said[2];

// rtkit grants only to processes whose realtime threads cannot run unblocked for longer.
constexpr rlim_t kRealtimeMicroseconds = 200'000;
constexpr int kWaitMilliseconds = 1000;

const char* const kRtkitName = "org.freedesktop.RealtimeKit1";
const char* const kRtkitPath = "/org/freedesktop/RealtimeKit1";

int setScheduling(pid_t tid, int policy, const sched_param* param)
{
    if (SetScheduling s = setter.load()) return s(tid, policy, param);
    return sched_setscheduler(tid, policy, param) == 0 ? 0 : errno;
}

using Connection = std::shared_ptr<DBusConnection>;

// The process's one connection to the system bus, opened when first needed and again when the
// address changed or the bus went away; with rtkit's highest priority once it was read.
struct SystemBus
{
    std::mutex lock;
    std::string address;
    Connection connection;
    int maxPriority = 0; // 0: not read yet
};

SystemBus& systemBus()
{
    static SystemBus* bus = new SystemBus; // outlives every thread that may still ask
    return *bus;
}

std::string reason(const DBusError& err, const char* otherwise)
{
    return dbus_error_is_set(&err) && err.message ? err.message : otherwise;
}

Connection connect(const std::string& address, std::string& why)
{
    DBusError err;
    dbus_error_init(&err);
    DBusConnection* bus = dbus_connection_open_private(address.c_str(), &err);
    if (bus && !dbus_bus_register(bus, &err)) {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        bus = nullptr;
    }
    if (!bus) why = reason(err, "no system bus");
    dbus_error_free(&err);
    if (!bus) return nullptr;
    dbus_connection_set_exit_on_disconnect(bus, false);
    return Connection(bus, [](DBusConnection* c) {
        dbus_connection_close(c);
        dbus_connection_unref(c);
    });
}

// rtkit's MaxRealtimePriority; 0 when it cannot be read.
int readMaxPriority(DBusConnection* bus, int waitMs)
{
    DBusMessage* call = dbus_message_new_method_call(kRtkitName, kRtkitPath,
                                                     "org.freedesktop.DBus.Properties", "Get");
    if (!call) return 0;
    const char* interface = kRtkitName;
    const char* property = "MaxRealtimePriority";
    DBusError err;
    dbus_error_init(&err);
    DBusMessage* reply = nullptr;
    if (dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                                 DBUS_TYPE_INVALID))
        reply = dbus_connection_send_with_reply_and_block(bus, call, waitMs, &err);
    dbus_message_unref(call);
    dbus_error_free(&err);
    dbus_int32_t max = 0;
    DBusMessageIter args, value;
    if (reply && dbus_message_iter_init(reply, &args) &&
        dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(&args, &value);
        if (dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_INT32)
            dbus_message_iter_get_basic(&value, &max);
    }
    if (reply) dbus_message_unref(reply);
    return std::max<int>(max, 0);
}

// Empty when rtkit granted SCHED_FIFO at `priority`, else why not.
std::string makeRealtime(DBusConnection* bus, pid_t tid, int priority, int waitMs)
{
    DBusMessage* call =
        dbus_message_new_method_call(kRtkitName, kRtkitPath, kRtkitName, "MakeThreadRealtime");
    if (!call) return "out of memory";
    const dbus_uint64_t thread = static_cast<dbus_uint64_t>(tid);
    const auto prio = static_cast<dbus_uint32_t>(priority);
    DBusError err;
    dbus_error_init(&err);
    DBusMessage* reply = nullptr;
    if (dbus_message_append_args(call, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &prio,
                                 DBUS_TYPE_INVALID))
        reply = dbus_connection_send_with_reply_and_block(bus, call, waitMs, &err);
    dbus_message_unref(call);
    const std::string why = reply ? std::string() : reason(err, "no reply");
    if (reply) dbus_message_unref(reply);
    dbus_error_free(&err);
    return why;
}

// Asks rtkit for SCHED_FIFO at `priority`, or at its highest when that is lower; empty when
// granted, else why not.
std::string askRtkit(pid_t tid, int priority, int waitMs)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0 || limit.rlim_max > kRealtimeMicroseconds) {
        limit.rlim_cur = limit.rlim_max = kRealtimeMicroseconds;
        if (setrlimit(RLIMIT_RTTIME, &limit) != 0) return "no RLIMIT_RTTIME";
    }
    // The address read each time, not as libdbus keeps it for the whole process.
    const char* env = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const std::string address = env && *env ? env : "unix:path=/run/dbus/system_bus_socket";
    SystemBus& shared = systemBus();
    std::string why;
    // A second attempt on a new connection when the bus went away since the last request.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Connection bus;
        int max = 0;
        {
            std::lock_guard hold(shared.lock);
            if (shared.connection && (shared.address != address ||
                                      !dbus_connection_get_is_connected(shared.connection.get())))
                shared.connection.reset();
            if (!shared.connection) {
                shared.connection = connect(address, why);
                if (!shared.connection) return why;
                shared.address = address;
                shared.maxPriority = 0;
            }
            bus = shared.connection;
            max = shared.maxPriority;
        }
        if (max == 0) {
            max = readMaxPriority(bus.get(), waitMs);
            std::lock_guard hold(shared.lock);
            if (shared.connection == bus) shared.maxPriority = max;
        }
        why = makeRealtime(bus.get(), tid, max > 0 ? std::min(priority, max) : priority, waitMs);
        if (why.empty() || dbus_connection_get_is_connected(bus.get())) break;
    }
    return why;
}

bool request(pid_t tid, RealtimeThread kind, int waitMs)
{
    const bool output = kind == RealtimeThread::soundOutput;
    sched_param param{};
    param.sched_priority = std::max(sched_get_priority_min(SCHED_FIFO), output ? 5 : 3);
    const int error = setScheduling(tid, SCHED_FIFO, &param);
    if (error == 0) return true;
    const std::string rtkit = askRtkit(tid, param.sched_priority, waitMs);
    if (rtkit.empty()) return true;
    if (!said[output ? 1 : 0].exchange(true))
        fnd::log(std::string(output ? "sound output thread runs" : "render workers run") +
                 " at normal priority: realtime scheduling refused (" + std::strerror(error) +
                 "; rtkit: " + rtkit + ")");
    return false;
}

} // namespace

struct RealtimeRequest::State
{
    explicit State(RealtimeThread k) : kind(k) { sem_init(&wake, 0, 0); }
    ~State() { sem_destroy(&wake); }

    const RealtimeThread kind;
    std::atomic<pid_t> handed{0};
    std::atomic<int> answer{-1}; // -1 none yet, 0 refused, 1 granted
    sem_t wake;                  // posted by each handover and by the close
    std::mutex lock;             // the asker's and the owner's only
    bool asking = false;
    bool closing = false;

    // The asking thread: waits for a thread handed over and asks for it, until closed.
    static void serve(const std::shared_ptr<State>& s)
    {
        pthread_setname_np(pthread_self(), "realtime asker");
        for (;;) {
            while (sem_wait(&s->wake) != 0) {
            }
            pid_t tid = 0;
            {
                std::lock_guard hold(s->lock);
                if (s->closing) return;
                tid = s->handed.exchange(0);
                if (!tid) continue;
                s->asking = true;
            }
            // Nothing waits for this answer, so rtkit gets as long as the bus allows.
            const bool granted = request(tid, s->kind, DBUS_TIMEOUT_USE_DEFAULT);
            s->answer.store(granted ? 1 : 0, std::memory_order_release);
            std::lock_guard hold(s->lock);
            s->asking = false;
            if (s->closing) return;
        }
    }
};

bool requestRealtime(pid_t tid, RealtimeThread kind)
{
    return request(tid, kind, kWaitMilliseconds);
}

RealtimeRequest::RealtimeRequest(RealtimeThread kind) : state(std::make_shared<State>(kind))
{
    asker = std::thread([s = state] { State::serve(s); });
}

RealtimeRequest::~RealtimeRequest()
{
    bool busy = false;
    {
        std::lock_guard hold(state->lock);
        state->closing = true;
        busy = state->asking;
    }
    sem_post(&state->wake);
    // A request under way ends on its own: its answer is not worth a wait on the bus.
    if (busy)
        asker.detach();
    else
        asker.join();
}

void RealtimeRequest::handOver(pid_t tid)
{
    state->answer.store(-1, std::memory_order_relaxed);
    state->handed.store(tid, std::memory_order_release);
    sem_post(&state->wake);
}

bool RealtimeRequest::answered() const
{
    return state->answer.load(std::memory_order_acquire) >= 0;
}

bool RealtimeRequest::granted() const
{
    return state->answer.load(std::memory_order_acquire) == 1;
}

void setSchedulingForTesting(SetScheduling set)
{
    setter.store(set);
    for (auto& s : said)
        s.store(false);
}

} // namespace audio
