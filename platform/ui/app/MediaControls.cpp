/*
 * Answers the desktop's media controls over D-Bus. start() opens a private connection, claims the
 * player's name, registers handle() for the object path and starts a worker thread that dispatches
 * messages to it. handle() answers property reads from a copy of the NowPlaying state and passes
 * commands through command() to the main queue. publish() replaces the state and queues a change
 * signal that the worker sends. The mutex guards the state between the threads, and the destructor
 * joins the worker before it closes the connection.
 */
#include "ui/app/MediaControls.h"

#include "foundation/Dispatch.h"
#include "foundation/Log.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace ui {

namespace {

constexpr const char* kRoot = "org.mpris.MediaPlayer2";
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kTrackId = "/org/tembrix/track/current";

// Has to agree with property() and with the name arrays below: a new property needs a line here, a
// branch there and an entry in its array.
constexpr const char* kIntrospection =
    "<node>"
    "<interface name='org.freedesktop.DBus.Introspectable'>"
    "<method name='Introspect'><arg type='s' direction='out'/></method></interface>"
    "<interface name='org.freedesktop.DBus.Properties'>"
    "<method name='Get'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='v' direction='out'/></method>"
    "<method name='GetAll'><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='out'/></method>"
    "<signal name='PropertiesChanged'><arg type='s'/><arg type='a{sv}'/><arg type='as'/>"
    "</signal></interface>"
    "<interface name='org.mpris.MediaPlayer2'><method name='Raise'/><method name='Quit'/>"
    "<property name='Identity' type='s' access='read'/>"
    "<property name='CanQuit' type='b' access='read'/>"
    "<property name='CanRaise' type='b' access='read'/>"
    "<property name='HasTrackList' type='b' access='read'/>"
    "<property name='SupportedUriSchemes' type='as' access='read'/>"
    "<property name='SupportedMimeTypes' type='as' access='read'/></interface>"
    "<interface name='org.mpris.MediaPlayer2.Player'>"
    "<method name='Play'/><method name='Pause'/><method name='PlayPause'/>"
    "<method name='Stop'/><method name='Next'/><method name='Previous'/>"
    "<property name='PlaybackStatus' type='s' access='read'/>"
    "<property name='Metadata' type='a{sv}' access='read'/>"
    "<property name='Rate' type='d' access='read'/>"
    "<property name='CanGoNext' type='b' access='read'/>"
    "<property name='CanGoPrevious' type='b' access='read'/>"
    "<property name='CanPlay' type='b' access='read'/>"
    "<property name='CanPause' type='b' access='read'/>"
    "<property name='CanSeek' type='b' access='read'/>"
    "<property name='CanControl' type='b' access='read'/></interface>"
    "</node>";

// Writers of one value inside a variant.
void variant(DBusMessageIter* into, int type, const char* sig, const void* value)
{
    // The library reads the value through the pointer, so a string is passed as the address of its
    // char pointer. The signature has to spell the same type as the type code.
    DBusMessageIter v;
    dbus_message_iter_open_container(into, DBUS_TYPE_VARIANT, sig, &v);
    dbus_message_iter_append_basic(&v, type, value);
    dbus_message_iter_close_container(into, &v);
}
void text(DBusMessageIter* into, const char* s)
{
    variant(into, DBUS_TYPE_STRING, "s", &s);
}
void boolean(DBusMessageIter* into, bool b)
{
    dbus_bool_t v = b;
    variant(into, DBUS_TYPE_BOOLEAN, "b", &v);
}
void real(DBusMessageIter* into, double d)
{
    variant(into, DBUS_TYPE_DOUBLE, "d", &d);
}
void emptyTexts(DBusMessageIter* into)
{
    // The inner array is opened and closed with nothing in it: an empty list still has to be
    // written as an array of strings.
    DBusMessageIter v, a;
    dbus_message_iter_open_container(into, DBUS_TYPE_VARIANT, "as", &v);
    dbus_message_iter_open_container(&v, DBUS_TYPE_ARRAY, "s", &a);
    dbus_message_iter_close_container(&v, &a);
    dbus_message_iter_close_container(into, &v);
}

// One "name": variant entry of an a{sv}.
template <typename Write> void entry(DBusMessageIter* dict, const char* name, Write write)
{
    // A dictionary entry holds one key and one value, so the writer passed in has to append
    // exactly one variant.
    DBusMessageIter e;
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &e);
    dbus_message_iter_append_basic(&e, DBUS_TYPE_STRING, &name);
    write(&e);
    dbus_message_iter_close_container(dict, &e);
}

// When nothing plays the dictionary is still written, but empty, so a reader gets a valid value
// without a track.
void metadata(DBusMessageIter* into, const NowPlaying& now)
{
    DBusMessageIter v, dict;
    dbus_message_iter_open_container(into, DBUS_TYPE_VARIANT, "a{sv}", &v);
    dbus_message_iter_open_container(&v, DBUS_TYPE_ARRAY, "{sv}", &dict);
    if (now.playing) {
        entry(&dict, "mpris:trackid",
              [](DBusMessageIter* e) { variant(e, DBUS_TYPE_OBJECT_PATH, "o", &kTrackId); });
        const char* title = now.title.c_str();
        entry(&dict, "xesam:title", [&](DBusMessageIter* e) { text(e, title); });
        if (now.duration) {
            // Seconds become whole microseconds: 2.5 gives 2500000. Without a duration the entry
            // is left out instead of being sent as zero.
            dbus_int64_t us = static_cast<dbus_int64_t>(*now.duration * 1e6);
            entry(&dict, "mpris:length",
                  [&](DBusMessageIter* e) { variant(e, DBUS_TYPE_INT64, "x", &us); });
        }
    }
    dbus_message_iter_close_container(&v, &dict);
    dbus_message_iter_close_container(into, &v);
}

// Writes the property's variant; false for a property the interface does not have.
bool property(DBusMessageIter* into, const std::string& iface, const std::string& name,
              const NowPlaying& now)
{
    if (iface == kRoot) {
        if (name == "Identity")
            text(into, "Tembrix");
        else if (name == "CanQuit" || name == "CanRaise" || name == "HasTrackList")
            boolean(into, false);
        else if (name == "SupportedUriSchemes" || name == "SupportedMimeTypes")
            emptyTexts(into);
        else
            return false;
        return true;
    }
    if (iface == kPlayer) {
        if (name == "PlaybackStatus")
            text(into, now.playing ? "Playing" : "Stopped");
        else if (name == "Metadata")
            metadata(into, now);
        else if (name == "Rate")
            real(into, now.playing ? now.rate : 1.0);
        else if (name == "CanSeek")
            boolean(into, false);
        else if (name == "CanGoNext" || name == "CanGoPrevious" || name == "CanPlay" ||
                 name == "CanPause" || name == "CanControl")
            boolean(into, true);
        else
            return false;
        return true;
    }
    // On the paths that return false nothing has been appended yet, so the caller can still answer
    // with an error instead.
    return false;
}

// allProperties() does not look at the result of property(), so each name listed has to be one
// that property() answers; otherwise its entry would have a key and no value.
const char* const kRootProperties[] = {
    "Identity", "CanQuit", "CanRaise", "HasTrackList", "SupportedUriSchemes", "SupportedMimeTypes"};
const char* const kPlayerProperties[] = {"PlaybackStatus", "Metadata",      "Rate",
                                         "CanGoNext",      "CanGoPrevious", "CanPlay",
                                         "CanPause",       "CanSeek",       "CanControl"};

// Serves both GetAll, with an empty filter that lets every name through, and the change signal,
// which names the few properties it wants. An interface other than the two gives an empty
// dictionary, not an error.
void allProperties(DBusMessageIter* into, const std::string& iface, const NowPlaying& now,
                   const std::vector<std::string>& only = {})
{
    DBusMessageIter dict;
    dbus_message_iter_open_container(into, DBUS_TYPE_ARRAY, "{sv}", &dict);
    auto each = [&](const char* name) {
        if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) return;
        entry(&dict, name, [&](DBusMessageIter* e) { property(e, iface, name, now); });
    };
    if (iface == kRoot)
        for (const char* n : kRootProperties)
            each(n);
    if (iface == kPlayer)
        for (const char* n : kPlayerProperties)
            each(n);
    dbus_message_iter_close_container(into, &dict);
}

// Steps past the string it reads, so calls in a row read the arguments in order. An argument of
// another type gives an empty text and is not stepped past.
std::string argText(DBusMessageIter* it)
{
    if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_STRING) return {};
    const char* s = nullptr;
    dbus_message_iter_get_basic(it, &s);
    dbus_message_iter_next(it);
    return s ? s : "";
}

// Runs on the worker thread, with the MediaControls given at registration as its data. The
// branches are tried in turn until one has made a reply, which is then sent at the end.
DBusHandlerResult handle(DBusConnection* c, DBusMessage* msg, void* data)
{
    auto* self = static_cast<MediaControls*>(data);
    if (dbus_message_get_type(msg) != DBUS_MESSAGE_TYPE_METHOD_CALL)
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    static const std::pair<const char*, RemoteControlEvent> commands[] = {
        {"Play", RemoteControlEvent::Play},
        {"Pause", RemoteControlEvent::Pause},
        {"PlayPause", RemoteControlEvent::TogglePlayPause},
        {"Stop", RemoteControlEvent::Stop},
        {"Next", RemoteControlEvent::NextTrack},
        {"Previous", RemoteControlEvent::PreviousTrack},
    };
    DBusMessage* reply = nullptr;
    DBusMessageIter args, out;
    dbus_message_iter_init(msg, &args);
    for (auto& [name, e] : commands)
        if (dbus_message_is_method_call(msg, kPlayer, name)) {
            // This only queues the event, so the caller may get its reply before the app has acted
            // on the command.
            self->command(e);
            reply = dbus_message_new_method_return(msg);
        }
    // Both calls are acknowledged and do nothing, in line with CanRaise and CanQuit, which read
    // false.
    if (!reply && (dbus_message_is_method_call(msg, kRoot, "Raise") ||
                   dbus_message_is_method_call(msg, kRoot, "Quit")))
        reply = dbus_message_new_method_return(msg);
    if (!reply && dbus_message_is_method_call(msg, kProperties, "Get")) {
        // The two names are initialised from left to right, so the first argument is the interface
        // and the second the property.
        std::string iface = argText(&args), name = argText(&args);
        reply = dbus_message_new_method_return(msg);
        dbus_message_iter_init_append(reply, &out);
        if (!property(&out, iface, name, self->nowPlaying())) {
            // The method return is dropped before it was sent, since a call gets one answer: a
            // value or an error.
            dbus_message_unref(reply);
            reply = dbus_message_new_error(msg, DBUS_ERROR_UNKNOWN_PROPERTY,
                                           ("no property " + name).c_str());
        }
    }
    if (!reply && dbus_message_is_method_call(msg, kProperties, "GetAll")) {
        std::string iface = argText(&args);
        reply = dbus_message_new_method_return(msg);
        dbus_message_iter_init_append(reply, &out);
        allProperties(&out, iface, self->nowPlaying());
    }
    if (!reply && dbus_message_is_method_call(msg, kProperties, "Set"))
        reply = dbus_message_new_error(msg, DBUS_ERROR_PROPERTY_READ_ONLY, "read only");
    if (!reply &&
        dbus_message_is_method_call(msg, "org.freedesktop.DBus.Introspectable", "Introspect")) {
        reply = dbus_message_new_method_return(msg);
        dbus_message_append_args(reply, DBUS_TYPE_STRING, &kIntrospection, DBUS_TYPE_INVALID);
    }
    // Leaves signals and unknown calls to the library, which answers an unhandled method call with
    // an error of its own.
    if (!reply) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    dbus_connection_send(c, reply, nullptr);
    // Sending takes a reference of its own, so the one held here has to be given back.
    dbus_message_unref(reply);
    return DBUS_HANDLER_RESULT_HANDLED;
}

// The session bus as the environment names it; never an autolaunched one. Empty: none.
std::string sessionBusAddress()
{
    const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (env && *env) return env;
    // The fallback counts only when the socket's file exists: with /run/user/1000 it looks for
    // /run/user/1000/bus. An empty variable is treated like an unset one.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && access((std::string(runtime) + "/bus").c_str(), F_OK) == 0)
        return "unix:path=" + std::string(runtime) + "/bus";
    return {};
}

// Not owned. start() sets it, and a destructor clears it only if it still points to that object,
// so the end of an earlier player leaves a later one in place.
MediaControls* running = nullptr;

} // namespace

std::unique_ptr<MediaControls>
MediaControls::start(std::function<void(RemoteControlEvent)> onCommand,
                     const std::string& busAddress)
{
    std::string where = busAddress.empty() ? sessionBusAddress() : busAddress;
    if (where.empty()) {
        fnd::log("media controls: no session bus");
        return nullptr;
    }
    // The worker and the callers of publish() use the same connection from different threads, so
    // the library's locking has to be on before it is opened.
    dbus_threads_init_default();
    DBusError err;
    dbus_error_init(&err);
    // A private connection belongs to this object alone, so it may be closed here; a shared one
    // may not. It also has to be registered with the bus by hand before it can ask for a name.
    DBusConnection* c = dbus_connection_open_private(where.c_str(), &err);
    if (c && !dbus_bus_register(c, &err)) {
        // A private connection has to be closed before its last reference is dropped.
        dbus_connection_close(c);
        dbus_connection_unref(c);
        c = nullptr;
    }
    if (!c) {
        fnd::log(std::string("media controls: no session bus: ") +
                 (dbus_error_is_set(&err) ? err.message : ""));
        dbus_error_free(&err);
        return nullptr;
    }
    // Losing the bus should end the worker's loop, not the whole process.
    dbus_connection_set_exit_on_disconnect(c, false);
    // Without queueing, a name that another player holds is refused at once, and start() can
    // report it.
    int got = dbus_bus_request_name(c, kBusName, DBUS_NAME_FLAG_DO_NOT_QUEUE, &err);
    // The object takes the connection before the result is checked, so the early return below
    // cleans up through the destructor.
    std::unique_ptr<MediaControls> m(new MediaControls);
    m->conn = c;
    m->deliver = std::move(onCommand);
    static const DBusObjectPathVTable table = {nullptr, handle, nullptr, nullptr, nullptr, nullptr};
    // The object is registered as a bare pointer for handle(), so it has to outlive the
    // dispatching. A taken name is a normal answer that sets no error, hence the fixed text in the
    // log line.
    if (got != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER ||
        !dbus_connection_try_register_object_path(c, kObjectPath, &table, m.get(), &err)) {
        fnd::log(std::string("media controls: cannot publish the player: ") +
                 (dbus_error_is_set(&err) ? err.message : "the name is taken"));
        dbus_error_free(&err);
        return nullptr; // the destructor closes the connection
    }
    // Started last, when the connection and the callback are in place. The wait of 100
    // milliseconds bounds how long an idle loop takes to notice the stop flag; a lost connection
    // ends the loop too.
    m->worker = std::thread([raw = m.get()] {
        while (!raw->stopping && dbus_connection_read_write_dispatch(raw->conn, 100)) {
        }
    });
    running = m.get();
    return m;
}

MediaControls* MediaControls::current()
{
    return running;
}

MediaControls::~MediaControls()
{
    if (running == this) running = nullptr;
    // The order matters: the flag lets the loop end, the join makes sure handle() no longer uses
    // this object, and then the connection can go. After a failed start there is no thread to
    // join.
    stopping = true;
    if (worker.joinable()) worker.join();
    if (conn) {
        dbus_connection_close(conn);
        dbus_connection_unref(conn);
    }
}

NowPlaying MediaControls::nowPlaying() const
{
    // Returns a copy, so the worker can build its reply without holding the lock.
    std::lock_guard<std::mutex> g(lock);
    return now;
}

void MediaControls::publish(const NowPlaying& info)
{
    {
        // The state is stored before the signal is queued, so a client that reads back on hearing
        // of the change finds the new values. The lock is released before the message is built
        // from the caller's own copy.
        std::lock_guard<std::mutex> g(lock);
        now = info;
    }
    DBusMessage* signal = dbus_message_new_signal(kObjectPath, kProperties, "PropertiesChanged");
    if (!signal) return;
    DBusMessageIter it, invalidated;
    dbus_message_iter_init_append(signal, &it);
    const char* iface = kPlayer;
    dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &iface);
    // Just these three depend on what plays; property() answers the others with constants.
    allProperties(&it, kPlayer, info, {"PlaybackStatus", "Metadata", "Rate"});
    // The signal's third argument lists properties that changed without a value being sent. There
    // are none, but the signature still asks for the array.
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &invalidated);
    dbus_message_iter_close_container(&it, &invalidated);
    // Queued only: the worker's loop writes it out. Flushing here would wait for the I/O path
    // that the worker holds while it polls, and can wait for ever.
    dbus_connection_send(conn, signal, nullptr);
    dbus_message_unref(signal);
}

void MediaControls::command(RemoteControlEvent e)
{
    // The callback is copied into the block, which does not touch this object, so a command still
    // queued when the player is destroyed can run.
    fnd::mainQueue().async([fn = deliver, e] {
        if (fn) fn(e);
    });
}

} // namespace ui
