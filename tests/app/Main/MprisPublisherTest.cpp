/*
 * Runs the MPRIS publisher on a real dbus-daemon of its own and plays the desktop client that
 * reads properties and sends player commands. Client and publisher live in one thread, so
 * Client::call takes turns between the two connections until the answer is there. The bus has to
 * outlive both, which the order of declaration in the test ensures. Where the daemon cannot start,
 * the test is skipped.
 */
#include "Main/MprisPublisher.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// POSIX leaves it to the program to declare this variable; the daemon is started with the same
// environment as the test.
extern char** environ;

namespace {

// A private session bus for one test, stopped afterwards.
struct PrivateBus
{
    // Stays at -1 when no daemon runs. The destructor must not signal that value, since kill(-1)
    // addresses every process the user may signal.
    pid_t pid = -1;
    std::string address;
    PrivateBus()
    {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The daemon's standard output becomes the write end of the pipe, which is where
        // --print-address=1 sends the address.
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        // With --nofork the daemon stays the direct child, so pid is the process to stop and wait
        // for.
        std::vector<std::string> args{"dbus-daemon", "--session", "--nofork", "--print-address=1"};
        // These pointers lead into the strings of args, which therefore must not change before the
        // spawn.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid, "dbus-daemon", &fa, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        // The parent has to give up its write end before reading, or a daemon that dies silently
        // would never cause an end of file and the loop below would hang.
        close(out[1]);
        char c;
        // Blocks until the daemon has printed its line, which also means that it is ready for
        // connections. On an early end of file the address stays empty and the test is skipped.
        while (pid > 0 && read(out[0], &c, 1) == 1 && c != '\n')
            address += c;
        close(out[0]);
    }
    ~PrivateBus()
    {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        // Reaps the child so that no zombie is left.
        waitpid(pid, nullptr, 0);
    }
};

// A client of the bus that calls the player and waits (a bounded number of turns) for the
// answer, letting the publisher dispatch in between.
struct Client
{
    DBusConnection* conn = nullptr;
    MprisPublisher* player = nullptr;
    explicit Client(const std::string& address, MprisPublisher* p) : player(p)
    {
        DBusError err;
        dbus_error_init(&err);
        // The connection is private because libdbus lets only such connections be closed, as the
        // destructor does.
        conn = dbus_connection_open_private(address.c_str(), &err);
        if (conn && !dbus_bus_register(conn, &err)) conn = nullptr;
        dbus_error_free(&err);
    }
    ~Client()
    {
        if (!conn) return;
        dbus_connection_close(conn);
        dbus_connection_unref(conn);
    }
    // Uses up the message it is given; the caller has to unref the reply.
    DBusMessage* call(DBusMessage* m)
    {
        DBusPendingCall* pending = nullptr;
        dbus_connection_send_with_reply(conn, m, &pending, 2000);
        dbus_message_unref(m);
        dbus_connection_flush(conn);
        // Each turn waits at most 5 ms for the client's side, so 400 turns match the 2000 ms reply
        // timeout.
        for (int i = 0; i < 400 && !dbus_pending_call_get_completed(pending); ++i) {
            // Without this the publisher would never read the request, as no other thread serves
            // it.
            player->dispatch();
            dbus_connection_read_write_dispatch(conn, 5);
        }
        DBusMessage* reply = dbus_pending_call_steal_reply(pending);
        dbus_pending_call_unref(pending);
        return reply;
    }
    DBusMessage* method(const char* iface, const char* name)
    {
        return dbus_message_new_method_call(MprisPublisher::defaultBusName,
                                            "/org/mpris/MediaPlayer2", iface, name);
    }
    // The text inside the variant that Properties.Get answers.
    std::string getText(const char* iface, const char* prop)
    {
        DBusMessage* m = method("org.freedesktop.DBus.Properties", "Get");
        dbus_message_append_args(m, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &prop,
                                 DBUS_TYPE_INVALID);
        DBusMessage* reply = call(m);
        std::string out = "<no reply>";
        DBusMessageIter it, v;
        // An error reply does not begin with a variant, so it falls through to the branch that
        // reports its name.
        if (reply && dbus_message_iter_init(reply, &it) &&
            dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
            dbus_message_iter_recurse(&it, &v);
            if (dbus_message_iter_get_arg_type(&v) == DBUS_TYPE_STRING) {
                const char* s = nullptr;
                dbus_message_iter_get_basic(&v, &s);
                // The text belongs to the reply, so it is copied before the unref below.
                out = s;
            }
        } else if (reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR) {
            out = std::string("error ") + dbus_message_get_error_name(reply);
        }
        if (reply) dbus_message_unref(reply);
        return out;
    }
};

} // namespace

TEST(Mpris, PublishesWhatPlaysAndTakesPlayerCommands)
{
    PrivateBus bus;
    if (bus.address.empty()) GTEST_SKIP() << "dbus-daemon could not start";
    auto player = MprisPublisher::connect(bus.address);
    ASSERT_TRUE(player) << player.message();
    Client client(bus.address, player->get());
    ASSERT_NE(client.conn, nullptr);

    const char* root = "org.mpris.MediaPlayer2";
    const char* iface = "org.mpris.MediaPlayer2.Player";
    EXPECT_EQ(client.getText(root, "Identity"), "Tembrix");
    EXPECT_EQ(client.getText(iface, "PlaybackStatus"), "Stopped");
    (*player)->publish(NowPlayingInfo{"Take 1", "about_icon", 12.5, 1.0});
    EXPECT_EQ(client.getText(iface, "PlaybackStatus"), "Playing");
    EXPECT_EQ(client.getText(iface, "NoSuchThing"),
              "error org.freedesktop.DBus.Error.UnknownProperty");

    for (const char* which : {root, iface}) {
        DBusMessage* m = client.method("org.freedesktop.DBus.Properties", "GetAll");
        dbus_message_append_args(m, DBUS_TYPE_STRING, &which, DBUS_TYPE_INVALID);
        DBusMessage* all = client.call(m);
        ASSERT_NE(all, nullptr);
        // A dictionary from property names to variants, the form the Properties interface
        // prescribes.
        EXPECT_STREQ(dbus_message_get_signature(all), "a{sv}");
        dbus_message_unref(all);
    }

    std::vector<ui::RemoteControlEvent> got;
    (*player)->onCommand = [&](ui::RemoteControlEvent e) { got.push_back(e); };
    // Seek is sent without its offset: it still has to be answered, but it adds nothing to the six
    // events expected below.
    for (const char* name : {"Play", "Pause", "PlayPause", "Stop", "Next", "Previous", "Seek"}) {
        DBusMessage* reply = client.call(client.method(iface, name));
        ASSERT_NE(reply, nullptr) << name;
        dbus_message_unref(reply);
    }
    using E = ui::RemoteControlEvent;
    EXPECT_EQ(got, (std::vector<E>{E::Play, E::Pause, E::TogglePlayPause, E::Stop, E::NextTrack,
                                   E::PreviousTrack}));

    // A second player cannot take the same name.
    EXPECT_FALSE(MprisPublisher::connect(bus.address));
}
