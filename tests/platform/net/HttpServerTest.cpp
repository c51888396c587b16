#include "net/HttpServer.h"

#include "support/net/CurlRequest.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>

namespace fs = std::filesystem;
using net::HttpServer;
using net::ServerReply;
using net::ServerRequest;

namespace {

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
    Folder uploads;
    HttpServer server;
    std::mutex mutex;
    ServerRequest seen;
    std::string firstFileBytes;
    uint64_t limit = 1 << 20;

    Served()
    {
        server.setUploadFolder(uploads.path);
        server.setBodyLimit([this](const ServerRequest&) { return limit; });
        server.route("POST", "/echo", [this](const ServerRequest& r) {
            std::lock_guard lock(mutex);
            seen = r;
            if (!r.files.empty()) {
                std::ifstream in(r.files[0].temporaryPath, std::ios::binary);
                firstFileBytes.assign(std::istreambuf_iterator<char>(in), {});
            }
            return ServerReply::text(200, "ok");
        });
        server.route("GET", "/echo", [this](const ServerRequest& r) {
            std::lock_guard lock(mutex);
            seen = r;
            return ServerReply::json("[]");
        });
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

    auto post = fake::curlPost(s.url("/echo"), "oldPath=%2Fa+b&newPath=%2F%E4%B8%AD%25");
    EXPECT_EQ(post.status, 200);
    EXPECT_EQ(s.seen.form["oldPath"], "/a b");
    EXPECT_EQ(s.seen.form["newPath"], "/中%");

    EXPECT_EQ(fake::curlGet(s.url("/nothing")).status, 404);
}

TEST(HttpServerTest, StreamsFilePartsToTemporaryFilesRemovedAfterTheRequest)
{
    Served s;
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
    EXPECT_EQ(s.seen.files[0].temporaryPath.parent_path(), s.uploads.path);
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
    EXPECT_EQ(fake::curlGet(url).status, 0);
    // A port in use cannot be taken twice.
    HttpServer a, b;
    ASSERT_TRUE(a.start("127.0.0.1", 0));
    EXPECT_FALSE(b.start("127.0.0.1", a.port()));
}
