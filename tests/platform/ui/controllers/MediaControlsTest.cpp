#include "ui/app/MediaControls.h"
#include "foundation/RunLoop.h"
#include "support/TempHome.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

using namespace ui;
namespace fs = std::filesystem;

namespace {

// A bus daemon of the test's own, on a socket in its home.
class PrivateBus
{
public:
    explicit PrivateBus(const fs::path& dir) : socket(dir / "bus")
    {
        address = "unix:path=" + socket.string();
        std::string addrArg = "--address=" + address;
        std::vector<std::string> argv = {"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                         addrArg};
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) pid = 0;
        for (int i = 0; i < 3000 && pid && !up(); ++i) // up to 30 s when busy
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~PrivateBus()
    {
        if (!pid) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    // It accepts connections: its socket file appears just before it listens.
    bool up() const
    {
        if (!pid) return false;
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const std::string path = socket.string();
        if (path.size() >= sizeof a.sun_path) return false;
        path.copy(a.sun_path, path.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        const bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        return accepted;
    }
    fs::path socket;
    std::string address;
    pid_t pid = 0;
};

// Calls a method of the player as a desktop's controls would; the reply's first string
// argument (or the error name), and its signature when asked.
std::string call(const std::string& address, const char* iface, const char* method,
                 std::vector<const char*> args = {}, std::string* signature = nullptr)
{
    DBusError err;
    dbus_error_init(&err);
    DBusConnection* c = dbus_connection_open_private(address.c_str(), &err);
    if (!c || !dbus_bus_register(c, &err)) return "no connection";
    DBusMessage* m = dbus_message_new_method_call(MediaControls::kBusName,
                                                  MediaControls::kObjectPath, iface, method);
    for (const char*& a : args)
        dbus_message_append_args(m, DBUS_TYPE_STRING, &a, DBUS_TYPE_INVALID);
    DBusMessage* r = dbus_connection_send_with_reply_and_block(c, m, 2000, &err);
    dbus_message_unref(m);
    std::string out = "ok";
    if (!r) {
        out = err.name ? err.name : "no reply";
    } else {
        if (signature) *signature = dbus_message_get_signature(r);
        DBusMessageIter it;
        if (dbus_message_iter_init(r, &it)) {
            if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
                DBusMessageIter v;
                dbus_message_iter_recurse(&it, &v);
                it = v;
            }
            if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING) {
                const char* s = nullptr;
                dbus_message_iter_get_basic(&it, &s);
                out = s;
            }
        }
        dbus_message_unref(r);
    }
    dbus_error_free(&err);
    dbus_connection_close(c);
    dbus_connection_unref(c);
    return out;
}

} // namespace

TEST(MediaControls, DesktopCommandsArriveAsRemoteControlEvents)
{
    TempHome home;
    PrivateBus bus(home.path);
    if (!bus.up()) GTEST_SKIP() << "dbus-daemon did not start";
    std::vector<RemoteControlEvent> got;
    auto controls =
        MediaControls::start([&](RemoteControlEvent e) { got.push_back(e); }, bus.address);
    ASSERT_TRUE(controls);
    EXPECT_FALSE(MediaControls::start([](RemoteControlEvent) {}, bus.address))
        << "the name is taken";

    const char* player = "org.mpris.MediaPlayer2.Player";
    for (const char* m : {"PlayPause", "Pause", "Next", "Previous", "Play", "Stop"})
        EXPECT_EQ(call(bus.address, player, m), "ok") << m;
    EXPECT_EQ(call(bus.address, player, "Seek"), "org.freedesktop.DBus.Error.UnknownMethod");
    EXPECT_EQ(call(bus.address, "org.freedesktop.DBus.Properties", "Get",
                   {"org.mpris.MediaPlayer2", "Identity"}),
              "Tembrix");
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return got.size() == 6; }, 5));
    EXPECT_EQ(got, (std::vector{RemoteControlEvent::TogglePlayPause, RemoteControlEvent::Pause,
                                RemoteControlEvent::NextTrack, RemoteControlEvent::PreviousTrack,
                                RemoteControlEvent::Play, RemoteControlEvent::Stop}));
}

TEST(MediaControls, PublishesWhatPlaysAsPlayerProperties)
{
    TempHome home;
    PrivateBus bus(home.path);
    if (!bus.up()) GTEST_SKIP() << "dbus-daemon did not start";
    auto controls = MediaControls::start([](RemoteControlEvent) {}, bus.address);
    ASSERT_TRUE(controls);
    EXPECT_EQ(MediaControls::current(), controls.get());

    const char* props = "org.freedesktop.DBus.Properties";
    const char* root = "org.mpris.MediaPlayer2";
    const char* player = "org.mpris.MediaPlayer2.Player";
    EXPECT_EQ(call(bus.address, props, "Get", {player, "PlaybackStatus"}), "Stopped");
    controls->publish(NowPlaying{"Take 1", 12.5, 1.0, true});
    EXPECT_EQ(call(bus.address, props, "Get", {player, "PlaybackStatus"}), "Playing");
    EXPECT_EQ(controls->nowPlaying().title, "Take 1");
    controls->publish(NowPlaying{});
    EXPECT_EQ(call(bus.address, props, "Get", {player, "PlaybackStatus"}), "Stopped");
    EXPECT_EQ(call(bus.address, props, "Get", {player, "NoSuchThing"}),
              "org.freedesktop.DBus.Error.UnknownProperty");
    EXPECT_EQ(call(bus.address, props, "Set", {player, "Rate"}),
              "org.freedesktop.DBus.Error.PropertyReadOnly");
    for (const char* which : {root, player}) {
        std::string signature;
        call(bus.address, props, "GetAll", {which}, &signature);
        EXPECT_EQ(signature, "a{sv}") << which;
    }
    controls.reset();
    EXPECT_EQ(MediaControls::current(), nullptr);
}
