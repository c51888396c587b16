/*
 * Starts MediaControls on a private dbus-daemon and talks to it over D-Bus as an outside client:
 * commands go in as bus messages and come out as events, and published state is read back as
 * properties. call() blocks the test's thread until the reply, so an answer cannot wait for that
 * thread's run loop to turn; the first test runs the loop afterwards to let the events arrive.
 * Both tests build home, bus and controls in that order, so the controls go first, then the
 * daemon, then the folder holding its socket.
 */
#include "ui/app/MediaControls.h"
#include "foundation/RunLoop.h"
#include "support/PrivateBus.h"
#include "support/TempHome.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace ui;

namespace {

// Calls a method of the player as a desktop's controls would; the reply's first string
// argument (or the error name), and its signature when asked.
std::string call(const std::string& address, const char* iface, const char* method,
                 std::vector<const char*> args = {}, std::string* signature = nullptr)
{
    DBusError err;
    dbus_error_init(&err);
    DBusConnection* c = dbus_connection_open_private(address.c_str(), &err);
    // A connection opened by address must register with the bus before the daemon will route its
    // messages.
    if (!c || !dbus_bus_register(c, &err)) return "no connection";
    DBusMessage* m = dbus_message_new_method_call(MediaControls::kBusName,
                                                  MediaControls::kObjectPath, iface, method);
    for (const char*& a : args)
        dbus_message_append_args(m, DBUS_TYPE_STRING, &a, DBUS_TYPE_INVALID);
    DBusMessage* r = dbus_connection_send_with_reply_and_block(c, m, 2000, &err);
    dbus_message_unref(m);
    std::string out = "ok";
    if (!r) {
        // An error reply and a timeout both come back as null with the name in err, which lets the
        // tests compare errors such as UnknownMethod.
        out = err.name ? err.name : "no reply";
    } else {
        if (signature) *signature = dbus_message_get_signature(r);
        DBusMessageIter it;
        if (dbus_message_iter_init(r, &it)) {
            // Properties.Get wraps its value in a variant, so one level is opened; a reply of
            // another type leaves out as "ok".
            if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
                DBusMessageIter v;
                dbus_message_iter_recurse(&it, &v);
                it = v;
            }
            if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING) {
                const char* s = nullptr;
                dbus_message_iter_get_basic(&it, &s);
                // Copied now, since s points into the reply, which is released below.
                out = s;
            }
        }
        dbus_message_unref(r);
    }
    dbus_error_free(&err);
    // A private connection has to be closed before its last reference is dropped.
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
    // Declared before controls so that it outlives the handler that refers to it.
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
    // Only two strings are sent, without a value, so the refusal has to rest on the property
    // alone.
    EXPECT_EQ(call(bus.address, props, "Set", {player, "Rate"}),
              "org.freedesktop.DBus.Error.PropertyReadOnly");
    for (const char* which : {root, player}) {
        std::string signature;
        // The returned text is just "ok" for an array; a failed call leaves signature empty and
        // fails the check.
        call(bus.address, props, "GetAll", {which}, &signature);
        EXPECT_EQ(signature, "a{sv}") << which;
    }
    controls.reset();
    EXPECT_EQ(MediaControls::current(), nullptr);
}
