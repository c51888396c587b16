/*
 * Runs a real HttpServer on loopback and talks to it through curl and through raw connections that
 * can send half a request. Served wires up the upload folder, the admission limit and the /echo
 * routes, then starts the server; its handlers record the request for the test to look at once the
 * reply is in. The tests cover which peers count as local, how fields and uploads are decoded, the
 * limits on size, header lines, connections and time, and how files are served. After uploads, the
 * count of files in the folder shows whether anything was left behind.
 */
#include "net/HttpServer.h"

#include "support/net/CurlRequest.h"
#include "support/net/RawConnection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>

namespace fs = std::filesystem;
using net::HttpServer;
using net::ServerReply;
using net::ServerRequest;
using Raw = fake::RawConnection;

namespace {

// Owns a folder with a random name for the length of a test and removes it with all it holds. A
// copy would remove the same folder, so pass it by reference.
struct Folder
{
    fs::path path = fs::temp_directory_path() / ("http-server-" + std::to_string(std::random_device{}()));
    Folder() { fs::create_directories(path); }
    ~Folder() { fs::remove_all(path); }
    size_t count() const
    {
        return size_t(std::distance(fs::directory_iterator(path), fs::directory_iterator()));
    }
};

// A server on loopback that records what its one route saw.
struct Served
{
    // Declared before the server, so it is destroyed after it: the folder still exists while the
    // server shuts down.
    Folder uploads;
    HttpServer server;
    // Held by the handlers while they write the fields below.
    std::mutex mutex;
    ServerRequest seen;
    int calls = 0;
    std::string firstFileBytes;
    uint64_t limit = 1 << 20; // 0: no file parts

    explicit Served(net::ServerLimits limits = {}) : server(limits)
    {
        server.setUploadFolder(uploads.path);
        // Reads limit anew at each request, so a test can change it after the server has started.
        server.setAdmission([this](const ServerRequest&) {
            net::Admission a;
            a.fileBytes = limit;
            return a;
        });
        server.route("POST", "/echo", [this](const ServerRequest& r) {
            std::lock_guard lock(mutex);
            seen = r;
            ++calls;
            // The file has to be read here, inside the handler, because it is removed once the
            // request is over.
            if (!r.files.empty()) {
                std::ifstream in(r.files[0].temporaryPath, std::ios::binary);
                firstFileBytes.assign(std::istreambuf_iterator<char>(in), {});
            }
            return ServerReply::text(200, "ok");
        });
        // Does not raise calls, so that counter stands for POST requests alone.
        server.route("GET", "/echo", [this](const ServerRequest& r) {
            std::lock_guard lock(mutex);
            seen = r;
            return ServerReply::json("[]");
        });
        // Port 0 lets the system pick a free port, which url() then asks the server for. Routes
        // and admission are set before this, so no request can come in ahead of them.
        EXPECT_TRUE(server.start("127.0.0.1", 0));
    }
    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(server.port()) + path;
    }
};

bool localV4(const char* text)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, text, &a.sin_addr);
    return HttpServer::isLocalNetworkPeer(reinterpret_cast<sockaddr*>(&a));
}

bool localV6(const char* text)
{
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    inet_pton(AF_INET6, text, &a.sin6_addr);
    return HttpServer::isLocalNetworkPeer(reinterpret_cast<sockaddr*>(&a));
}

} // namespace

TEST(HttpServerTest, AcceptsOnlyPeersOfTheLocalNetwork)
{
    const std::vector<std::pair<const char*, bool>> v4 = {
        {"127.0.0.1", true},    {"10.1.2.3", true},     {"172.16.0.1", true},
        {"172.31.255.254", true}, {"172.32.0.1", false}, {"172.15.0.1", false},
        {"192.168.1.20", true}, {"192.169.0.1", false}, {"169.254.3.4", true},
        {"8.8.8.8", false},     {"100.64.0.1", false},  {"0.0.0.0", false},
    };
    for (const auto& [address, local] : v4)
        EXPECT_EQ(localV4(address), local) << address;
    // Link-local addresses run from fe80 to febf, so fec0 is just outside. An IPv4 address written
    // as ::ffff:a.b.c.d is judged by its IPv4 part.
    const std::vector<std::pair<const char*, bool>> v6 = {
        {"::1", true},          {"fd12:3456::1", true},       {"fc00::1", true},
        {"fe80::1", true},      {"febf::1", true},            {"fec0::1", false},
        {"2001:db8::1", false}, {"::ffff:192.168.0.2", true}, {"::ffff:8.8.4.4", false},
    };
    for (const auto& [address, local] : v6)
        EXPECT_EQ(localV6(address), local) << address;
    EXPECT_FALSE(HttpServer::isLocalNetworkPeer(nullptr));
}

TEST(HttpServerTest, DecodesQueryAndFormFields)
{
    Served s;
    auto get = fake::curlGet(s.url("/echo?path=%2FMy%20Demos%2F&x=1"));
    EXPECT_EQ(get.status, 200);
    EXPECT_EQ(s.seen.argument("path"), "/My Demos/");
    EXPECT_EQ(s.seen.method, "GET");

    // In a form a plus sign stands for a space. %E4%B8%AD are the three UTF-8 bytes of one
    // character, and %25 is the percent sign itself.
    auto post = fake::curlPost(s.url("/echo"), "oldPath=%2Fa+b&newPath=%2F%E4%B8%AD%25");
    EXPECT_EQ(post.status, 200);
    EXPECT_EQ(s.seen.form["oldPath"], "/a b");
    EXPECT_EQ(s.seen.form["newPath"], "/中%");

    EXPECT_EQ(fake::curlGet(s.url("/nothing")).status, 404);
}

TEST(HttpServerTest, StreamsFilePartsToTemporaryFilesRemovedAfterTheRequest)
{
    Served s;
    // 300 KiB stays below the default limit of 1 MiB. The pattern repeats every 251 bytes, which
    // fits no power-of-two buffer, so a lost or swapped block would show up.
    std::string bytes(300 * 1024, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 251);
    auto reply = fake::curlUpload(s.url("/echo"), {{"path", "/Demos/", ""},
                                                   {"files[]", bytes, "../a song.mp3"}});
    EXPECT_EQ(reply.status, 200);
    ASSERT_EQ(s.seen.files.size(), 1u);
    EXPECT_EQ(s.seen.form["path"], "/Demos/");
    EXPECT_EQ(s.seen.files[0].field, "files[]");
    EXPECT_EQ(s.seen.files[0].size, bytes.size());
    EXPECT_EQ(s.firstFileBytes, bytes);
    // The sent name starts with "../", yet the temporary file must lie directly in the upload
    // folder.
    EXPECT_EQ(s.seen.files[0].temporaryPath.parent_path(), s.uploads.path);
    // The reply is in, so the temporary file must be gone by now.
    EXPECT_EQ(s.uploads.count(), 0u);
}

TEST(HttpServerTest, RefusesBodiesPastTheLimitAndKeepsNothing)
{
    Served s;
    s.limit = 64 * 1024;
    const std::string big(200 * 1024, 'x');
    // Announced length: refused before the body is read.
    auto announced = fake::curlUpload(s.url("/echo"), {{"files[]", big, "big.mp3"}});
    EXPECT_EQ(announced.status, 413);
    // Chunked: the connection is cut once the limit is passed.
    const std::vector<fake::CurlPart> parts = {{"files[]", big, "big.mp3"}};
    auto chunked = fake::curlRequest(s.url("/echo"), nullptr, &parts, {"Transfer-Encoding: chunked"});
    // Without an announced length the server may cut the line before curl has a status, so any
    // result but 200 is accepted.
    EXPECT_NE(chunked.status, 200);
    EXPECT_TRUE(s.seen.files.empty());
    EXPECT_EQ(s.uploads.count(), 0u);
}

TEST(HttpServerTest, StopClosesTheListeningSocket)
{
    Served s;
    const std::string url = s.url("/echo");
    EXPECT_EQ(fake::curlGet(url).status, 200);
    s.server.stop();
    EXPECT_FALSE(s.server.running());
    // Status 0 stands for no HTTP answer at all.
    EXPECT_EQ(fake::curlGet(url).status, 0);
    // A port in use cannot be taken twice.
    HttpServer a, b;
    ASSERT_TRUE(a.start("127.0.0.1", 0));
    // The port is held by a, so start has to report failure to b.
    EXPECT_FALSE(b.start("127.0.0.1", a.port()));
}

TEST(HttpServerTest, HoldsRequestsWithoutFilePartsToTheFormLimitAndTheHeadToItsLines)
{
    net::ServerLimits limits;
    limits.formBytes = 1024;
    limits.headerLines = 20;
    Served s(limits);
    // With no file bytes admitted, a body is held to formBytes instead: 502 bytes pass the 1024
    // and 2002 do not.
    s.limit = 0;
    const std::vector<fake::CurlPart> file = {{"path", "/", ""}, {"files[]", "bytes", "a.mp3"}};
    std::vector<std::string> manyLines, fewLines;
    for (int i = 0; i < 30; ++i)
        manyLines.push_back("X-Line-" + std::to_string(i) + ": x");
    // Five lines stay below the 20 together with those curl adds itself; the full 30 are too many
    // on their own.
    fewLines.assign(manyLines.begin(), manyLines.begin() + 5);
    const std::string small = "a=" + std::string(500, 'x');
    const std::string large = "a=" + std::string(2000, 'x');
    struct Case
    {
        const char* what;
        fake::CurlReply reply;
        long status;
    };
    // The requests run while this list is built, in its order, so all of them are over before the
    // first check.
    const std::vector<Case> cases = {
        {"a small form", fake::curlPost(s.url("/echo"), small), 200},
        {"a form past the limit", fake::curlPost(s.url("/echo"), large), 413},
        {"a file part", fake::curlUpload(s.url("/echo"), file), 400},
        {"a few header lines", fake::curlRequest(s.url("/echo"), &small, nullptr, fewLines), 200},
        {"too many header lines", fake::curlRequest(s.url("/echo"), &small, nullptr, manyLines),
         431},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.reply.status, c.status) << c.what;
    // The small form and the request with few header lines are the two that got through.
    EXPECT_EQ(s.calls, 2) << "a refused request reaches no handler";
    EXPECT_EQ(s.uploads.count(), 0u);
    // In process alike.
    ServerRequest request;
    request.method = "POST";
    request.path = "/echo";
    request.files.push_back({"files[]", "a.mp3", "", s.uploads.path / "a", 5});
    // respond() is called without a connection and has to apply the same rule: a file part is
    // refused while limit is 0, and the same request without it is answered.
    EXPECT_EQ(s.server.respond(request).status, 400);
    request.files.clear();
    EXPECT_EQ(s.server.respond(request).status, 200);
}

TEST(HttpServerTest, CutsAHeadThatComesTooSlowlyAndServesOthersMeanwhile)
{
    net::ServerLimits limits;
    // The two slow connections below use up the whole share of their address.
    limits.connectionsPerPeer = 2;
    limits.headDeadline = std::chrono::seconds(1); // long enough for a whole head at once
    Served s(limits);
    // Two slow peers' connections are held; their heads never end.
    Raw slow1(s.server.port()), slow2(s.server.port());
    ASSERT_TRUE(slow1.connected && slow2.connected);
    ASSERT_TRUE(slow1.send("GET /echo HTTP/1.1\r\nHost: x\r\n"));
    ASSERT_TRUE(slow2.send("GET /echo HTTP/1.1\r\nHost: x\r\nX-One: 1\r\n"));
    // A third connection of the same peer is closed unanswered.
    Raw third(s.server.port());
    // The result is not checked, as the server may already have closed the connection.
    third.send("GET /echo HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // An empty string means closed without a byte. A connection still open gives no value, which
    // would not compare equal.
    EXPECT_EQ(third.untilClosed(), std::string());
    // Another peer is served.
    Raw other(s.server.port(), "127.0.0.2");
    ASSERT_TRUE(other.connected);
    ASSERT_TRUE(other.send("GET /echo HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    auto reply = other.untilClosed();
    ASSERT_TRUE(reply);
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(reply->rfind("HTTP/1.1 200", 0), 0u) << *reply;
    // The slow heads are cut by their deadline, well before the idle time-out.
    ASSERT_TRUE(slow2.send("X-Two: 2\r\n"));
    EXPECT_EQ(slow1.untilClosed(), std::string());
    EXPECT_EQ(slow2.untilClosed(), std::string());
}

TEST(HttpServerTest, UnfinishedHeadsShareTheirSlotsAndThePeerWithMostGivesWay)
{
    net::ServerLimits limits;
    limits.untrustedConnections = 4;
    limits.headDeadline = std::chrono::minutes(10); // no deadline frees a slot here
    Served s(limits);
    // The blank line that ends a head is missing, so the connection stays unfinished until end is
    // sent.
    const std::string begun = "GET /echo HTTP/1.1\r\nHost: x\r\n";
    const std::string end = "Connection: close\r\n\r\n";
    std::vector<std::unique_ptr<Raw>> many;
    // Opened and sent one after another, so many[0] is the oldest.
    for (int i = 0; i < 4; ++i) {
        many.push_back(std::make_unique<Raw>(s.server.port(), "127.0.0.2"));
        ASSERT_TRUE(many.back()->send(begun));
    }
    // One connection past the share: the oldest of the peer with four goes, not the newcomer.
    Raw newcomer(s.server.port(), "127.0.0.3");
    ASSERT_TRUE(newcomer.send(begun));
    EXPECT_EQ(many[0]->untilClosed(), std::string());
    // Five connections for four slots cost just one: the newcomer and the other three can still
    // finish their heads and get an answer.
    for (Raw* c : {&newcomer, many[1].get(), many[2].get(), many[3].get()}) {
        ASSERT_TRUE(c->send(end));
        auto reply = c->untilClosed();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->rfind("HTTP/1.1 200", 0), 0u) << *reply;
    }
}

TEST(HttpServerTest, AnswersAHalfClosedRequestAndEndsACutBodyAtOnce)
{
    Served s; // an idle time-out of a minute, longer than the wait for each connection
    const std::string part = "--part-boundary\r\nContent-Disposition: form-data; name=\"files[]\"; "
                             "filename=\"cut.mp3\"\r\n\r\n" +
                             std::string(20000, 'x');
    // Announces 1000 bytes more than are sent, so the upload breaks off in the middle of the file
    // part.
    const std::string cutBody =
        "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
        "boundary=part-boundary\r\nContent-Length: " +
        std::to_string(part.size() + 1000) + "\r\n\r\n" + part;
    // Ends right after "Content-Length: ", and each case adds its number. "a=b" has 3 bytes, so 3
    // makes a whole form and 30 one that lacks 27.
    const std::string form = "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Type: "
                             "application/x-www-form-urlencoded\r\nContent-Length: ";
    struct Case
    {
        const char* what;
        std::string bytes;
        bool answered;
    };
    const std::vector<Case> cases = {
        {"a whole GET", "GET /echo HTTP/1.1\r\nHost: x\r\n\r\n", true},
        {"a whole form", form + "3\r\n\r\na=b", true},
        {"a cut form", form + "30\r\n\r\na=b", false},
        {"a cut upload", cutBody, false},
        {"a cut head", "GET /echo HTTP/1.1\r\nHost: x\r\n", false},
    };
    // Each a few times, as the end of a peer's data can be missed now and then.
    for (int round = 0; round < 4; ++round)
        for (const auto& c : cases) {
            Raw peer(s.server.port());
            ASSERT_TRUE(peer.send(c.bytes));
            // Ends the sending side only, so a reply can still come back.
            peer.halfClose();
            auto reply = peer.untilClosed();
            // No value means the server kept the connection open for the whole wait instead of
            // ending it.
            ASSERT_TRUE(reply) << c.what << " is held open";
            EXPECT_EQ(reply->rfind("HTTP/1.1 200", 0) == 0, c.answered) << c.what << ": " << *reply;
        }
    // One whole form in each of the 4 rounds. The whole GET is answered too but is not counted.
    EXPECT_EQ(s.calls, 4) << "only the whole forms reach the handler";
    EXPECT_EQ(s.uploads.count(), 0u);
}

TEST(HttpServerTest, ServesAFileOnlyUnderItsOwnName)
{
    Folder folder;
    const fs::path real = folder.path / "real.txt";
    std::ofstream(real) << "secret";
    const fs::path link = folder.path / "link.txt";
    // The link leads to the very file that /real serves, so a 404 for it comes from the link and
    // not from the content.
    fs::create_symlink(real, link);
    HttpServer server;
    // The handlers hold references to the paths, which are declared before the server and so
    // outlive it.
    server.route("GET", "/real",
                 [&](const ServerRequest&) { return ServerReply::ofFile(real, "text/plain"); });
    server.route("GET", "/link",
                 [&](const ServerRequest&) { return ServerReply::ofFile(link, "text/plain"); });
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ(fake::curlGet(url + "/real").body, "secret");
    EXPECT_EQ(fake::curlGet(url + "/link").status, 404);
}
