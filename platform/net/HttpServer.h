#pragma once

#include "foundation/Result.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct sockaddr;

namespace net {

// A file part of a multipart request, already written to a temporary file. The server removes
// the file when the request ends; a handler that keeps it moves it away first.
struct ReceivedFile
{
    std::string field;    // the part's name, e.g. "files[]"
    std::string fileName; // as the peer sent it: outside text
    std::string contentType;
    std::filesystem::path temporaryPath;
    uint64_t size = 0;
};

struct ServerRequest
{
    std::string method;                         // "GET", "POST", ...
    std::string path;                           // decoded, without the query
    std::string peer;                           // the peer's address as text
    std::map<std::string, std::string> headers; // names in lower case; repeats joined by ", "
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> form; // url-encoded fields and multipart text parts
    std::vector<ReceivedFile> files;

    // The value of a query argument or form field; empty when absent.
    std::string argument(const std::string& name) const;
    // The value of a header, by its name in lower case; empty when absent.
    std::string header(const std::string& lowerName) const;
};

struct ServerReply
{
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    // When set, the reply's body is this regular file's bytes; a link at its last component
    // is not followed.
    std::filesystem::path file;
    std::shared_ptr<const int> openFile; // when set, the body is this open file's bytes
    std::vector<std::pair<std::string, std::string>> headers;

    static ServerReply text(int status, std::string body);
    static ServerReply json(std::string body);
    static ServerReply ofFile(std::filesystem::path file, std::string contentType);
    // Takes the descriptor of an open regular file.
    static ServerReply ofOpenFile(int descriptor, std::string contentType);
};

// What a request may send, decided from its head before a byte of its body is read.
struct Admission
{
    std::optional<ServerReply> refusal; // answered at once, the body unread
    // The largest body that may carry file parts; 0: file parts are refused and the body is
    // held to the limits' formBytes.
    uint64_t fileBytes = 0;
    std::shared_ptr<void> hold; // kept until the request ends (e.g. a reservation of disk)
    // The request shows a peer the server knows (e.g. by its session): its connection does not
    // count among the untrusted ones until its next request.
    bool trusted = false;
};

struct ServerLimits
{
    unsigned connections = 16;
    unsigned connectionsPerPeer = 4;
    // Connections without a trusted request (their head not yet arrived, or not trusted by the
    // admission) share this many of the connections; past it, or past the connections in all,
    // the oldest of the peer that holds the most of them is cut.
    unsigned untrustedConnections = 8;
    size_t headerBytes = 16 * 1024;
    size_t headerLines = 100;
    // From a connection's start, or the end of its last request, to the end of a request head.
    std::chrono::milliseconds headDeadline = std::chrono::seconds(10);
    unsigned idleSeconds = 60;
    uint64_t bodyBytes = uint64_t(4) << 30;
    uint64_t formBytes = 64 * 1024; // a whole body without file parts
    size_t fieldBytes = 64 * 1024;  // one text field of a form
};

// An HTTP/1.1 server on one address and port, run by its own threads, one per connection.
// Handlers run on those threads, one call per request, after the body has been read: file parts
// stream to temporary files, text fields are collected. Only peers on the local network, or this
// machine through any of its addresses, are served, each with a few connections at most.
// Time limits read fnd::now, so a virtual clock drives them.
class HttpServer
{
public:
    using Handler = std::function<ServerReply(const ServerRequest&)>;

    explicit HttpServer(ServerLimits limits = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Routes are matched on method and exact path; `fallback` answers the rest (404 without).
    // Set them before start.
    void route(const std::string& method, const std::string& path, Handler handler);
    void setFallback(Handler handler);
    // Where file parts are written. Must exist.
    void setUploadFolder(std::filesystem::path folder);
    // Asked once per request from its head (method, path, peer, headers and query), before its
    // body. Without it every request may send file parts up to the limits' bodyBytes.
    void setAdmission(std::function<Admission(const ServerRequest&)> admission);

    // A request handled in process as if it had arrived whole: admitted, then routed.
    ServerReply respond(const ServerRequest& request) const;

    // Listens on the IPv4 or IPv6 address and port (0: one the kernel gives).
    fnd::Status start(const std::string& address, uint16_t port);
    // Closes the listening socket and every connection; uploads in flight are cut off and
    // their temporary files removed. Returns when the server's threads have ended.
    void stop();
    bool running() const;
    uint16_t port() const;

    // Loopback, the private IPv4 ranges, IPv4 link-local, and IPv6 unique-local and link-local
    // (also as IPv4-mapped addresses).
    static bool isLocalNetworkPeer(const sockaddr* address);

    struct State;

private:
    std::shared_ptr<State> state;
};

} // namespace net
