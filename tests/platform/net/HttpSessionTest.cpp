#include "net/HttpSession.h"
#include "support/TempHome.h"
#include "support/net/FakeServer.h"

#include "foundation/Dispatch.h"
#include "foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <fstream>

using fake::Reply;

namespace {
net::HttpRequest get(std::string url)
{
    net::HttpRequest r;
    r.url = std::move(url);
    return r;
}
} // namespace

TEST(HttpSession, CompletesOnceOnTheMainQueueWithProgressThere)
{
    TempHome home;
    fake::Server server;
    Reply slow = Reply::text(200, std::string(12000, 'p'));
    slow.delivery = Reply::Delivery::Slow;
    slow.pieceSize = 3000;
    server.respond("/file", slow);
    server.respond("/text", Reply::text(200, "caf\xe9", "text/plain; charset=ISO-8859-1"));

    int sends = 0, downloads = 0, progressOffMain = 0;
    std::vector<double> fractions;
    std::string body;
    std::string failure;
    auto session = std::make_shared<net::HttpSession>();
    session->send(get(server.url("/text")), [&](fnd::Result<net::HttpResponse> r) {
        ++sends;
        EXPECT_TRUE(fnd::isMainThread());
        ASSERT_TRUE(r);
        body = r->text().value_or("");
    });
    session->send(get(server.url("/nothing-here")), [&](fnd::Result<net::HttpResponse> r) {
        ++sends;
        EXPECT_TRUE(fnd::isMainThread());
        failure = r.message();
    });
    session->download(
        get(server.url("/file")), home.path / "file",
        [&](const net::TransferProgress& p) {
            if (!fnd::isMainThread()) ++progressOffMain;
            fractions.push_back(p.fraction());
        },
        [&](fnd::Result<std::filesystem::path> r) {
            ++downloads;
            EXPECT_TRUE(fnd::isMainThread());
            EXPECT_TRUE(r) << r.message();
        });
    session.reset(); // transfers outlive their session
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return sends == 2 && downloads == 1; }, 30));
    fnd::RunLoop::main().runUntil([] { return false; }, 0.2); // nothing more arrives
    EXPECT_EQ(sends, 2);
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(body, "café");
    EXPECT_EQ(failure, "The server answered with HTTP status 404.");
    EXPECT_EQ(progressOffMain, 0);
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
}

TEST(HttpResponse, TextFollowsTheNamedCharacterSet)
{
    struct Case
    {
        std::string contentType, body;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"text/plain", "caf\xe9", "café"},
        {"text/plain; charset=utf-8", "café", "café"},
        {"text/plain; charset=\"UTF-8\"", "caf\xe9", std::nullopt},
        {"text/plain; charset=gbk", "\xc4\xe3\xba\xc3", "你好"},
        {"text/plain; charset=no-such-set", "abc", std::nullopt},
    };
    for (const auto& c : cases) {
        net::HttpResponse r;
        r.headers = {{"content-type", c.contentType}};
        r.body = c.body;
        EXPECT_EQ(r.text(), c.text) << c.contentType;
    }
    net::HttpResponse r;
    r.headers = {{"Content-Type", "Application/JSON; charset=utf-8"}};
    r.body = "[1, 2";
    EXPECT_EQ(r.mimeType(), "application/json");
    EXPECT_EQ(r.charset(), "utf-8");
    EXPECT_FALSE(r.json());
    r.body = "\"plain\"";
    EXPECT_EQ(*r.json(), "plain");
}
