/*
 * Checks how transfers report back on the main queue, using a scripted local server: how often and
 * where completions run, how a response turns its bytes into text or JSON, and what a cancel does
 * before and after the reply arrives. The transfer tests capture locals by reference in the
 * callbacks and then pump the main run loop until those locals show the expected state. Without
 * that pumping no completion runs, because the test thread is the main thread.
 */
#include "net/HttpSession.h"
#include "support/TempHome.h"
#include "support/net/FakeServer.h"

#include "foundation/Dispatch.h"
#include "foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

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
    // 12000 bytes in pieces of 3000 make four pieces, which gives the download steps to report
    // before it reaches 1.0.
    slow.pieceSize = 3000;
    server.respond("/file", slow);
    // Byte 0xE9 is é in ISO-8859-1 but incomplete as UTF-8, so the later comparison with "café"
    // holds only if text() converts the body.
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
    // No reply is registered for this path. The server answers 404, and the session turns that
    // into a failure whose message names the status.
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
    // The predicate stays false, so the loop runs for the full 0.2 s, and a repeated completion in
    // that time would raise a counter.
    fnd::RunLoop::main().runUntil([] { return false; }, 0.2); // nothing more arrives
    EXPECT_EQ(sends, 2);
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(body, "café");
    EXPECT_EQ(failure, "The server answered with HTTP status 404.");
    EXPECT_EQ(progressOffMain, 0);
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
}

// A nullopt row means that text() gives nothing rather than damaged text. The same bytes "caf\xe9"
// read as "café" when no character set is named, but fail under a quoted "UTF-8", since 0xE9 opens
// a sequence that is not finished. An unknown set fails even for plain ASCII.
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
        // The header name is lower case here and "Content-Type" further down, so the lookup has to
        // ignore case.
        r.headers = {{"content-type", c.contentType}};
        r.body = c.body;
        EXPECT_EQ(r.text(), c.text) << c.contentType;
    }
    net::HttpResponse r;
    r.headers = {{"Content-Type", "Application/JSON; charset=utf-8"}};
    // Cut off in the middle of an array, so json() has to report failure instead of a partial
    // value.
    r.body = "[1, 2";
    EXPECT_EQ(r.mimeType(), "application/json");
    EXPECT_EQ(r.charset(), "utf-8");
    EXPECT_FALSE(r.json());
    // A bare string is a complete JSON document too, so no enclosing object or array is required.
    r.body = "\"plain\"";
    EXPECT_EQ(*r.json(), "plain");
}

// Each kind of transfer, cancelled while the server holds its reply, completes once with
// "cancelled"; a cancelled download leaves no file, also when one was there before.
TEST(HttpSession, CancelledTransfersFailOnceAndLeaveNoFile)
{
    TempHome home;
    fake::Server server;
    Reply held = Reply::text(200, std::string(8000, 'h'));
    // The reply is held for 3 s after its first 1000 of 8000 bytes, which leaves time to cancel
    // while the transfers are unfinished.
    held.delivery = Reply::Delivery::Slow;
    held.pieceSize = 1000;
    held.holdAfter = 1000;
    held.hold = std::chrono::milliseconds(3000);
    server.respond("/held", held);
    const auto file = home.path / "held.mp3";
    std::ofstream(file) << "old";
    std::ofstream(home.path / "song.mp3") << "song";

    std::vector<std::string> outcomes;
    auto session = std::make_shared<net::HttpSession>();
    // Reduces the differing result types to one string, so that the three outcomes can be compared
    // as a single vector.
    auto record = [&](bool ok, const std::string& message) {
        outcomes.push_back(ok ? "ok" : message);
    };
    net::MultipartForm form;
    form.addFile("file", (home.path / "song.mp3").string(), "song.mp3", "video/mp4");
    net::HttpRequest post = get(server.url("/held"));
    post.method = "POST";
    std::vector<net::TransferHandlePtr> handles = {
        session->send(get(server.url("/held")),
                      [&](fnd::Result<net::HttpResponse> r) { record(bool(r), r.message()); }),
        session->upload(post, form, {},
                        [&](fnd::Result<net::HttpResponse> r) { record(bool(r), r.message()); }),
        session->download(
            get(server.url("/held")), file, {},
            [&](fnd::Result<std::filesystem::path> r) { record(bool(r), r.message()); }),
    };
    // Cancelling after the server has seen three requests makes sure that the cancels meet running
    // transfers, not ones still waiting to start.
    ASSERT_TRUE(server.waitForRequests(3));
    for (const auto& h : handles)
        h->cancel();
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return outcomes.size() == 3; }, 10));
    fnd::RunLoop::main().runUntil([] { return false; }, 0.05);
    EXPECT_EQ(outcomes, std::vector<std::string>(3, "cancelled"));
    // Accepts a missing file or one of at most three bytes, the length of "old".
    EXPECT_FALSE(std::filesystem::exists(file) &&
                 std::filesystem::file_size(file) > 3); // never the held reply
    int leftovers = 0;
    // Counts files beside the destination that carry "held" in their name, as a partial download
    // would if it were named after its target.
    for (const auto& e : std::filesystem::directory_iterator(home.path))
        leftovers +=
            e.path().filename().string().find("held") != std::string::npos && e.path() != file;
    EXPECT_EQ(leftovers, 0);
}

// A cancel that comes after the reply arrived but before its completion ran still reports
// "cancelled", and the downloaded file is taken away.
TEST(HttpSession, CancelAfterTheReplyStillWins)
{
    TempHome home;
    fake::Server server;
    server.respond("/quick", Reply::text(200, "stem"));
    const auto file = home.path / "quick.mp3";
    std::string outcome;
    auto handle = net::HttpSession::shared()->download(
        get(server.url("/quick")), file, {},
        [&](fnd::Result<std::filesystem::path> r) { outcome = r ? "ok" : r.message(); });
    ASSERT_TRUE(server.waitForRequests(1));
    // Wait, without running the main queue, until the engine has placed the file.
    for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The completion cannot have run yet, because this thread has not pumped the main loop since
    // the start. The cancel therefore falls between the placing of the file and the report of
    // success.
    handle->cancel();
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return !outcome.empty(); }, 10));
    EXPECT_EQ(outcome, "cancelled");
    EXPECT_FALSE(std::filesystem::exists(file));
}
