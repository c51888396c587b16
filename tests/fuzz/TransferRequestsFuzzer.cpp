// The WiFi transfer server, in this process on loopback over a home of its own. The input is
// raw requests in pieces split at kNextRequest, each piece sent on its own connection and ended
// by a request that closes it. Every connection is answered with HTTP replies or closed in
// time, no handler throws, the server keeps running and nothing is written outside the home's
// own folders.
#include "fuzz/FuzzCheck.h"

#include "Main/ZipArchive.h"
#include "Storage/DbManager.h"
#include "Storage/VxFilePathManager.h"
#include "Transfer/WiFiTransferServer.h"

#include "foundation/Bundle.h"
#include "foundation/Clock.h"
#include "foundation/Paths.h"
#include "foundation/RunLoop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNextRequest = "\r\n--next request--\r\n";

// Header lines every request carries after its request line: the server's own host, the page's
// origin and the session the page paired for (set once the server runs), so that the input
// reaches the routes behind them.
std::string& sessionHeaders()
{
    static std::string headers;
    return headers;
}

std::string exchange(uint16_t port, std::string request);

struct Server
{
    fs::path home = fuzzFolder("transfer");
    std::shared_ptr<WiFiTransferServer> server = WiFiTransferServer::make();

    Server()
    {
        setenv("TEMBRIX_HOME", home.c_str(), 1);
        fnd::Paths::setHome(home);
        fs::create_directories(VxFilePathManager::documentsDir());
        auto& db = DbManager::shared();
        db.db = DbManager::makeDatabase();
        db.dbOperator->createTables(*db.db);
        auto zip = fnd::Bundle::main().pathForResource("HqWebServer", "zip");
        fuzzCheck(zip && ZipArchive::unzip(*zip, fnd::Paths::documents()), "the web root unpacks");
        server->freeBytes = [] { return uint64_t(1) << 40; };
        fuzzCheck(server->start("127.0.0.1").ok(), "the server starts");
        pair();
    }

    // Pairs as the bundled page does, with the code the app shows.
    void pair()
    {
        const std::string self = "127.0.0.1:" + std::to_string(server->port());
        const std::string form = "code=" + server->pairingCode();
        const std::string reply = exchange(
            server->port(), "POST /pair HTTP/1.1\r\nHost: " + self + "\r\nOrigin: http://" + self +
                                "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form);
        const size_t at = reply.find("tembrix_session=");
        fuzzCheck(at != std::string::npos, "the page pairs with the shown code");
        const std::string cookie = reply.substr(at, reply.find_first_of(";\r", at) - at);
        sessionHeaders() = "Host: " + self + "\r\nOrigin: http://" + self + "\r\nCookie: " + cookie + "\r\n";
    }
};

// Ends what a connection sends: the server answers it and closes, after every complete request
// before it.
constexpr std::string_view kLastRequest = "GET /none HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                          "Connection: close\r\n\r\n";

// The replies to one piece of input sent whole on a connection, then kLastRequest, then the
// connection half closed; empty when the server closed it without a reply.
std::string exchange(uint16_t port, std::string request)
{
    if (const size_t line = request.find("\r\n"); line != std::string::npos)
        request.insert(line + 2, sessionHeaders());
    request += kLastRequest;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    fuzzCheck(fd >= 0, "a socket opens");
    // Bounds a hang only: a healthy server answers at once.
    timeval bound{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    // A signal (libFuzzer's timer every half of -timeout) breaks a wait on a socket with a
    // time-out even under SA_RESTART: such a wait is taken up again, within the same bound.
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (!connected && errno == EINTR) {
        // The connection goes on being made.
        pollfd ready{fd, POLLOUT, 0};
        while (poll(&ready, 1, int(bound.tv_sec) * 1000) < 0 && errno == EINTR) {
        }
        int error = 0;
        socklen_t length = sizeof error;
        connected = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    fuzzCheck(connected, "the server takes a connection");
    for (size_t sent = 0; sent < request.size();) {
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // the server stopped reading: it answers or closes
        sent += size_t(n);
    }
    shutdown(fd, SHUT_WR);
    std::string reply;
    char buffer[16384];
    const double until = fnd::now() + bound.tv_sec;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int waited = poll(&ready, 1, std::max(0, int((until - fnd::now()) * 1000)));
        if (waited < 0 && errno == EINTR) continue;
        fuzzCheck(waited > 0, "the server answers or closes in time");
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) fuzzCheck(errno == ECONNRESET, "the server answers or closes in time");
        if (n <= 0) break;
        reply.append(buffer, size_t(n));
    }
    close(fd);
    return reply;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Server s;
    static const std::set<std::string> folders = {"Documents", "Library", "Preferences", "tmp",
                                                  "group.tembrix"};
    const std::string_view input = fuzzText(data, size);
    for (size_t start = 0; start <= input.size();) {
        size_t end = input.find(kNextRequest, start);
        if (end == std::string_view::npos) end = input.size();
        const std::string reply =
            exchange(s.server->port(), std::string(input.substr(start, end - start)));
        if (!reply.empty()) {
            fuzzCheck(reply.rfind("HTTP/1.", 0) == 0, "a reply is an HTTP reply");
            // A handler's exception is answered with this body.
            const bool threw = reply.find("\r\n\r\nInternal error") != std::string::npos;
            fuzzCheck(!threw, "no request makes a handler throw");
        }
        start = end + kNextRequest.size();
    }
    fnd::RunLoop::main().pump();
    fuzzCheck(s.server->running(), "the server keeps running");
    for (const auto& e : fs::directory_iterator(s.home))
        fuzzCheck(folders.count(e.path().filename().string()) == 1,
                  "nothing is written outside the home's folders");
    return 0;
}
