#pragma once

#include "foundation/Result.h"
#include "net/HttpServer.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The WiFi transfer's web server: the web root Documents/HqWebServer and the routes its page
// calls, over the folder table's tree of the library and every library item. Uploads become
// library items; nothing outside Documents is read or written. Handlers run on the server's
// threads.
//
// Only its own page may use it: a request must name the server's own address and port as its
// host, and one that changes something must be a POST from the page's own origin. Every route
// but the page's static files needs the session cookie that POST /pair gives for the pairing
// code shown in the app.
class WiFiTransferServer : public std::enable_shared_from_this<WiFiTransferServer>
{
public:
    static constexpr uint16_t firstPort = 8080;
    static constexpr uint16_t lastPort = 8089;
    // Kept free on the disk beyond the uploads in progress.
    static constexpr uint64_t diskMargin = 100ull << 20;
    // Wrong pairing codes from one peer before its attempts are refused for a while.
    static constexpr int pairingAttempts = 5;
    static constexpr std::chrono::seconds pairingLockout{60};
    // Wrong pairing codes from all peers together before the code is replaced by a new one.
    static constexpr int wrongCodesPerCode = 20;
    // The longest name of a file or folder, and the longest path in the tree, in bytes.
    static constexpr size_t maxNameBytes = 255;
    static constexpr size_t maxPathBytes = 1024;
    static constexpr const char* sessionCookie = "tembrix_session";

    static std::shared_ptr<WiFiTransferServer> make();
    ~WiFiTransferServer();

    // Listens on the address at 8080, else 8081 to 8089, else a port the kernel gives.
    fnd::Status start(const std::string& address);
    void stop();
    bool running() const;
    uint16_t port() const;
    // The code a browser pairs with, a fresh one each start and after too many wrong codes;
    // empty while stopped.
    std::string pairingCode() const;

    // A request handled in process as if it had arrived at the running server.
    net::ServerReply respond(const net::ServerRequest& request) const;

    // Run on the main queue after each stored upload (its file name) and each refused request
    // (the reason).
    std::function<void(const std::string&)> received;
    std::function<void(const std::string&)> failed;
    // Run on the main queue with the new pairing code when the old one is given up.
    std::function<void(const std::string&)> codeChanged;
    // The bytes free where uploads land; the disk's by default (tests fix it). Set before start.
    std::function<uint64_t()> freeBytes;
    // The limits of each connection and request (tests make them small). Set before start.
    net::ServerLimits limits;

    // A new name for a file or folder: one path component without control characters.
    static bool isValidName(const std::string& name);

private:
    struct Reservations;

    WiFiTransferServer();
    void addRoutes();
    // Checks a request's head: host, origin, session, and the disk an upload needs.
    net::Admission admit(const net::ServerRequest& request);
    net::Admission reserveUpload(const net::ServerRequest& request);
    bool fromOwnPage(const net::ServerRequest& request) const;
    bool hasSession(const net::ServerRequest& request) const;
    bool lockedOut(const std::string& peer) const; // guardMutex held
    net::ServerReply pair(const net::ServerRequest& request);
    net::ServerReply list(const net::ServerRequest& request);
    net::ServerReply create(const net::ServerRequest& request);
    net::ServerReply remove(const net::ServerRequest& request);
    net::ServerReply move(const net::ServerRequest& request);
    net::ServerReply upload(const net::ServerRequest& request);
    net::ServerReply download(const net::ServerRequest& request);
    // Stores one uploaded file as a library item; the reason when it is refused.
    std::optional<net::ServerReply> store(const net::ReceivedFile& part, const std::string& folder);
    net::ServerReply staticFile(const net::ServerRequest& request);
    // Posts to `failed` when the reply is not 2xx.
    net::ServerReply reported(net::ServerReply reply);
    void post(std::function<void(WiFiTransferServer&)> step);

    std::unique_ptr<net::HttpServer> server;
    // Changes of the tree and the library run one at a time.
    std::mutex treeMutex;
    std::shared_ptr<Reservations> reservations;

    // The host and pairing state of the running server.
    mutable std::mutex guardMutex;
    std::string ownHost; // "address:port" in lower case, as the page's requests name it
    std::string code;
    int wrongCodes = 0; // given for this code, by all peers
    std::vector<std::string> sessions;
    struct Attempts
    {
        int wrong = 0;
        double refusedUntil = 0; // fnd::now
    };
    std::map<std::string, Attempts> attempts; // by peer address
};
