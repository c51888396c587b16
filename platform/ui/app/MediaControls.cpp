#include "ui/app/MediaControls.h"

#include "foundation/Dispatch.h"
#include "foundation/Log.h"

#include <dbus/dbus.h>

#include <cstring>
#include <utility>

namespace ui {

namespace {

constexpr const char* kRoot = "org.mpris.MediaPlayer2";
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

const char* kIntrospection =
    "<node><interface name='org.mpris.MediaPlayer2'>"
    "<method name='Raise'/><method name='Quit'/>"
    "<property name='Identity' type='s' access='read'/>"
    "<property name='CanQuit' type='b' access='read'/>"
    "<property name='CanRaise' type='b' access='read'/>"
    "<property name='HasTrackList' type='b' access='read'/></interface>"
    "<interface name='org.mpris.MediaPlayer2.Player'>"
    "<method name='Play'/><method name='Pause'/><method name='PlayPause'/><method name='Stop'/>"
    "<method name='Next'/><method name='Previous'/>"
    "<property name='PlaybackStatus' type='s' access='read'/>"
    "<property name='CanPlay' type='b' access='read'/>"
    "<property name='CanPause' type='b' access='read'/>"
    "<property name='CanGoNext' type='b' access='read'/>"
    "<property name='CanGoPrevious' type='b' access='read'/>"
    "<property name='CanControl' type='b' access='read'/></interface>"
    "<interface name='org.freedesktop.DBus.Properties'>"
    "<method name='Get'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='v' direction='out'/></method>"
    "<method name='GetAll'><arg type='s' direction='in'/><arg type='a{sv}' direction='out'/>"
    "</method></interface>"
    "<interface name='org.freedesktop.DBus.Introspectable'><method name='Introspect'>"
    "<arg type='s' direction='out'/></method></interface></node>";

struct Property
{
    const char* interface;
    const char* name;
    bool isString;
    const char* text;
    dbus_bool_t flag;
};

const Property kProps[] = {
    {kRoot, "Identity", true, "Tembrix", false},
    {kRoot, "CanQuit", false, nullptr, false},
    {kRoot, "CanRaise", false, nullptr, false},
    {kRoot, "HasTrackList", false, nullptr, false},
    {kPlayer, "PlaybackStatus", true, "Stopped", false},
    {kPlayer, "CanPlay", false, nullptr, true},
    {kPlayer, "CanPause", false, nullptr, true},
    {kPlayer, "CanGoNext", false, nullptr, true},
    {kPlayer, "CanGoPrevious", false, nullptr, true},
    {kPlayer, "CanControl", false, nullptr, true},
};

void appendVariant(DBusMessageIter& into, const Property& p)
{
    DBusMessageIter v;
    dbus_message_iter_open_container(&into, DBUS_TYPE_VARIANT, p.isString ? "s" : "b", &v);
    if (p.isString)
        dbus_message_iter_append_basic(&v, DBUS_TYPE_STRING, &p.text);
    else
        dbus_message_iter_append_basic(&v, DBUS_TYPE_BOOLEAN, &p.flag);
    dbus_message_iter_close_container(&into, &v);
}

DBusMessage* properties(DBusMessage* msg, bool all)
{
    const char* iface = nullptr;
    const char* name = nullptr;
    bool ok = all ? dbus_message_get_args(msg, nullptr, DBUS_TYPE_STRING, &iface, DBUS_TYPE_INVALID)
                  : dbus_message_get_args(msg, nullptr, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING,
                                          &name, DBUS_TYPE_INVALID);
    if (!ok) return dbus_message_new_error(msg, DBUS_ERROR_INVALID_ARGS, "bad arguments");
    DBusMessage* reply = dbus_message_new_method_return(msg);
    DBusMessageIter it;
    dbus_message_iter_init_append(reply, &it);
    if (all) {
        DBusMessageIter dict;
        dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dict);
        for (const auto& p : kProps) {
            if (std::strcmp(p.interface, iface) != 0) continue;
            DBusMessageIter entry;
            dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
            dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &p.name);
            appendVariant(entry, p);
            dbus_message_iter_close_container(&dict, &entry);
        }
        dbus_message_iter_close_container(&it, &dict);
        return reply;
    }
    for (const auto& p : kProps)
        if (std::strcmp(p.interface, iface) == 0 && std::strcmp(p.name, name) == 0) {
            appendVariant(it, p);
            return reply;
        }
    dbus_message_unref(reply);
    return dbus_message_new_error(msg, DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
}

DBusHandlerResult handle(DBusConnection* c, DBusMessage* msg, void* data)
{
    auto* self = static_cast<MediaControls*>(data);
    static const std::pair<const char*, RemoteControlEvent> commands[] = {
        {"Play", RemoteControlEvent::Play},
        {"Pause", RemoteControlEvent::Pause},
        {"PlayPause", RemoteControlEvent::TogglePlayPause},
        {"Stop", RemoteControlEvent::Stop},
        {"Next", RemoteControlEvent::NextTrack},
        {"Previous", RemoteControlEvent::PreviousTrack},
    };
    DBusMessage* reply = nullptr;
    for (auto& [name, e] : commands)
        if (dbus_message_is_method_call(msg, kPlayer, name)) {
            self->command(e);
            reply = dbus_message_new_method_return(msg);
        }
    if (!reply && (dbus_message_is_method_call(msg, kRoot, "Raise") ||
                   dbus_message_is_method_call(msg, kRoot, "Quit")))
        reply = dbus_message_new_method_return(msg);
    if (!reply && dbus_message_is_method_call(msg, kProperties, "Get"))
        reply = properties(msg, false);
    if (!reply && dbus_message_is_method_call(msg, kProperties, "GetAll"))
        reply = properties(msg, true);
    if (!reply &&
        dbus_message_is_method_call(msg, "org.freedesktop.DBus.Introspectable", "Introspect")) {
        reply = dbus_message_new_method_return(msg);
        dbus_message_append_args(reply, DBUS_TYPE_STRING, &kIntrospection, DBUS_TYPE_INVALID);
    }
    if (!reply) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    dbus_connection_send(c, reply, nullptr);
    dbus_message_unref(reply);
    return DBUS_HANDLER_RESULT_HANDLED;
}

} // namespace

std::unique_ptr<MediaControls>
MediaControls::start(std::function<void(RemoteControlEvent)> onCommand,
                     const std::string& busAddress)
{
    DBusError err;
    dbus_error_init(&err);
    DBusConnection* c = nullptr;
    if (busAddress.empty()) {
        c = dbus_bus_get_private(DBUS_BUS_SESSION, &err);
    } else {
        c = dbus_connection_open_private(busAddress.c_str(), &err);
        if (c && !dbus_bus_register(c, &err)) {
            dbus_connection_close(c);
            dbus_connection_unref(c);
            c = nullptr;
        }
    }
    if (!c) {
        fnd::log(std::string("media controls: no session bus: ") +
                 (err.message ? err.message : ""));
        dbus_error_free(&err);
        return nullptr;
    }
    dbus_connection_set_exit_on_disconnect(c, false);
    int got = dbus_bus_request_name(c, kBusName, DBUS_NAME_FLAG_DO_NOT_QUEUE, &err);
    std::unique_ptr<MediaControls> m(new MediaControls);
    m->conn = c;
    m->deliver = std::move(onCommand);
    static const DBusObjectPathVTable table = {nullptr, handle, nullptr, nullptr, nullptr, nullptr};
    if (got != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER ||
        !dbus_connection_try_register_object_path(c, kObjectPath, &table, m.get(), &err)) {
        fnd::log(std::string("media controls: cannot publish the player: ") +
                 (err.message ? err.message : "the name is taken"));
        dbus_error_free(&err);
        return nullptr; // the destructor closes the connection
    }
    m->worker = std::thread([raw = m.get()] {
        while (!raw->stopping && dbus_connection_read_write_dispatch(raw->conn, 100)) {
        }
    });
    return m;
}

MediaControls::~MediaControls()
{
    stopping = true;
    if (worker.joinable()) worker.join();
    if (conn) {
        dbus_connection_close(conn);
        dbus_connection_unref(conn);
    }
}

void MediaControls::command(RemoteControlEvent e)
{
    fnd::mainQueue().async([fn = deliver, e] {
        if (fn) fn(e);
    });
}

} // namespace ui
