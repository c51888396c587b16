/*
 * Tests file downloads through two clients against a local fake server. One saves under a name in
 * the Documents folder, the other writes to a full path given by the caller and can send form
 * fields and headers. Both must replace an existing file on success, leave it untouched on failure
 * and report exactly one outcome. Each test works in a temporary home, so the file checks see only
 * what the test itself put there.
 */
#include "NetworkTestSupport.h"

#include "Network/NqeHttpClient.h"
#include "Network/VxHttpClient.h"
#include "support/TempHome.h"

#include "foundation/Paths.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using fake::Reply;

namespace {

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sends the body in pieces with a pause between them, so that progress can be reported along the
// way. A body of 16000 bytes makes four pieces of 4000.
Reply slowFile(std::string body)
{
    Reply r = Reply::text(200, std::move(body), "audio/mpeg");
    r.delivery = Reply::Delivery::Slow;
    r.pieceSize = 4000;
    r.pause = std::chrono::milliseconds(5);
    return r;
}

struct DocumentsDownload
{
    int successes = 0, failures = 0;
    std::string path, failureText;
    std::vector<net::TransferProgress> progress;
};

DocumentsDownload toDocuments(const std::string& url, const std::string& name)
{
    // The callbacks share ownership of the record, so one that arrives after this function has
    // returned still writes to live memory.
    auto d = std::make_shared<DocumentsDownload>();
    NqeHttpClient::shared()->downloadToDocuments(
        url, name,
        [d](const std::string& p) {
            ++d->successes;
            d->path = p;
        },
        [d](const std::string& t) {
            ++d->failures;
            d->failureText = t;
        },
        [d](const net::TransferProgress& p) { d->progress.push_back(p); });
    EXPECT_TRUE(pumpUntil([&] { return d->successes + d->failures > 0; }));
    // Goes on pumping after the first outcome, so a second callback would raise a counter and
    // break the checks for exactly one.
    pumpBriefly();
    return *d;
}

} // namespace

TEST(DownloadToDocuments, SavesReplacesAndKeepsTheOldFileOnFailure)
{
    TempHome home;
    fake::Server server;
    server.respond("/one.mp3", slowFile(std::string(16000, '1')));
    server.respond("/two.mp3", slowFile(std::string(9000, '2')));
    server.respond("/to-file", Reply::redirect("file:///etc/hostname"));

    const auto first = toDocuments(server.url("/one.mp3"), "song.mp3");
    ASSERT_EQ(first.successes, 1) << first.failureText;
    EXPECT_EQ(first.path, (fnd::Paths::documents() / "song.mp3").string());
    EXPECT_EQ(readFile(first.path), std::string(16000, '1'));
    ASSERT_FALSE(first.progress.empty());
    EXPECT_EQ(first.progress.back().total, 16000);
    // The last report has to reach the full size, so a progress display can rely on ending at 1.0.
    EXPECT_DOUBLE_EQ(first.progress.back().fraction(), 1.0);

    const auto second = toDocuments(server.url("/two.mp3"), "song.mp3");
    ASSERT_EQ(second.successes, 1);
    EXPECT_EQ(readFile(second.path), std::string(9000, '2'));

    // An error page, a file address behind a redirect and names that are no plain file name
    // fail with "failed" and leave Documents as it was.
    for (const auto& [url, name] :
         {std::pair{server.url("/missing.mp3"), "song.mp3"},
          std::pair{server.url("/to-file"), "song.mp3"}, std::pair{server.url("/two.mp3"), ".."},
          std::pair{server.url("/two.mp3"), ""}}) {
        const auto failed = toDocuments(url, name);
        EXPECT_EQ(failed.failures, 1) << url << " " << name;
        EXPECT_EQ(failed.failureText, "failed");
    }
    EXPECT_EQ(readFile(fnd::Paths::documents() / "song.mp3"), std::string(9000, '2'));
    // A single entry means that the failed attempts left neither partial files nor files under
    // other names.
    EXPECT_EQ(std::distance(fs::directory_iterator(fnd::Paths::documents()), {}), 1);

    // A name with folders in it stays inside Documents.
    const auto reduced = toDocuments(server.url("/two.mp3"), "../../escape.mp3");
    ASSERT_EQ(reduced.successes, 1);
    // Only the last part of the name is used: "../../escape.mp3" becomes "escape.mp3". The names
    // ".." and "" above leave no usable file name and fail instead.
    EXPECT_EQ(reduced.path, (fnd::Paths::documents() / "escape.mp3").string());
}

TEST(VxHttpClientDownload, SendsFormFieldsAndHeadersAndReportsTheOutcome)
{
    TempHome home;
    fake::Server server;
    server.respond("/convert", Reply::text(200, "converted", "application/octet-stream"));
    const fs::path dest = home.path / "out.bin";
    // Gives the first download an old file to replace; finding "converted" afterwards proves that
    // the content was overwritten.
    std::ofstream(dest) << "previous";

    struct Case
    {
        std::string method, url;
        bool ok;
    };
    // The order matters: the rows that succeed come first and leave "converted" in the file, which
    // the failing rows then expect to find unchanged. It also fixes which recorded request is the
    // GET and which the POST.
    const Case cases[] = {
        {"GET", server.url("/convert?x=1"), true},
        {"POST", server.url("/convert"), true},
        {"GET", server.url("/gone"), false},
        {"GET", "file:///etc/hostname", false},
    };
    VxJson form = VxJson::object();
    form["url"] = "https://example.invalid/a b";
    form["n"] = 3;
    for (const auto& c : cases) {
        VxHttpClient client;
        client.headerDic["X-Token"] = "t";
        std::optional<fnd::Result<std::string>> result;
        int completions = 0;
        double lastFraction = -1;
        client.download(
            c.url, dest.string(), c.method, form,
            [&](const net::TransferProgress& p) { lastFraction = p.fraction(); },
            [&](const fnd::Result<std::string>& r) {
                ++completions;
                result = r;
            });
        ASSERT_TRUE(pumpUntil([&] { return completions > 0; }));
        // Leaves time for a repeated completion to show up before the count is checked.
        pumpBriefly();
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(result->ok(), c.ok) << c.method << " " << c.url << ": " << result->message();
        if (c.ok) {
            EXPECT_EQ(**result, dest.string());
            EXPECT_EQ(readFile(dest), "converted");
            EXPECT_DOUBLE_EQ(lastFraction, 1.0);
        } else {
            EXPECT_EQ(readFile(dest), "converted") << "a failed download keeps the old file";
        }
        std::ofstream(dest) << "converted";
    }
    const auto requests = server.requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    // For GET the form fields are joined to the existing query with an ampersand; for POST the
    // same text becomes the body. Values are percent-encoded, so a space turns into %20 and a
    // slash into %2F, and the number 3 is written as plain text.
    EXPECT_EQ(requests[0].query, "x=1&url=https%3A%2F%2Fexample.invalid%2Fa%20b&n=3");
    EXPECT_EQ(requests[0].header("X-Token"), "t");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].body, "url=https%3A%2F%2Fexample.invalid%2Fa%20b&n=3");
    EXPECT_EQ(requests[1].header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST(VxHttpClientDownload, MissingFolderFailsWithoutCreatingIt)
{
    TempHome home;
    fake::Server server;
    server.respond("/f", Reply::text(200, "x"));
    std::optional<fnd::Result<std::string>> result;
    // Passes no progress callback, which the client has to accept. The folder "no" does not exist,
    // and the download must fail rather than create it.
    VxHttpClient::shared()->downloadWithTransferSession(
        server.url("/f"), (home.path / "no" / "f").string(), "GET", VxJson::object(), nullptr,
        [&](const fnd::Result<std::string>& r) { result = r; });
    // The optional separates "not finished yet" from "finished with an error"; the result's own ok
    // flag is read only after it is filled.
    ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->ok());
    EXPECT_FALSE(fs::exists(home.path / "no"));
}
