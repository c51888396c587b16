#pragma once

#include "foundation/Result.h"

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
    std::string method; // "GET", "POST", ...
    std::string path;   // decoded, without the query
    std::string peer;   // the peer's address as text
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> form; // url-encoded fields and multipart text parts
    std::vector<ReceivedFile> files;

    // The value of a query argument or form field; empty when absent.
    std::string argument(const std::string& name) const;
};

struct ServerReply
{
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    std::filesystem::path file; // when set, the reply's body is this file's bytes
    std::vector<std::pair<std::string, std::string>> headers;

    static ServerReply text(int status, std::string body);
    static ServerReply json(std::string body);
    static ServerReply ofFile(std::filesystem::path file, std::string contentType);
};

struct ServerLimits
{
    unsigned connections = 16;
    size_t headerBytes = 16 * 1024;
    unsigned idleSeconds = 60;
    uint64_t bodyBytes = uint64_t(4) << 30;
    size_t fieldBytes = 64 * 1024; // one text field of a form
};

// An HTTP/1.1 server on one address and port, run by its own threads. Handlers run on those
// threads, one call per request, after the body has been read: file parts stream to temporary
// files, text fields are collected. Only peers on the local network, or this machine through
// any of its addresses, are served.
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
    // The largest body accepted, asked once per request from its method, path and peer (e.g.
    // the free disk space for an upload); the smaller of it and the limits' bodyBytes holds.
    void setBodyLimit(std::function<uint64_t(const ServerRequest&)> limit);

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
