/*
 * Speaks MPRIS over libdbus: it answers property reads from the last published information and
 * turns player method calls into remote-control events. connect() opens a private connection,
 * claims the bus name, registers the publisher as the object path's user data and starts a timer
 * that calls dispatch(). From there a message travels through onMessage() to handle(), which
 * builds its replies with the same property writers that publish() uses for the change signal.
 * Both sides work from current, so a client that reads after a signal gets what the signal said.
 */
#include "Main/MprisPublisher.h"

#include "foundation/Timer.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// MPRIS and D-Bus fix this path and the interface names, and clients look for exactly these.
constexpr const char* objectPath = "/org/mpris/MediaPlayer2";
constexpr const char* rootInterface = "org.mpris.MediaPlayer2";
constexpr const char* playerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";
// Sent as type "o", so it must remain a valid object path: a leading slash, then elements of
// letters, digits and underscores.
constexpr const char* trackId = "/org/tembrix/track/current";

// Must agree with property() and the two name lists below; a property added in one place needs the
// other two as well.
constexpr const char* introspection =
    "<node>"
    "<interface name=\"org.freedesktop.DBus.Introspectable\">"
    "<method name=\"Introspect\"><arg type=\"s\" direction=\"out\"/></method></interface>"
    "<interface name=\"org.freedesktop.DBus.Properties\">"
    "<method name=\"Get\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
    "<arg type=\"v\" direction=\"out\"/></method>"
    "<method name=\"GetAll\"><arg type=\"s\" direction=\"in\"/>"
    "<arg type=\"a{sv}\" direction=\"out\"/></method>"
    "<signal name=\"PropertiesChanged\"><arg type=\"s\"/><arg type=\"a{sv}\"/><arg type=\"as\"/>"
    "</signal></interface>"
    "<interface name=\"org.mpris.MediaPlayer2\"><method name=\"Raise\"/><method name=\"Quit\"/>"
    "<property name=\"Identity\" type=\"s\" access=\"read\"/>"
    "<property name=\"CanQuit\" type=\"b\" access=\"read\"/>"
    "<property name=\"CanRaise\" type=\"b\" access=\"read\"/>"
    "<property name=\"HasTrackList\" type=\"b\" access=\"read\"/>"
    "<property name=\"SupportedUriSchemes\" type=\"as\" access=\"read\"/>"
    "<property name=\"SupportedMimeTypes\" type=\"as\" access=\"read\"/></interface>"
    "<interface name=\"org.mpris.MediaPlayer2.Player\">"
    "<method name=\"Play\"/><method name=\"Pause\"/><method name=\"PlayPause\"/>"
    "<method name=\"Stop\"/><method name=\"Next\"/><method name=\"Previous\"/>"
    "<property name=\"PlaybackStatus\" type=\"s\" access=\"read\"/>"
    "<property name=\"Metadata\" type=\"a{sv}\" access=\"read\"/>"
    "<property name=\"Rate\" type=\"d\" access=\"read\"/>"
    "<property name=\"CanGoNext\" type=\"b\" access=\"read\"/>"
    "<property name=\"CanGoPrevious\" type=\"b\" access=\"read\"/>"
    "<property name=\"CanPlay\" type=\"b\" access=\"read\"/>"
    "<property name=\"CanPause\" type=\"b\" access=\"read\"/>"
    "<property name=\"CanSeek\" type=\"b\" access=\"read\"/>"
    "<property name=\"CanControl\" type=\"b\" access=\"read\"/></interface>"
    "</node>";

// Writers of one value inside a variant.
void variant(DBusMessageIter* into, int type, const char* sig, const void* value)
{
    // Containers close in the reverse order of opening, and the parent may not be appended to
    // while the child is open. The signature has to name the same type as the type code, as "s"
    // does for DBUS_TYPE_STRING.
    DBusMessageIter v;
    dbus_message_iter_open_container(into, DBUS_TYPE_VARIANT, sig, &v);
    dbus_message_iter_append_basic(&v, type, value);
    dbus_message_iter_close_container(into, &v);
}
void text(DBusMessageIter* into, const char* s)
{
    // libdbus takes the address of the value, and a string's value is its char pointer, hence &s.
    variant(into, DBUS_TYPE_STRING, "s", &s);
}
void boolean(DBusMessageIter* into, bool b)
{
    // dbus_bool_t is four bytes wide and libdbus reads all four, so the address of a one-byte bool
    // would not do.
    dbus_bool_t v = b;
    variant(into, DBUS_TYPE_BOOLEAN, "b", &v);
}
void real(DBusMessageIter* into, double d)
{
    variant(into, DBUS_TYPE_DOUBLE, "d", &d);
}
void emptyTexts(DBusMessageIter* into)
{
    // Even an array without elements needs its element type: the variant declares "as", and the
    // array inside opens with "s" and closes at once.
    DBusMessageIter v, a;
    dbus_message_iter_open_container(into, DBUS_TYPE_VARIANT, "as", &v);
    dbus_message_iter_open_container(&v, DBUS_TYPE_ARRAY, "s", &a);
    dbus_message_iter_close_container(&v, &a);
    dbus_message_iter_close_container(into, &v);
}

// One "name": variant entry of an a{sv}.
template <typename Write> void entry(DBusMessageIter* dict, const char* name, Write write)
{
    // A dict entry holds exactly one key and one value, key first, so write must append a single
    // variant. Entries take no signature, hence the null.
    DBusMessageIter e;
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &e);
    dbus_message_iter_append_basic(&e, DBUS_TYPE_STRING, &name);
    write(&e);
    dbus_message_iter_close_container(dict, &e);
}

// With nothing playing the dictionary is still written, but empty, so the value keeps its type
// a{sv}.
void metadata(DBusMessageIter* into, const std::optional<NowPlayingInfo>& info)
{
    DBusMessageIter v, dict;
    dbus_message_iter_open_container(into, DBUS_TYPE_VARIANT, "a{sv}", &v);
    dbus_message_iter_open_container(&v, DBUS_TYPE_ARRAY, "{sv}", &dict);
    if (info) {
        entry(&dict, "mpris:trackid",
              [](DBusMessageIter* e) { variant(e, DBUS_TYPE_OBJECT_PATH, "o", &trackId); });
        const char* title = info->title.c_str();
        entry(&dict, "xesam:title", [&](DBusMessageIter* e) { text(e, title); });
        // MPRIS counts lengths in microseconds, so 215.5 seconds become 215500000. An unknown
        // duration leaves the entry out instead of sending zero.
        if (info->playbackDuration) {
            dbus_int64_t us = static_cast<dbus_int64_t>(*info->playbackDuration * 1e6);
            entry(&dict, "mpris:length",
                  [&](DBusMessageIter* e) { variant(e, DBUS_TYPE_INT64, "x", &us); });
        }
    }
    dbus_message_iter_close_container(&v, &dict);
    dbus_message_iter_close_container(into, &v);
}

// Writes the property's variant; false for a property the interface does not have.
bool property(DBusMessageIter* into, const std::string& iface, const std::string& name,
              const std::optional<NowPlayingInfo>& info)
{
    // The name is matched before anything is appended, so a false result leaves the iterator as it
    // was.
    if (iface == rootInterface) {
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
    // Presence of the information decides the state: with it the player reads as Playing at its
    // own rate, without it as Stopped at rate 1.0.
    if (iface == playerInterface) {
        if (name == "PlaybackStatus")
            text(into, info ? "Playing" : "Stopped");
        else if (name == "Metadata")
            metadata(into, info);
        else if (name == "Rate")
            real(into, info ? info->playbackRate : 1.0);
        else if (name == "CanSeek")
            boolean(into, false);
        else if (name == "CanGoNext" || name == "CanGoPrevious" || name == "CanPlay" ||
                 name == "CanPause" || name == "CanControl")
            boolean(into, true);
        else
            return false;
        return true;
    }
    return false;
}

// property() must know each name in these lists; an unknown one would leave a dict entry with a
// key and no value.
const char* const rootProperties[] = {
    "Identity", "CanQuit", "CanRaise", "HasTrackList", "SupportedUriSchemes", "SupportedMimeTypes"};
const char* const playerProperties[] = {"PlaybackStatus", "Metadata",      "Rate",
                                        "CanGoNext",      "CanGoPrevious", "CanPlay",
                                        "CanPause",       "CanSeek",       "CanControl"};

// An empty filter lets all names through. An interface that is neither of the two yields an empty
// dictionary, not an error.
void allProperties(DBusMessageIter* into, const std::string& iface,
                   const std::optional<NowPlayingInfo>& info,
                   const std::vector<std::string>& only = {})
{
    DBusMessageIter dict;
    dbus_message_iter_open_container(into, DBUS_TYPE_ARRAY, "{sv}", &dict);
    auto each = [&](const char* name) {
        if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) return;
        entry(&dict, name, [&](DBusMessageIter* e) { property(e, iface, name, info); });
    };
    if (iface == rootInterface)
        for (const char* n : rootProperties)
            each(n);
    if (iface == playerInterface)
        for (const char* n : playerProperties)
            each(n);
    dbus_message_iter_close_container(into, &dict);
}

// libdbus hands back the pointer that connect() registered; the destructor unregisters the path,
// so it does not outlive the publisher.
DBusHandlerResult onMessage(DBusConnection*, DBusMessage* message, void* self)
{
    return static_cast<DBusHandlerResult>(static_cast<MprisPublisher*>(self)->handle(message));
}

// Steps past the string it reads, so successive calls read successive arguments. At a missing or
// non-string argument it stays put and gives empty text, which makes Get answer with its
// unknown-property error.
std::string argText(DBusMessageIter* it)
{
    if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_STRING) return {};
    const char* s = nullptr;
    // The characters belong to the message; the returned string is a copy.
    dbus_message_iter_get_basic(it, &s);
    dbus_message_iter_next(it);
    return s ? s : "";
}

} // namespace

fnd::Result<std::unique_ptr<MprisPublisher>> MprisPublisher::connect(const std::string& address,
                                                                     const std::string& busName)
{
    using R = fnd::Result<std::unique_ptr<MprisPublisher>>;
    DBusError err;
    dbus_error_init(&err);
    // The session bus as the environment names it; never an autolaunched one.
    std::string where = address;
    // Variables set to empty text count as unset. With no bus address but
    // XDG_RUNTIME_DIR=/run/user/1000, the result is unix:path=/run/user/1000/bus, provided that
    // socket exists.
    if (where.empty()) {
        const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (env && *env)
            where = env;
        else if (runtime && *runtime && access((std::string(runtime) + "/bus").c_str(), F_OK) == 0)
            where = "unix:path=" + std::string(runtime) + "/bus";
        else
            return R::failure("MPRIS: no session bus");
    }
    // Private, because libdbus forbids closing a shared connection and this one is closed on
    // failure and in the destructor. A connection opened this way must register with the bus
    // before it can ask for a name.
    DBusConnection* c = dbus_connection_open_private(where.c_str(), &err);
    if (c && !dbus_bus_register(c, &err)) {
        // A private connection has to be closed before its last reference is dropped.
        dbus_connection_close(c);
        dbus_connection_unref(c);
        c = nullptr;
    }
    if (!c) {
        // Copied into a string first, since freeing the error frees its message.
        std::string why = dbus_error_is_set(&err) ? err.message : "no session bus";
        dbus_error_free(&err);
        return R::failure("MPRIS: " + why);
    }
    // Keeps libdbus from ending the whole process when the bus goes away.
    dbus_connection_set_exit_on_disconnect(c, false);
    // Without this flag a taken name would put the connection in a queue for it. A refusal sets no
    // error, so the reason is then made from the name; a failed call brings its own message.
    int owner = dbus_bus_request_name(c, busName.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &err);
    if (owner != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        std::string why = dbus_error_is_set(&err) ? err.message : busName + " is taken";
        dbus_error_free(&err);
        dbus_connection_close(c);
        dbus_connection_unref(c);
        return R::failure("MPRIS: " + why);
    }
    // From here the publisher owns the connection and its destructor does the closing. The
    // constructor is private, which rules out make_unique.
    std::unique_ptr<MprisPublisher> p(new MprisPublisher(c));
    static const DBusObjectPathVTable table{nullptr, onMessage, nullptr, nullptr, nullptr, nullptr};
    dbus_connection_register_object_path(c, objectPath, &table, p.get());
    // The timer holds a plain pointer, which stays good when the unique_ptr moves to the caller;
    // the destructor invalidates the timer.
    MprisPublisher* raw = p.get();
    p->pump = fnd::Timer::scheduled(
        0.1, fnd::Repeats::Yes, [raw](fnd::Timer&) { raw->dispatch(); }, fnd::RunLoopMode::Common);
    return R(std::move(p));
}

MprisPublisher::~MprisPublisher()
{
    // The timer stops first, so that no tick can dispatch on a closed connection.
    if (pump) pump->invalidate();
    dbus_connection_unregister_object_path(conn, objectPath);
    dbus_connection_close(conn);
    dbus_connection_unref(conn);
}

void MprisPublisher::dispatch()
{
    // A timeout of zero reads and writes what is ready without blocking the run loop. Each
    // dispatch call then handles at most one message, so the loop drains the queue within one
    // tick.
    dbus_connection_read_write(conn, 0);
    while (dbus_connection_dispatch(conn) == DBUS_DISPATCH_DATA_REMAINS) {
    }
}

void MprisPublisher::publish(const std::optional<NowPlayingInfo>& info)
{
    // Kept even when no signal can be built, so later property reads still answer with the new
    // state.
    current = info;
    DBusMessage* signal =
        dbus_message_new_signal(objectPath, propertiesInterface, "PropertiesChanged");
    if (!signal) return;
    DBusMessageIter it, invalidated;
    dbus_message_iter_init_append(signal, &it);
    const char* iface = playerInterface;
    dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &iface);
    // Only these three depend on the information; the other player properties are constant and
    // need no announcement.
    allProperties(&it, playerInterface, current, {"PlaybackStatus", "Metadata", "Rate"});
    // The signal's third argument lists properties whose new value is not included. The values
    // were sent above, so it is empty, but the signature still requires it.
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &invalidated);
    dbus_message_iter_close_container(&it, &invalidated);
    dbus_connection_send(conn, signal, nullptr);
    dbus_message_unref(signal);
    // Writes the signal out now instead of leaving it for the next timer tick.
    dbus_connection_flush(conn);
}

int MprisPublisher::handle(void* m)
{
    auto* message = static_cast<DBusMessage*>(m);
    // Signals and replies also pass through here and must not be answered.
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL)
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    // D-Bus lets a caller leave the interface out; the text is then empty and only Introspect,
    // matched by its member alone, is answered.
    std::string iface =
        dbus_message_get_interface(message) ? dbus_message_get_interface(message) : "";
    std::string member = dbus_message_get_member(message) ? dbus_message_get_member(message) : "";
    DBusMessage* reply = nullptr;
    DBusMessageIter args, out;
    dbus_message_iter_init(message, &args);

    if (member == "Introspect") {
        reply = dbus_message_new_method_return(message);
        dbus_message_append_args(reply, DBUS_TYPE_STRING, &introspection, DBUS_TYPE_INVALID);
    } else if (iface == propertiesInterface && member == "Get") {
        // The two declarators are evaluated left to right, so the interface is read before the
        // property name, as Get sends them.
        std::string which = argText(&args), name = argText(&args);
        reply = dbus_message_new_method_return(message);
        dbus_message_iter_init_append(reply, &out);
        if (!property(&out, which, name, current)) {
            dbus_message_unref(reply);
            reply = dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_PROPERTY,
                                           ("no property " + name).c_str());
        }
    } else if (iface == propertiesInterface && member == "GetAll") {
        std::string which = argText(&args);
        reply = dbus_message_new_method_return(message);
        dbus_message_iter_init_append(reply, &out);
        allProperties(&out, which, current);
    } else if (iface == propertiesInterface && member == "Set") {
        reply = dbus_message_new_error(message, DBUS_ERROR_PROPERTY_READ_ONLY, "read only");
    } else if (iface == rootInterface && (member == "Raise" || member == "Quit")) {
        // Acknowledged without acting, in line with CanRaise and CanQuit being false.
        reply = dbus_message_new_method_return(message);
    } else if (iface == playerInterface) {
        std::optional<ui::RemoteControlEvent> command;
        if (member == "Play")
            command = ui::RemoteControlEvent::Play;
        else if (member == "Pause")
            command = ui::RemoteControlEvent::Pause;
        else if (member == "PlayPause")
            command = ui::RemoteControlEvent::TogglePlayPause;
        else if (member == "Stop")
            command = ui::RemoteControlEvent::Stop;
        else if (member == "Next")
            command = ui::RemoteControlEvent::NextTrack;
        else if (member == "Previous")
            command = ui::RemoteControlEvent::PreviousTrack;
        reply = dbus_message_new_method_return(message); // Seek and the others do nothing
        // Runs before the reply is sent, so a publish() made inside the callback puts its signal
        // ahead of the reply.
        if (command && onCommand) onCommand(*command);
    } else {
        // libdbus then answers the caller with an unknown-method error itself.
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    if (reply) {
        // Sending takes its own reference to the message, so this one is released here.
        dbus_connection_send(conn, reply, nullptr);
        dbus_message_unref(reply);
    }
    return DBUS_HANDLER_RESULT_HANDLED;
}
