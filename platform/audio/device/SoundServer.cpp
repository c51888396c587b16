/*
 * Asks the PulseAudio server for its default sink and maps the answer to a session port. The query
 * runs its own main loop on the calling thread: once the context is ready it requests the server
 * info, whose callback requests the sink by name, whose callback fills a Query on the caller's
 * stack. A failure or the deadline ends the loop, and the result is empty unless the sink had
 * arrived. The mapping itself needs no server.
 */
#include "audio/device/SoundServer.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>

#include <algorithm>
#include <chrono>

namespace audio {

namespace {

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

struct Query
{
    std::optional<SinkDescription> sink;
    bool done = false;
};

void onSink(pa_context*, const pa_sink_info* info, int eol, void* user)
{
    auto* q = static_cast<Query*>(user);
    // The sink comes in one call with `eol` 0, and a further call with `eol` set ends the list; a
    // negative `eol` reports an error. Only that last call ends the wait.
    if (eol != 0 || !info) {
        q->done = true;
        return;
    }
    SinkDescription d;
    // The strings belong to the library and last only for this callback, so they are copied.
    if (info->name) d.sinkName = info->name;
    if (const char* bus = pa_proplist_gets(info->proplist, PA_PROP_DEVICE_BUS)) d.bus = bus;
    if (const pa_sink_port_info* port = info->active_port) {
        if (port->name) d.portName = port->name;
        if (port->description) d.portDescription = port->description;
        d.portType = port->type;
    }
    q->sink = std::move(d);
}

void onServer(pa_context* c, const pa_server_info* info, void* user)
{
    auto* q = static_cast<Query*>(user);
    if (!info || !info->default_sink_name) {
        q->done = true;
        return;
    }
    if (pa_operation* op = pa_context_get_sink_info_by_name(c, info->default_sink_name, onSink, q))
        pa_operation_unref(op);
    else
        q->done = true;
}

} // namespace

std::optional<SinkDescription> queryDefaultSink(double timeoutSeconds)
{
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop) return std::nullopt;
    pa_context* ctx = pa_context_new(pa_mainloop_get_api(loop), "Tembrix");
    Query q;
    if (ctx && pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        // The machine's clock: the sound server does not follow the app's (virtual) clock.
        using Clock = std::chrono::steady_clock;
        const auto deadline =
            Clock::now() + std::chrono::microseconds(int64_t(std::max(0.0, timeoutSeconds) * 1e6));
        // The context stays ready on later passes; without this flag each of them would send the
        // request again.
        bool asked = false;
        while (!q.done) {
            const pa_context_state_t st = pa_context_get_state(ctx);
            if (st == PA_CONTEXT_FAILED || st == PA_CONTEXT_TERMINATED) break;
            if (st == PA_CONTEXT_READY && !asked) {
                asked = true;
                if (pa_operation* op = pa_context_get_server_info(ctx, onServer, &q))
                    pa_operation_unref(op);
                else
                    break;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
            if (left.count() <= 0) break;
            // Waits no longer than the time left. Dispatch runs the callbacks on this thread, so
            // `q` needs no lock.
            if (pa_mainloop_prepare(loop, int(left.count())) < 0 || pa_mainloop_poll(loop) < 0 ||
                pa_mainloop_dispatch(loop) < 0)
                break;
        }
        pa_context_disconnect(ctx);
    }
    // The context uses the loop's API, so it is released before the loop is freed.
    if (ctx) pa_context_unref(ctx);
    pa_mainloop_free(loop);
    return q.sink;
}

SessionPort sessionPortFor(const SinkDescription& sink)
{
    const std::string name = sink.portDescription.empty() ? sink.sinkName : sink.portDescription;
    // Tested before the headphone ports, since a Bluetooth sink may also have a headset port and
    // would be reported as "Headphones". The name prefix catches a sink that does not state its
    // bus.
    if (sink.bus == "bluetooth" || sink.sinkName.rfind("bluez_", 0) == 0) {
        const bool handsFree = contains(sink.sinkName, "head_unit") ||
                               contains(sink.portName, "handsfree") ||
                               sink.portType == PA_DEVICE_PORT_TYPE_HANDSFREE;
        return {handsFree ? "BluetoothHFP" : "BluetoothA2DPOutput", name};
    }
    if (sink.portType == PA_DEVICE_PORT_TYPE_HEADPHONES ||
        sink.portType == PA_DEVICE_PORT_TYPE_HEADSET || contains(sink.portName, "headphone") ||
        contains(sink.portName, "headset"))
        return {"Headphones", name};
    return {"Speaker", name.empty() ? "Speaker" : name};
}

} // namespace audio
