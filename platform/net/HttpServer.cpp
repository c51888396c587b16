/*
 * Runs an HTTP server on libmicrohttpd and answers requests through registered handlers. A
 * connection passes acceptPeer, then connectionChanged enters it in ConnectionWatch, whose own
 * thread shuts down the sockets of peers with an overdue request head. The library calls answer
 * several times for one request, with an Exchange holding the progress: the first call admits the
 * request from its head, later ones feed the body to iteratePost, and the last one dispatches it
 * and queues the reply. The function completed then deletes the Exchange. Apart from acceptPeer,
 * the callbacks share one HttpServer::State, which must outlive the daemon.
 */
#include "net/HttpServer.h"

#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/Uuid.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

namespace net {

namespace fs = std::filesystem;

// The query wins over the form: with "?a=1" and a form field a=2 the result is "1". An empty query
// value still hides a form field of the same name.
std::string ServerRequest::argument(const std::string& name) const
{
    if (auto it = query.find(name); it != query.end()) return it->second;
    if (auto it = form.find(name); it != form.end()) return it->second;
    return {};
}

// The name is looked up as given, so "Host" finds nothing where "host" does: collectHeader stores
// the names in lower case.
std::string ServerRequest::header(const std::string& lowerName) const
{
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

ServerReply ServerReply::text(int status, std::string body)
{
    ServerReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

ServerReply ServerReply::json(std::string body)
{
    ServerReply r;
    r.contentType = "application/json; charset=utf-8";
    r.body = std::move(body);
    return r;
}

// Nothing is opened here. queueReply opens the path when the reply is sent, and a path that cannot
// be opened or is no regular file becomes a 404 there.
ServerReply ServerReply::ofFile(fs::path file, std::string contentType)
{
    ServerReply r;
    r.file = std::move(file);
    r.contentType = std::move(contentType);
    return r;
}

ServerReply ServerReply::ofOpenFile(int descriptor, std::string contentType)
{
    ServerReply r;
    // The reply owns the descriptor from here on. Copies of the reply share it and the last one to
    // go closes it, so the caller must not close it as well.
    r.openFile = std::shared_ptr<const int>(new int(descriptor), [](const int* fd) {
        ::close(*fd);
        delete fd;
    });
    r.contentType = std::move(contentType);
    return r;
}

namespace {

// Gives an empty string for a null address or another address family, since the buffer starts
// zeroed. ConnectionWatch counts connections by this text, so peers without an address are counted
// as one.
std::string peerText(const sockaddr* a)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (!a) return {};
    if (a->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
    else if (a->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, text,
                  sizeof text);
    return text;
}

// Keeps the open connections in check: cuts those whose request head has not arrived by its
// deadline, and holds those without a trusted request to their share of the slots, so that a
// few peers that open connections and never finish them cannot take them all. A connection is
// cut by shutting its socket down, which ends it on the server's threads.
class ConnectionWatch
{
public:
    void start(const ServerLimits& limits)
    {
        // Held as seconds in a double, to be added to fnd::now: the default of 10 s gives 10.0.
        deadline = std::chrono::duration<double>(limits.headDeadline).count();
        untrustedShare = std::min(limits.untrustedConnections, limits.connections);
        slots = limits.connections;
        stopping = false;
        thread = std::thread([this] { run(); });
    }
    void stop()
    {
        {
            // The flag changes under the lock, so run cannot test it, miss the wake-up and then
            // wait for good.
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
        // Cleared without the lock, which needs the watch thread joined and the daemon stopped, so
        // that no callback can reach the map any more.
        open.clear();
    }
    void opened(MHD_Connection* connection)
    {
        auto* fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        auto* address = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        // Without a socket there is nothing to shut down, so such a connection is not watched. The
        // other methods ignore a connection they do not find.
        if (!fd) return;
        {
            std::lock_guard lock(mutex);
            Held& held = open[connection];
            held.fd = fd->connect_fd;
            held.peer = address ? peerText(address->client_addr) : std::string();
            held.order = ++opening;
            held.headDue = fnd::now() + deadline;
            // The entry must be complete by now: makeRoom groups by peer and compares the order,
            // and it counts the new connection too.
            makeRoom(connection);
        }
        // The watch thread may be waiting without a time limit, or for a later deadline, and has
        // to work out its next wait again.
        wake.notify_all();
    }
    // The connection is about to close its socket.
    void closed(MHD_Connection* connection)
    {
        // Taking the entry out under the lock before the socket closes keeps cut from shutting
        // down a descriptor number that the system has since given to something else.
        std::lock_guard lock(mutex);
        open.erase(connection);
    }
    // From now on the open connection's next head is awaited.
    void await(MHD_Connection* connection)
    {
        {
            std::lock_guard lock(mutex);
            auto it = open.find(connection);
            if (it == open.end()) return;
            it->second.awaitingHead = true;
            it->second.headDue = fnd::now() + deadline;
        }
        wake.notify_all();
    }
    // The head arrived.
    void arrived(MHD_Connection* connection)
    {
        std::lock_guard lock(mutex);
        if (auto it = open.find(connection); it != open.end()) it->second.awaitingHead = false;
    }
    // Whether the connection's latest request was trusted; it keeps its slot until its next one.
    void trust(MHD_Connection* connection, bool trusted)
    {
        std::lock_guard lock(mutex);
        if (auto it = open.find(connection); it != open.end()) it->second.trusted = trusted;
    }

private:
    // What the watch knows of one open connection. An entry lives from opened to closed, and the
    // mutex guards it.
    struct Held
    {
        int fd = -1;
        std::string peer;
        // Rises by one with each opening; a lower number means an older connection.
        uint64_t order = 0;
        // True from the start, as a new connection owes its first request head.
        bool awaitingHead = true;
        double headDue = 0;
        bool trusted = false;
        // The socket is shut down but not yet closed. Such an entry no longer counts towards the
        // limits and is not chosen again.
        bool cut = false;
    };

    // Needs the lock held, which keeps the entry, and with it the descriptor, from going away
    // during the call.
    void cut(Held& held)
    {
        // The socket stays open until the connection is forgotten.
        ::shutdown(held.fd, SHUT_RDWR);
        held.cut = true;
    }

    // Called with the lock held for a new connection, once it is in `open`: while the untrusted
    // connections pass their share, or more connections are open than there are slots, one
    // untrusted one goes, the oldest of the peer that holds the most. The new connection stays
    // unless nothing else can go, as its head may yet show it trusted.
    void makeRoom(MHD_Connection* newest)
    {
        // Each round counts afresh and cuts one connection at most, until the limits hold. With a
        // share of 8 and nine untrusted connections, four from peer A, three from B and two from
        // C, the oldest of A goes; the next round counts eight and returns.
        for (;;) {
            size_t alive = 0, untrusted = 0;
            std::map<std::string, size_t> byPeer;
            for (const auto& [connection, held] : open) {
                if (held.cut) continue;
                ++alive;
                if (held.trusted) continue;
                ++untrusted;
                ++byPeer[held.peer];
            }
            const bool overSlots = alive > slots;
            if (untrusted <= untrustedShare && !overSlots) return;
            Held* victim = nullptr;
            for (auto& [connection, held] : open) {
                if (connection == newest || held.cut || held.trusted) continue;
                // More connections from the same peer come first, and age decides between equals.
                // The byPeer counts include the newest connection, so a peer's own new connection
                // can cost it an older one.
                if (!victim || byPeer[held.peer] > byPeer[victim->peer] ||
                    (byPeer[held.peer] == byPeer[victim->peer] && held.order < victim->order))
                    victim = &held;
            }
            // Reached when the other live connections are all trusted. With 16 slots taken by
            // trusted ones, the seventeenth connection itself is cut; if only the untrusted share
            // is passed, it stays.
            if (!victim && overSlots) victim = &open[newest];
            if (!victim || victim->cut) return;
            cut(*victim);
        }
    }

    // Body of the watch thread. It cuts what is overdue, then sleeps until the nearest deadline
    // left or until it is woken. The mutex is held except while waiting, so the callbacks get
    // their turn then.
    void run()
    {
        std::unique_lock lock(mutex);
        while (!stopping) {
            double next = std::numeric_limits<double>::infinity();
            const double now = fnd::now();
            for (auto& [connection, held] : open) {
                // Trust does not matter here: a trusted connection that is kept alive must also
                // send its next head in time.
                if (!held.awaitingHead || held.cut) continue;
                if (held.headDue <= now)
                    cut(held);
                else
                    next = std::min(next, held.headDue);
            }
            // No head is awaited, so there is no deadline to sleep for. An infinite duration could
            // not be converted for wait_for, so this waits for a wake-up alone.
            if (next == std::numeric_limits<double>::infinity()) {
                wake.wait(lock);
                continue;
            }
            // A virtual clock moves without waking this thread: it is looked at now and then.
            double wait = next - now;
            if (fnd::VirtualClock::isEnabled()) wait = std::min(wait, 0.02);
            wake.wait_for(lock, std::chrono::duration<double>(wait));
        }
    }

    double deadline = 0;
    size_t untrustedShare = 0;
    size_t slots = 0;
    std::mutex mutex;
    std::condition_variable wake;
    // Guarded by the mutex, as the connection threads and the watch thread both use it.
    std::map<MHD_Connection*, Held> open;
    uint64_t opening = 0;
    bool stopping = false;
    std::thread thread;
};

} // namespace

// Handed to the library as a raw pointer. The connection threads read the limits, routes and
// handlers without a lock, so these must not change while the daemon runs.
struct HttpServer::State
{
    ServerLimits limits;
    std::map<std::pair<std::string, std::string>, Handler> routes;
    Handler fallback;
    fs::path uploadFolder = fs::temp_directory_path();
    std::function<Admission(const ServerRequest&)> admission;
    MHD_Daemon* daemon = nullptr;
    uint16_t port = 0;
    // Atomic because stop sets it on the caller's thread while connection threads in the middle of
    // an upload read it.
    std::atomic<bool> stopping{false};
    ConnectionWatch connections;
};

namespace {

// One request in progress: its body streams in through the post processor.
struct Exchange
{
    HttpServer::State* server = nullptr;
    ServerRequest request;
    MHD_PostProcessor* post = nullptr;
    // Largest body in bytes, chosen in answer from the admission; received is held against it.
    uint64_t limit = 0;
    uint64_t received = 0;
    bool fileParts = false;
    // Comes from the admission and is let go when the Exchange is deleted, after the request has
    // ended.
    std::shared_ptr<void> hold;
    std::optional<ServerReply> refusal; // a part broke a limit or was not welcome
    FILE* openFile = nullptr;
    std::string openKey; // the field whose value is being collected
    bool openIsFile = false;

    ~Exchange()
    {
        // The post processor calls iteratePost with this object, so it goes first, while the rest
        // of the object is still whole.
        if (post) MHD_destroy_post_processor(post);
        if (openFile) std::fclose(openFile);
        std::error_code ec;
        // Covers requests that broke off before their handler ran. Files already moved or removed
        // only set the error code, which is ignored.
        for (const auto& f : request.files)
            fs::remove(f.temporaryPath, ec);
    }

    void closeOpenFile()
    {
        // The pointer is cleared so that neither a later part nor the destructor closes the file a
        // second time.
        if (openFile) std::fclose(openFile);
        openFile = nullptr;
    }
};

// Builds the library's response and queues it. A file reply whose descriptor is missing or is no
// regular file is sent as a 404; that nested call ends at once, as a text reply names no file.
MHD_Result queueReply(MHD_Connection* connection, const ServerReply& reply)
{
    MHD_Response* response = nullptr;
    if (!reply.file.empty() || reply.openFile) {
        // The library closes the descriptor it is given, so an open file is duplicated and the
        // reply keeps its own. For a path, O_NONBLOCK keeps the open from hanging on a named pipe,
        // which the S_ISREG test then turns down.
        const int fd = reply.openFile ? ::fcntl(*reply.openFile, F_DUPFD_CLOEXEC, 0)
                                      : ::open(reply.file.c_str(),
                                               O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        struct stat st
        {
        };
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            response = MHD_create_response_from_fd(uint64_t(st.st_size), fd);
        } else {
            if (fd >= 0) ::close(fd);
            return queueReply(connection, ServerReply::text(404, "Not found"));
        }
    } else {
        // The body is copied because the reply may be gone before the library has sent it.
        response = MHD_create_response_from_buffer(reply.body.size(),
                                                   const_cast<char*>(reply.body.data()),
                                                   MHD_RESPMEM_MUST_COPY);
    }
    if (!response) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
    for (const auto& [name, value] : reply.headers)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    const MHD_Result r = MHD_queue_response(connection, unsigned(reply.status), response);
    // Drops only this function's hold on the response; the queued connection has its own until the
    // sending is done.
    MHD_destroy_response(response);
    return r;
}

// A repeated argument keeps its last value: "?a=1&a=2" gives "2". An argument without a value is
// stored as empty.
MHD_Result collectArgument(void* cls, MHD_ValueKind, const char* key, const char* value)
{
    auto* request = static_cast<ServerRequest*>(cls);
    if (key) request->query[key] = value ? value : "";
    return MHD_YES;
}

MHD_Result collectHeader(void* cls, MHD_ValueKind, const char* key, const char* value)
{
    auto* request = static_cast<ServerRequest*>(cls);
    if (!key) return MHD_YES;
    std::string name = key;
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    auto [it, added] = request->headers.try_emplace(name, value ? value : "");
    // Cookies are joined with "; ", the separator they use within one header, so a reader can
    // split the result as if it had come in one line.
    if (!added) it->second += (name == "cookie" ? "; " : ", ") + std::string(value ? value : "");
    return MHD_YES;
}

ServerReply fileRefused()
{
    return ServerReply::text(400, "This request takes no file");
}

// Called by the post processor for each piece of a part, so one field or file may take many calls.
// MHD_NO stops the parsing; a refusal set before it tells answer which reply to send, and without
// one answer cuts the connection.
MHD_Result iteratePost(void* cls, MHD_ValueKind, const char* key, const char* filename,
                       const char* contentType, const char*, const char* data, uint64_t off,
                       size_t size)
{
    auto* x = static_cast<Exchange*>(cls);
    if (x->refusal || x->server->stopping) return MHD_NO;
    const std::string name = key ? key : "";
    const bool isFile = filename != nullptr;
    // A new part starts at offset 0, or when the key changes.
    if (off == 0 || name != x->openKey || isFile != x->openIsFile) {
        x->closeOpenFile();
        x->openKey = name;
        x->openIsFile = isFile;
        if (isFile) {
            if (!x->fileParts) {
                x->refusal = fileRefused();
                return MHD_NO;
            }
            ReceivedFile f;
            f.field = name;
            f.fileName = filename;
            f.contentType = contentType ? contentType : "";
            // The name is made here and never from the peer's file name, which is kept only as
            // text in the request.
            f.temporaryPath = x->server->uploadFolder / ("upload-" + fnd::makeUuid() + ".part");
            // The "x" mode fails if the file exists. The entry joins request.files only after this
            // succeeds, so the clean-up removes only files created here.
            x->openFile = std::fopen(f.temporaryPath.c_str(), "wbx");
            if (!x->openFile) {
                fnd::log("http server: cannot write " + f.temporaryPath.string());
                x->refusal = ServerReply::text(500, "The file cannot be written");
                return MHD_NO;
            }
            x->request.files.push_back(std::move(f));
        } else {
            // A repeated text field starts over, so its last value stays.
            x->request.form[name].clear();
        }
    }
    // Comes after the part was set up, so an empty field is still present in the form and an empty
    // file still has its temporary file.
    if (size == 0) return MHD_YES;
    if (isFile) {
        if (std::fwrite(data, 1, size, x->openFile) != size) {
            x->refusal = ServerReply::text(500, "The file cannot be written");
            return MHD_NO;
        }
        x->request.files.back().size += size;
    } else {
        std::string& value = x->request.form[name];
        // The limit applies to the whole field, not to one piece: with 65536 allowed, 65000 bytes
        // held and 536 more fit, while 537 more are refused.
        if (value.size() + size > x->server->limits.fieldBytes) {
            x->refusal = ServerReply::text(413, "A part is too large");
            return MHD_NO;
        }
        value.append(data, size);
    }
    return MHD_YES;
}

// Tries the exact route, then the fallback, then answers 404. A std::exception from a handler
// becomes a 500 here, as it must not unwind into the C library that called answer.
ServerReply dispatch(const HttpServer::State& s, const ServerRequest& request)
{
    try {
        if (auto it = s.routes.find({request.method, request.path}); it != s.routes.end())
            return it->second(request);
        if (s.fallback) return s.fallback(request);
        return ServerReply::text(404, "Not found");
    } catch (const std::exception& e) {
        fnd::log(std::string("http server: handler failed: ") + e.what());
        return ServerReply::text(500, "Internal error");
    }
}

Admission admit(const HttpServer::State& s, const ServerRequest& request)
{
    // Without an admission function the trusted flag keeps its default of false, so every
    // connection then counts towards the untrusted share.
    if (s.admission) return s.admission(request);
    Admission a;
    a.fileBytes = s.limits.bodyBytes;
    return a;
}

MHD_Result answer(void* cls, MHD_Connection* connection, const char* url, const char* method,
                  const char*, const char* uploadData, size_t* uploadDataSize, void** context)
{
    auto* s = static_cast<HttpServer::State*>(cls);
    auto* x = static_cast<Exchange*>(*context);
    // An empty context marks the first call for a request: the head has been read, the body has
    // not. Storing the Exchange there lets the later calls and completed find it.
    if (!x) {
        s->connections.arrived(connection);
        x = new Exchange();
        *context = x;
        x->server = s;
        x->request.method = method;
        x->request.path = url;
        if (auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS))
            x->request.peer = peerText(info->client_addr);
        // With a null callback this only counts the header lines, so too many are refused before
        // any is copied.
        const int lines = MHD_get_connection_values(connection, MHD_HEADER_KIND, nullptr, nullptr);
        if (lines < 0 || size_t(lines) > s->limits.headerLines) {
            // The connection may still count as trusted from its previous request, so this is set
            // back on the refusal too.
            s->connections.trust(connection, false);
            return queueReply(connection, ServerReply::text(431, "The request head is too large"));
        }
        MHD_get_connection_values(connection, MHD_HEADER_KIND, collectHeader, &x->request);
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, collectArgument, &x->request);
        Admission admission = admit(*s, x->request);
        s->connections.trust(connection, admission.trusted && !admission.refusal);
        if (admission.refusal) return queueReply(connection, *admission.refusal);
        x->hold = std::move(admission.hold);
        x->fileParts = admission.fileBytes > 0;
        // An admission of 10 GiB with bodyBytes at 4 GiB gives 4 GiB; an admission of 0 gives
        // formBytes, 64 KiB by default.
        x->limit =
            x->fileParts ? std::min(admission.fileBytes, s->limits.bodyBytes) : s->limits.formBytes;
        const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                         MHD_HTTP_HEADER_CONTENT_LENGTH);
        // Turns down a body by its declared length before it is read. A chunked body declares none
        // and is held to the limit by the running count below.
        if (length && std::strtoull(length, nullptr, 10) > x->limit)
            return queueReply(connection,
                              ServerReply::text(413, x->fileParts ? "The file is too large"
                                                                  : "The request is too large"));
        // The pointer stays null for other methods and for content types the post processor does
        // not know. Such a body is still counted, but its bytes are dropped.
        if (std::strcmp(method, "POST") == 0)
            x->post = MHD_create_post_processor(connection, 64 * 1024, iteratePost, x);
        return MHD_YES;
    }
    // A call with data brings one piece of the body. Setting the size to 0 afterwards tells the
    // library that all of it was used.
    if (*uploadDataSize > 0) {
        x->received += *uploadDataSize;
        if (x->received > x->limit || s->stopping) return MHD_NO; // cuts the connection
        if (x->post && MHD_post_process(x->post, uploadData, *uploadDataSize) != MHD_YES) {
            // A refused part is answered once the rest of the body has been passed over.
            if (!x->refusal) return MHD_NO;
        }
        *uploadDataSize = 0;
        return MHD_YES;
    }
    // No more body follows. Closing the file writes out what is still buffered, so the handler
    // finds the last upload complete on disk.
    x->closeOpenFile();
    if (x->refusal) return queueReply(connection, *x->refusal);
    const ServerReply reply = dispatch(*s, x->request);
    // What the handler did not keep is gone before the peer hears the reply.
    std::error_code ec;
    // This comes before queueReply opens any file, so a reply that names an upload's temporary
    // path would find it gone; a handler must move the file first.
    for (const auto& f : x->request.files)
        fs::remove(f.temporaryPath, ec);
    return queueReply(connection, reply);
}

void completed(void* cls, MHD_Connection* connection, void** context,
               MHD_RequestTerminationCode code)
{
    // Also runs for a request that broke off, and deleting a null context does nothing. The
    // Exchange takes its temporary files and its hold with it.
    delete static_cast<Exchange*>(*context);
    *context = nullptr;
    // A connection kept alive waits for its next head.
    if (code == MHD_REQUEST_TERMINATED_COMPLETED_OK)
        static_cast<HttpServer::State*>(cls)->connections.await(connection);
}

void connectionChanged(void* cls, MHD_Connection* connection, void**,
                       MHD_ConnectionNotificationCode code)
{
    auto& connections = static_cast<HttpServer::State*>(cls)->connections;
    if (code == MHD_CONNECTION_NOTIFY_STARTED)
        connections.opened(connection);
    else
        connections.closed(connection);
}

// Whether the peer is this machine, reaching the server through one of its own addresses.
bool isOwnAddress(const sockaddr* address)
{
    ifaddrs* list = nullptr;
    // If the interfaces cannot be listed the answer is no, and acceptPeer then relies on the
    // address ranges alone.
    if (!address || getifaddrs(&list) != 0) return false;
    bool own = false;
    for (ifaddrs* i = list; i && !own; i = i->ifa_next) {
        // An interface may have no address at all, so the pointer is tested before its family is
        // read.
        if (!i->ifa_addr || i->ifa_addr->sa_family != address->sa_family) continue;
        if (address->sa_family == AF_INET)
            own = reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr ==
                  reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
        else if (address->sa_family == AF_INET6)
            own = std::memcmp(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr,
                              &reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr,
                              sizeof(in6_addr)) == 0;
    }
    freeifaddrs(list);
    return own;
}

MHD_Result acceptPeer(void*, const sockaddr* address, socklen_t)
{
    return HttpServer::isLocalNetworkPeer(address) || isOwnAddress(address) ? MHD_YES : MHD_NO;
}

} // namespace

HttpServer::HttpServer(ServerLimits limits) : state(std::make_shared<State>())
{
    state->limits = limits;
}

HttpServer::~HttpServer()
{
    stop();
}

void HttpServer::route(const std::string& method, const std::string& path, Handler handler)
{
    state->routes[{method, path}] = std::move(handler);
}

void HttpServer::setFallback(Handler handler)
{
    state->fallback = std::move(handler);
}

void HttpServer::setUploadFolder(fs::path folder)
{
    state->uploadFolder = std::move(folder);
}

void HttpServer::setAdmission(std::function<Admission(const ServerRequest&)> admission)
{
    state->admission = std::move(admission);
}

ServerReply HttpServer::respond(const ServerRequest& request) const
{
    // The admission stays alive until the function returns, so its hold covers the handler's run
    // as it does for a request from the network. Size limits are not applied here, and the
    // request's files are left to the caller.
    const Admission admission = admit(*state, request);
    if (admission.refusal) return *admission.refusal;
    if (!request.files.empty() && admission.fileBytes == 0) return fileRefused();
    return dispatch(*state, request);
}

fnd::Status HttpServer::start(const std::string& address, uint16_t port)
{
    if (state->daemon) return fnd::Status::failure("the server is running");
    sockaddr_storage storage{};
    // A thread for each connection, waiting with poll(): a peer's end of data is never missed,
    // and a slow handler holds up only its own peer.
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION | MHD_USE_POLL;
    // The text is tried as IPv4 first and then as IPv6. Host names match neither and are refused.
    if (auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
    } else if (auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
               inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        flags |= MHD_USE_IPv6;
    } else {
        return fnd::Status::failure("not an IP address: " + address);
    }
    state->stopping = false;
    // The watch starts before the daemon, since the first connection may be reported before
    // MHD_start_daemon returns.
    state->connections.start(state->limits);
    // The watch holds the open connections to the limits; the server's own limit leaves room
    // beside them for the connections it has cut that are still closing.
    const unsigned accepted = state->limits.connections + state->limits.untrustedConnections;
    state->daemon = MHD_start_daemon(
        flags, port, acceptPeer, nullptr, answer, state.get(), MHD_OPTION_SOCK_ADDR, &storage,
        MHD_OPTION_CONNECTION_LIMIT, accepted, MHD_OPTION_PER_IP_CONNECTION_LIMIT,
        state->limits.connectionsPerPeer, MHD_OPTION_CONNECTION_TIMEOUT, state->limits.idleSeconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, state->limits.headerBytes * 2,
        MHD_OPTION_NOTIFY_COMPLETED, completed, state.get(), MHD_OPTION_NOTIFY_CONNECTION,
        connectionChanged, state.get(), MHD_OPTION_END);
    if (!state->daemon) {
        // The watch thread must be joined here: starting again would assign over a running
        // std::thread, which ends the process.
        state->connections.stop();
        return fnd::Status::failure("cannot listen on " + address + ":" + std::to_string(port));
    }
    state->port = port;
    // Asks the socket for its real port, which matters when port 0 left the choice to the kernel.
    // If that fails, the requested number stays.
    if (auto* info = MHD_get_daemon_info(state->daemon, MHD_DAEMON_INFO_LISTEN_FD)) {
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        if (getsockname(info->listen_fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0)
            state->port = ntohs(bound.ss_family == AF_INET
                                    ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                    : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    }
    return fnd::Status::success();
}

void HttpServer::stop()
{
    // Makes a second call harmless, such as the destructor's after an explicit stop.
    if (!state->daemon) return;
    state->stopping = true;
    // Waits for the connection threads, so a handler must not call stop. It comes before the watch
    // is stopped, because closing connections still report to it.
    MHD_stop_daemon(state->daemon);
    state->connections.stop();
    state->daemon = nullptr;
    state->port = 0;
}

bool HttpServer::running() const
{
    return state->daemon != nullptr;
}

uint16_t HttpServer::port() const
{
    return state->port;
}

bool HttpServer::isLocalNetworkPeer(const sockaddr* address)
{
    if (!address) return false;
    auto v4Local = [](uint32_t a) {
        return (a >> 24) == 127 || (a >> 24) == 10 || (a >> 20) == (172u << 4 | 1) ||
               (a >> 16) == (192u << 8 | 168) || (a >> 16) == (169u << 8 | 254);
    };
    if (address->sa_family == AF_INET)
        return v4Local(ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr));
    if (address->sa_family != AF_INET6) return false;
    const auto& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
    // An IPv4 peer on an IPv6 socket appears in this form, with its address in the last 4 of the
    // 16 bytes. It is judged by the IPv4 ranges.
    if (IN6_IS_ADDR_V4MAPPED(&a)) {
        uint32_t v4 = 0;
        std::memcpy(&v4, a.s6_addr + 12, 4);
        return v4Local(ntohl(v4));
    }
    const bool uniqueLocal = (a.s6_addr[0] & 0xfe) == 0xfc;
    // Only the top two bits of the second byte count, so fe80 to febf pass and fec0 does not.
    const bool linkLocal = a.s6_addr[0] == 0xfe && (a.s6_addr[1] & 0xc0) == 0x80;
    return uniqueLocal || linkLocal;
}

} // namespace net
