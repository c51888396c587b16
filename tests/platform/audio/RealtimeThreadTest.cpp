// The threads that feed a live device ask for realtime scheduling, and play on without it.
#include "audio/device/RealtimeThread.h"

#include "audio/Engine.h"
#include "audio/TestDevice.h"
#include "audio/device/OutputBus.h"
#include "audio/device/SdlOutputDevice.h"
#include "audio/nodes/MixerNode.h"
#include "support/PrivateBus.h"
#include "support/TempHome.h"
#include "support/audio/Fixtures.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace audio;
using namespace audiotest;

namespace {

struct Asked
{
    int policy;
    int priority;
};
// Guards `asked`, which is written on whichever thread asks and read by the test's thread. Both
// are globals because the scheduling hook is a plain function with no room for state.
std::mutex askedLock;
std::vector<Asked> asked;

// Takes the place of the system's scheduling call. It returns the error number itself, which the
// log shows as "Operation not permitted".
int refuse(pid_t, int policy, const sched_param* p)
{
    std::lock_guard lock(askedLock);
    asked.push_back({policy, p->sched_priority});
    return EPERM;
}

// Each test starts with nothing asked and nothing said, the kernel refusing and no rtkit.
class Realtime : public testing::Test
{
protected:
    // The bus address names a socket that does not exist in the temporary home, so asking rtkit
    // fails as well until a test sets an address of its own. The list is cleared because it
    // outlives each test.
    void SetUp() override
    {
        setSchedulingForTesting(refuse);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (home.path / "no-bus").string()).c_str(),
               1);
        std::lock_guard lock(askedLock);
        asked.clear();
    }
    // Both settings belong to the whole process, so they are undone before other tests run.
    void TearDown() override
    {
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        setSchedulingForTesting(nullptr);
    }

    // Returns a copy, so a test can walk the list while other threads may still add to it.
    static std::vector<Asked> askedSoFar()
    {
        std::lock_guard lock(askedLock);
        return asked;
    }
    TempHome home;
};

// Stands in for rtkit on a private bus: tells its highest priority, grants every request
// (at once, or once released when it holds them) and keeps what was asked, and by whom.
class FakeRtkit
{
public:
    struct Request
    {
        uint64_t tid;
        uint32_t priority;
        std::string sender; // the bus name of the connection that asked
    };

    // The serving thread starts only if connecting, registering and taking the name all succeed;
    // the chain stops at the first failure, and up() then tells the test. The connection is
    // private, so this object alone closes it. DO_NOT_QUEUE makes a name already taken fail at
    // once instead of waiting for it.
    FakeRtkit(const std::string& address, int maxPriority = 20, bool hold = false)
        : maxPriority(maxPriority), holding(hold)
    {
        DBusError err;
        dbus_error_init(&err);
        conn = dbus_connection_open_private(address.c_str(), &err);
        if (conn && dbus_bus_register(conn, &err) &&
            dbus_bus_request_name(conn, "org.freedesktop.RealtimeKit1", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                  &err) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
            serving = std::thread([this] { serve(); });
        dbus_error_free(&err);
    }
    // The thread is joined first, because it uses both the connection and the held messages; after
    // that no lock is needed. libdbus requires a private connection to be closed before its last
    // reference is dropped.
    ~FakeRtkit()
    {
        stop = true;
        if (serving.joinable()) serving.join();
        for (DBusMessage* m : held)
            dbus_message_unref(m);
        if (!conn) return;
        dbus_connection_close(conn);
        dbus_connection_unref(conn);
    }
    bool up() const { return serving.joinable(); }
    // A copy taken under the lock, as the serving thread may be adding to the list.
    std::vector<Request> requests()
    {
        std::lock_guard l(lock);
        return got;
    }
    // Requests received and not answered yet.
    size_t holds()
    {
        std::lock_guard l(lock);
        return held.size();
    }
    // Answers the requests held and every later one at once.
    void release() { holding = false; }

private:
    // Each pass reads from the bus, takes every message that has arrived, then answers the held
    // requests unless told to hold them. After the constructor, only this thread uses the
    // connection until the destructor has joined it.
    void serve()
    {
        while (!stop) {
            // The 50 ms bound lets the loop notice `stop` and `holding` even when no message
            // comes.
            dbus_connection_read_write(conn, 50);
            while (DBusMessage* m = dbus_connection_pop_message(conn)) {
                if (dbus_message_is_method_call(m, "org.freedesktop.RealtimeKit1",
                                                "MakeThreadRealtime")) {
                    dbus_uint64_t tid = 0;
                    dbus_uint32_t priority = 0;
                    dbus_message_get_args(m, nullptr, DBUS_TYPE_UINT64, &tid, DBUS_TYPE_UINT32,
                                          &priority, DBUS_TYPE_INVALID);
                    // One lock covers both lists, so a request that holds() counts is already
                    // among requests().
                    std::lock_guard l(lock);
                    got.push_back({tid, priority, dbus_message_get_sender(m)});
                    // Takes a reference of its own, since the loop drops the popped one below. It
                    // is given up once answered, or in the destructor.
                    held.push_back(dbus_message_ref(m));
                } else if (dbus_message_is_method_call(m, "org.freedesktop.DBus.Properties",
                                                       "Get")) {
                    // Answered even while requests are held, so that only the grant itself is
                    // delayed.
                    answerMaxPriority(m);
                }
                dbus_message_unref(m);
            }
            // Without holding, a request is answered in the same pass that received it. With it,
            // requests pile up in `held` until release().
            if (holding) continue;
            std::lock_guard l(lock);
            for (DBusMessage* m : held) {
                // An empty reply is the grant. No thread's scheduling is changed here.
                DBusMessage* r = dbus_message_new_method_return(m);
                dbus_connection_send(conn, r, nullptr);
                dbus_message_unref(r);
                dbus_message_unref(m);
            }
            held.clear();
        }
    }
    // A property comes back wrapped in a variant, here one holding a 32-bit integer ("i"). Any
    // other name gets an error reply, so the caller need not wait for a timeout.
    void answerMaxPriority(DBusMessage* m)
    {
        const char* interface = nullptr;
        const char* name = nullptr;
        dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                              DBUS_TYPE_INVALID);
        DBusMessage* r = nullptr;
        if (name && std::string(name) == "MaxRealtimePriority") {
            r = dbus_message_new_method_return(m);
            DBusMessageIter args, variant;
            dbus_message_iter_init_append(r, &args);
            dbus_message_iter_open_container(&args, DBUS_TYPE_VARIANT, "i", &variant);
            // libdbus reads the value through a pointer, so it must be a variable of exactly the
            // type named in the call.
            const dbus_int32_t value = maxPriority;
            dbus_message_iter_append_basic(&variant, DBUS_TYPE_INT32, &value);
            dbus_message_iter_close_container(&args, &variant);
        } else {
            r = dbus_message_new_error(m, DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
        }
        dbus_connection_send(conn, r, nullptr);
        dbus_message_unref(r);
    }
    DBusConnection* conn = nullptr;
    const int maxPriority;
    std::atomic<bool> holding;
    std::atomic<bool> stop{false};
    // Guards `got` and `held`, which the test's thread reads while the serving thread fills them;
    // the two flags are atomic instead.
    std::mutex lock;
    std::vector<Request> got;
    // Each entry owns one reference to its message.
    std::vector<DBusMessage*> held;
    std::thread serving;
};

// Moves on by one character after a match, so overlapping matches count: "aa" is found twice in
// "aaa".
size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Waits for `done`, with a generous real-time bound.
template <typename F> bool waitFor(F done)
{
    // The steady clock is not moved by changes to the system time. The condition is tested before
    // the deadline, so one that already holds succeeds at once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

// Two devices one after the other through SDL's dummy driver, with realtime refused: each
// callback thread asks (above the render workers' priority), the refusal is said once, and
// sound keeps being pulled.
TEST_F(Realtime, RefusedOutputThreadSaysSoOnceAndKeepsPulling)
{
    // One capture spans both rounds, as the message must appear once for the two devices together
    // and not once for each.
    testing::internal::CaptureStderr();
    for (int round = 0; round < 2; ++round) {
        auto sdl = SdlOutputDevice::open();
        ASSERT_TRUE(sdl) << sdl.message();
        auto& device = *sdl.value();
        OutputBus bus;
        bus.useDevice(sdl.value());
        Engine engine;
        // Without render workers only the callback threads ask, which lets the test count exactly
        // two requests below.
        engine.setRenderWorkers(0);
        engine.setOutputDevice(bus.makeOutput());
        ASSERT_TRUE(engine.start());
        EXPECT_TRUE(waitFor([&] { return device.callbacks() >= 3; })) << "round " << round;
        // The answer may come after the first callbacks, so it is awaited before looking at
        // whether realtime was granted.
        EXPECT_TRUE(waitFor([&] { return device.realtimeAnswered(); })) << "round " << round;
        EXPECT_FALSE(device.realtimeCallbacks());
        engine.stop();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    // The text stops after "rtkit: ", leaving open why rtkit could not be reached.
    EXPECT_EQ(count(said, "sound output thread runs at normal priority: realtime scheduling "
                          "refused (Operation not permitted; rtkit: "),
              1u)
        << said;
    const auto got = askedSoFar();
    ASSERT_EQ(got.size(), 2u) << "one request per callback thread";
    for (const Asked& a : got) {
        EXPECT_EQ(a.policy, SCHED_FIFO);
        // 3 is what the render workers ask for, as the next test checks.
        EXPECT_GT(a.priority, 3) << "above the render workers";
    }
}

// Refused render workers go back to normal scheduling, say so once, and still render.
TEST_F(Realtime, RefusedRenderWorkersSaySoOnceAndStillRender)
{
    testing::internal::CaptureStderr();
    for (int round = 0; round < 2; ++round) {
        auto device = std::make_shared<TestDevice>();
        Engine engine;
        engine.setRenderWorkers(3);
        engine.setOutputDevice(device);
        std::vector<std::shared_ptr<FilePlayerNode>> players;
        for (int i = 0; i < 4; ++i) {
            auto p = player(sine(220.0 * (i + 1), 44100, 44100));
            engine.attach(p);
            ASSERT_TRUE(engine.connect(p, engine.mainMixer()));
            ASSERT_TRUE(p->scheduleSegment(0, p->fileFrames(), AudioTime{0, 44100}));
            p->play();
            players.push_back(p);
        }
        ASSERT_TRUE(engine.start());
        EXPECT_GT(rms(device->pull(4096)), 0.1) << "round " << round;
        engine.stop();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(said, "render workers run at normal priority: realtime scheduling refused"), 1u)
        << said;
    // How many requests there were is left open; only the first is looked at.
    const auto got = askedSoFar();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].policy, SCHED_FIFO);
    EXPECT_EQ(got[0].priority, 3);
}

// Where the kernel refuses, rtkit is asked for the same thread and priority, kept within the
// highest priority rtkit grants, and always over one connection of the process; the process
// first bounds how long its realtime threads may run unblocked, as rtkit demands.
TEST_F(Realtime, RefusedByTheKernelIsAskedOfRtkit)
{
    // The priorities expected for a given highest one. The output wants 5 and a worker 3: a
    // maximum of 20 leaves both alone, while 4 cuts the output to 4 and leaves the worker at 3.
    struct Case
    {
        int maxPriority;
        uint32_t output, worker;
    };
    for (const Case c : {Case{20, 5, 3}, Case{4, 4, 3}}) {
        SCOPED_TRACE("rtkit's highest priority " + std::to_string(c.maxPriority));
        // A directory for each case keeps the second bus apart from the files of the first.
        const auto dir = home.path / std::to_string(c.maxPriority);
        std::filesystem::create_directories(dir);
        PrivateBus bus(dir);
        if (!bus.up()) GTEST_SKIP() << "dbus-daemon did not start";
        FakeRtkit rtkit(bus.address, c.maxPriority);
        ASSERT_TRUE(rtkit.up());
        // The second case has a new bus at a new address, and its rtkit must see all three
        // requests, so the process's connection has to follow the change.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address.c_str(), 1);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(requestRealtime(gettid(), RealtimeThread::soundOutput));
        EXPECT_TRUE(requestRealtime(gettid(), RealtimeThread::renderWorker));
        // Asks from a second thread, to show that the thread id changes while the sender stays the
        // same. It is joined before the requests are read, so the three come in a known order.
        std::thread other(
            [] { EXPECT_TRUE(requestRealtime(gettid(), RealtimeThread::soundOutput)); });
        other.join();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("normal priority"), std::string::npos) << said;
        const auto got = rtkit.requests();
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0].tid, uint64_t(gettid()));
        EXPECT_EQ(got[0].priority, c.output);
        EXPECT_EQ(got[1].tid, uint64_t(gettid()));
        EXPECT_EQ(got[1].priority, c.worker);
        EXPECT_NE(got[2].tid, uint64_t(gettid()));
        EXPECT_EQ(got[2].priority, c.output);
        EXPECT_EQ(got[1].sender, got[0].sender) << "one connection";
        EXPECT_EQ(got[2].sender, got[0].sender) << "one connection";
    }
    rlimit limit{};
    // RLIMIT_RTTIME counts microseconds, so the bound is 0.2 s. The hard limit is checked, which
    // an unprivileged process can lower but not raise again.
    ASSERT_EQ(getrlimit(RLIMIT_RTTIME, &limit), 0);
    EXPECT_LE(limit.rlim_max, rlim_t{200'000});
}

// The output thread only hands itself over on its first callback: sound is pulled while rtkit
// still holds the request, and the grant follows once rtkit answers.
TEST_F(Realtime, TheOutputThreadPlaysOnWhileRtkitIsAsked)
{
    PrivateBus bus(home.path);
    if (!bus.up()) GTEST_SKIP() << "dbus-daemon did not start";
    FakeRtkit rtkit(bus.address, 20, true);
    ASSERT_TRUE(rtkit.up());
    setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address.c_str(), 1);
    auto sdl = SdlOutputDevice::open();
    ASSERT_TRUE(sdl) << sdl.message();
    auto& device = *sdl.value();
    OutputBus out;
    out.useDevice(sdl.value());
    Engine engine;
    engine.setRenderWorkers(0);
    engine.setOutputDevice(out.makeOutput());
    ASSERT_TRUE(engine.start());
    // Exactly one, since there are no render workers to ask as well.
    ASSERT_TRUE(waitFor([&] { return rtkit.holds() == 1; }));
    EXPECT_TRUE(waitFor([&] { return device.callbacks() >= 3; }));
    // Looked at after the callbacks were counted: the request is still open, so they did not wait
    // for its answer.
    EXPECT_EQ(rtkit.holds(), 1u) << "still unanswered";
    EXPECT_FALSE(device.realtimeAnswered());
    rtkit.release();
    // The fake only replies, so this turns true on the strength of the answer alone.
    EXPECT_TRUE(waitFor([&] { return device.realtimeCallbacks(); }));
    engine.stop();
    const auto got = rtkit.requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].priority, 5u);
}

} // namespace
