#pragma once

#include "foundation/Result.h"
#include "net/HttpServer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// The WiFi transfer's web server: the web root Documents/HqWebServer and the routes its page
// calls, over the folder table's tree of the library. Uploads become library items; nothing
// outside Documents is read or written. Handlers run on the server's threads.
class WiFiTransferServer : public std::enable_shared_from_this<WiFiTransferServer>
{
public:
    static constexpr uint16_t firstPort = 8080;
    static constexpr uint16_t lastPort = 8089;
    // Kept free on the disk beyond an upload.
    static constexpr uint64_t diskMargin = 100ull << 20;

    static std::shared_ptr<WiFiTransferServer> make();
    ~WiFiTransferServer();

    // Listens on the address at 8080, else 8081 to 8089, else a port the kernel gives.
    fnd::Status start(const std::string& address);
    void stop();
    bool running() const;
    uint16_t port() const;

    // Run on the main queue after each stored upload (its file name) and each refused request
    // (the reason).
    std::function<void(const std::string&)> received;
    std::function<void(const std::string&)> failed;
    // The bytes free where uploads land; the disk's by default (tests fix it). Set before start.
    std::function<uint64_t()> freeBytes;

    // A new name for a file or folder: one path component without control characters.
    static bool isValidName(const std::string& name);

private:
    WiFiTransferServer() = default;
    void addRoutes();
    net::ServerReply list(const net::ServerRequest& request);
    net::ServerReply create(const net::ServerRequest& request);
    net::ServerReply remove(const net::ServerRequest& request);
    net::ServerReply move(const net::ServerRequest& request);
    net::ServerReply upload(const net::ServerRequest& request);
    net::ServerReply download(const net::ServerRequest& request);
    net::ServerReply staticFile(const net::ServerRequest& request);
    // Posts to `failed` when the reply is not 2xx.
    net::ServerReply reported(net::ServerReply reply);
    void post(std::function<void(WiFiTransferServer&)> step);

    std::unique_ptr<net::HttpServer> server;
    // Changes of the tree and the library run one at a time.
    std::mutex treeMutex;
};
