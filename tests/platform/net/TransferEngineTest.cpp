/*
 * Drives the transfer engine against a scripted local server, and against a local TLS server for
 * certificates and secure redirects. A test usually builds a job with request(), adjusts its kind,
 * destination or configuration, and hands it to run(), which sets the callbacks, starts the job on
 * the shared engine and blocks until it ends. No run loop is pumped: callbacks arrive on another
 * thread, so what they record is guarded by a mutex. Download tests also inspect the folder, where
 * a failure must leave neither a new file nor a temporary one.
 */
#include "net/TransferEngine.h"
#include "support/TempHome.h"
#include "support/foundation/VirtualTime.h"
#include "support/net/CommandOutput.h"
#include "support/net/FakeServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>

#include <arpa/inet.h>
#include <fcntl.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using fake::Reply;

namespace {

// What run() saw of a job. The outcome starts as a failure, so a job that does not end in time is
// not mistaken for a success, and calls shows whether completion came more than once.
struct Finished
{
    fnd::Result<net::HttpResponse> outcome = fnd::Result<net::HttpResponse>::failure("not run");
    std::vector<net::TransferProgress> progress;
    int calls = 0;
};

// Runs one job on the engine and waits (bounded) for its end.
Finished run(net::TransferJob job)
{
    // The callbacks share ownership of this state, so a job that ends after run() has stopped
    // waiting still writes to live memory.
    auto finished = std::make_shared<Finished>();
    auto mutex = std::make_shared<std::mutex>();
    auto promise = std::make_shared<std::promise<void>>();
    auto future = promise->get_future();
    // Replaces any progress handler the caller has set, as the assignment to done below does for
    // completion.
    job.progress = [finished, mutex](const net::TransferProgress& p) {
        std::lock_guard<std::mutex> g(*mutex);
        finished->progress.push_back(p);
    };
    job.done = [finished, mutex, promise](fnd::Result<net::HttpResponse> r) {
        std::lock_guard<std::mutex> g(*mutex);
        finished->outcome = std::move(r);
        // Setting a promise twice throws, so just the first call sets it. The counter still rises,
        // which lets tests check for exactly one completion.
        if (++finished->calls == 1) promise->set_value();
    };
    net::TransferEngine::instance().start(std::move(job));
    // An ASSERT cannot be used in a function that returns a value. After a time-out the code goes
    // on and returns the "not run" failure.
    EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // Needed for the copy in the return, since after a time-out a callback may still be writing.
    std::lock_guard<std::mutex> g(*mutex);
    return *finished;
}

// A job without callbacks or destination. run() fills in the callbacks, and a download test has to
// add kind and destination itself.
net::TransferJob request(std::string url, std::string method = "GET", std::string body = {})
{
    net::TransferJob job;
    job.request.url = std::move(url);
    job.request.method = std::move(method);
    job.request.body = std::move(body);
    return job;
}

// Returns the bytes unchanged. A file that cannot be opened reads as an empty string, so compare
// with non-empty content to prove that it exists.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(TransferEngine, SendsMethodHeadersAndBodyAsGiven)
{
    fake::Server server;
    server.respond("/echo", Reply::text(200, "fine"));
    struct Case
    {
        std::string method, body;
    };
    // The lower-case "post" shows that the method is not changed to capitals on its way, and the
    // empty POST that a body is not required.
    for (const Case& c : {Case{"post", "lower-case method"}, Case{"POST", ""}, Case{"PUT", "x"},
                          Case{"GET", ""}, Case{"DELETE", ""}}) {
        // The reply is registered for the path alone, so the query takes no part in finding it.
        // The escaped %2F must arrive still escaped.
        auto job = request(server.url("/echo?a=1&b=%2F"), c.method, c.body);
        // The stated length of 999 is wrong on purpose. The engine has to send the real one, 1 for
        // the body "x", or the server would wait for bytes that do not come.
        job.request.headers = {{"X-Custom", "one"}, {"Content-Length", "999"}};
        // Differs from the header above in case alone, so it must replace the value "one" and not
        // add a second header.
        job.request.setHeader("x-custom", "two");
        const auto done = run(std::move(job));
        ASSERT_TRUE(done.outcome) << done.outcome.message();
        EXPECT_EQ(done.outcome->body, "fine");
        const auto sent = server.requests().back();
        EXPECT_EQ(sent.method, c.method);
        EXPECT_EQ(sent.path, "/echo");
        EXPECT_EQ(sent.query, "a=1&b=%2F");
        EXPECT_EQ(sent.body, c.body);
        EXPECT_EQ(sent.header("X-Custom"), "two");
        // The length is compared just for requests with a body, as one without may leave the
        // header out.
        if (!c.body.empty()) {
            EXPECT_EQ(sent.header("Content-Length"), std::to_string(c.body.size()));
        }
    }
}

TEST(TransferEngine, ReadsWholeChunkedAndSlowBodies)
{
    fake::Server server;
    const std::string body(5000, 'b');
    Reply chunked = Reply::text(200, body);
    chunked.delivery = Reply::Delivery::Chunked;
    // 5000 bytes in chunks of 700 make seven full chunks and a last one of 100, so a short final
    // chunk is covered too.
    chunked.pieceSize = 700;
    Reply slow = Reply::text(200, body);
    slow.delivery = Reply::Delivery::Slow;
    slow.pieceSize = 1000;
    server.respond("/whole", Reply::text(200, body));
    server.respond("/chunked", chunked);
    server.respond("/slow", slow);
    for (const char* path : {"/whole", "/chunked", "/slow"}) {
        const auto done = run(request(server.url(path)));
        ASSERT_TRUE(done.outcome) << path << ": " << done.outcome.message();
        EXPECT_EQ(done.outcome->body, body) << path;
        EXPECT_EQ(done.outcome->statusCode, 200);
        EXPECT_EQ(done.calls, 1);
    }
}

TEST(TransferEngine, FailsOnErrorStatusesResetsStallsAndOversizedReplies)
{
    fake::Server server;
    server.respond("/500", Reply::text(500, "broken"));
    server.respond("/reset", Reply::reset());
    server.respond("/stall", Reply::stall());
    server.respond("/big", Reply::text(200, std::string(2000, 'x')));
    Reply bigChunked = Reply::text(200, std::string(2000, 'x'));
    // A chunked reply declares no length, so the limit has to be applied to the bytes as they come
    // in. The reply at /big can be judged by its declared length.
    bigChunked.delivery = Reply::Delivery::Chunked;
    server.respond("/bigchunked", bigChunked);
    // An empty message means that the wording is not checked, as for the reset connection, where
    // just the failure matters.
    struct Case
    {
        const char* path;
        std::string message;
    };
    for (const Case& c : {Case{"/500", "The server answered with HTTP status 500."},
                          Case{"/missing", "The server answered with HTTP status 404."},
                          Case{"/reset", ""}, Case{"/stall", "The request timed out."},
                          Case{"/big", "The reply is larger than 1000 bytes."},
                          Case{"/bigchunked", "The reply is larger than 1000 bytes."}}) {
        auto job = request(server.url(c.path));
        // Ends the stalled reply after one second. The limit of 1000 bytes below is half of what
        // the two large replies carry.
        job.configuration.requestTimeout = 1;
        job.configuration.maxReplyBytes = 1000;
        const auto done = run(std::move(job));
        EXPECT_FALSE(done.outcome) << c.path;
        if (!c.message.empty()) {
            EXPECT_EQ(done.outcome.message(), c.message) << c.path;
        }
        EXPECT_EQ(done.calls, 1);
    }

    // Asked for, a reply of any status completes with its status and body; downloads still fail.
    auto any = request(server.url("/500"));
    any.request.anyStatus = true;
    const auto answered = run(std::move(any));
    ASSERT_TRUE(answered.outcome) << answered.outcome.message();
    EXPECT_EQ(answered.outcome->statusCode, 500);
    EXPECT_EQ(answered.outcome->body, "broken");
    TempHome home;
    auto download = request(server.url("/500"));
    // Has no effect on a download, because otherwise the text of an error page would be saved as
    // if it were the wanted file.
    download.request.anyStatus = true;
    download.kind = net::TransferKind::Download;
    download.destination = home.path / "page";
    EXPECT_FALSE(run(std::move(download)).outcome);
    EXPECT_FALSE(fs::exists(home.path / "page"));
}

TEST(TransferEngine, RefusesAnythingButHttpAndHttpsAlsoAfterRedirects)
{
    TempHome home;
    fake::Server server;
    // The first address is allowed and the target is not, so the check has to be repeated for the
    // place a redirect leads to.
    server.respond("/to-file", Reply::redirect("file:///etc/passwd"));
    server.respond("/to-ok", Reply::redirect("/ok"));
    server.respond("/ok", Reply::text(200, "landed"));
    // An address without a scheme is listed because libcurl would by itself assume HTTP for it.
    // The engine has to refuse it, with the same message as for a foreign scheme.
    for (const std::string& url :
         {std::string("file:///etc/passwd"), std::string("ftp://127.0.0.1/x"),
          std::string("127.0.0.1/no-scheme"), std::string("&vxParam=abc"), std::string(""),
          server.url("/to-file")}) {
        const auto done = run(request(url));
        ASSERT_FALSE(done.outcome) << url;
        EXPECT_EQ(done.outcome.message(), "unsupported URL") << url;
        auto download = request(url);
        download.kind = net::TransferKind::Download;
        download.destination = home.path / "out";
        EXPECT_FALSE(run(std::move(download)).outcome) << url;
        EXPECT_FALSE(fs::exists(home.path / "out"));
    }
    const auto followed = run(request(server.url("/to-ok")));
    ASSERT_TRUE(followed.outcome);
    EXPECT_EQ(followed.outcome->body, "landed");
    // The response names the address that finally answered, not the one that was asked for.
    EXPECT_EQ(followed.outcome->url, server.url("/ok"));
}

TEST(TransferEngine, DownloadsReplaceOnlyOnSuccessAndReportProgress)
{
    TempHome home;
    fake::Server server;
    const std::string content(20000, 'd');
    Reply slow = Reply::text(200, content, "audio/mpeg");
    slow.delivery = Reply::Delivery::Slow;
    // 20000 bytes in pieces of 5000 make four pieces, so progress can be followed on the way.
    slow.pieceSize = 5000;
    server.respond("/song.mp3", slow);
    server.respond("/stall", Reply::stall());
    const fs::path dest = home.path / "song.mp3";
    // An existing file at the destination, which the successful download must replace in full.
    std::ofstream(dest) << "old";

    auto job = request(server.url("/song.mp3"));
    job.kind = net::TransferKind::Download;
    job.destination = dest;
    const auto done = run(std::move(job));
    ASSERT_TRUE(done.outcome) << done.outcome.message();
    EXPECT_EQ(readFile(dest), content);
    // The mode of any file the app writes, not a temporary file's owner-only one.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The umask can be read only by setting it, so it is set to 0 and put back at once. With a
    // umask of 022 the expected mode is 0644, with 077 it is 0600.
    EXPECT_EQ(fs::status(dest).permissions(), fs::perms(0644 & ~mask));
    ASSERT_FALSE(done.progress.empty());
    EXPECT_EQ(done.progress.back().completed, 20000);
    EXPECT_DOUBLE_EQ(done.progress.back().fraction(), 1.0);
    // Reports may repeat a count but must not go back.
    for (std::size_t i = 1; i < done.progress.size(); ++i)
        EXPECT_GE(done.progress[i].completed, done.progress[i - 1].completed);

    // A 404 page, a stall and a missing folder all fail and keep what was there.
    for (const char* path : {"/missing", "/stall"}) {
        auto again = request(server.url(path));
        again.kind = net::TransferKind::Download;
        again.destination = dest;
        // Makes the stalled request fail after a second; the 404 fails without needing it.
        again.configuration.requestTimeout = 1;
        EXPECT_FALSE(run(std::move(again)).outcome) << path;
        EXPECT_EQ(readFile(dest), content) << path;
    }
    // The engine does not create a missing destination folder: the download fails instead.
    auto noFolder = request(server.url("/song.mp3"));
    noFolder.kind = net::TransferKind::Download;
    noFolder.destination = home.path / "absent" / "song.mp3";
    EXPECT_FALSE(run(std::move(noFolder)).outcome);
    // The single entry is song.mp3 itself, so the failed downloads have left nothing beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path), {}), 1) << "no temporary left";
}

// Timed from the last byte on fnd::now, not by libcurl's speed average, which ends late once
// bytes have come. A quick request finished after each step of the clock shows that the engine
// has looked at the download since.
TEST(TransferEngine, ADownloadGivesUpThirtySecondsAfterItsLastByte)
{
    // Covers a server that goes silent right after the headers and one that stops after 1000 of
    // the 4000 declared bytes.
    for (const std::size_t sent : {std::size_t(0), std::size_t(1000)}) {
        SCOPED_TRACE(std::to_string(sent) + " bytes, then nothing");
        TempHome home;
        VirtualTime time;
        fake::Server server;
        Reply stalled = Reply::text(200, std::string(4000, 'd'), "audio/mpeg");
        // The headers promise 4000 bytes but just holdAfter of them follow, so the download stays
        // open without coming to its end.
        stalled.delivery = Reply::Delivery::HeadOnly;
        stalled.holdAfter = sent;
        server.respond("/song.mp3", stalled);
        server.respond("/ping", Reply::text(200, "pong"));

        // Shared with the job, which may outlive a failed expectation.
        struct Seen
        {
            // Guards the two fields below. The condition variable is notified after a change to
            // either, and the waiting test looks at arrived.
            std::mutex mutex;
            std::condition_variable changed;
            bool arrived = false;
            std::optional<fnd::Result<net::HttpResponse>> outcome;
        };
        auto seen = std::make_shared<Seen>();
        auto job = request(server.url("/song.mp3"));
        job.kind = net::TransferKind::Download;
        job.destination = home.path / "song.mp3";
        // An hour keeps the ordinary time-out out of the way, so that the end has to come from the
        // 30-second rule.
        job.configuration.requestTimeout = 3600;
        job.progress = [seen, sent](const net::TransferProgress& p) {
            std::lock_guard lock(seen->mutex);
            // Or-ing keeps the flag set once the wanted state was seen, even if a later report
            // differs. With nothing sent, the report of 0 out of 4000 still shows that the headers
            // have arrived.
            seen->arrived |= p.total == 4000 && p.completed == std::int64_t(sent);
            seen->changed.notify_all();
        };
        job.done = [seen](fnd::Result<net::HttpResponse> r) {
            std::lock_guard lock(seen->mutex);
            seen->outcome = std::move(r);
            seen->changed.notify_all();
        };
        net::TransferEngine::instance().start(std::move(job));
        {
            // Waits in real time until the last byte has been reported. Reading the clock earlier
            // could place the start of the silence before that byte.
            std::unique_lock lock(seen->mutex);
            ASSERT_TRUE(seen->changed.wait_for(lock, std::chrono::seconds(30),
                                               [&] { return seen->arrived; }));
        }
        const double lastByte = fnd::now(); // the clock stands still while it is not moved
        // The seconds count from lastByte and not from the previous call, so going from 29.9 to 30
        // moves the clock by just 0.1 s.
        auto endedAfter = [&](double seconds) {
            fnd::VirtualClock::advanceTo(lastByte + seconds);
            EXPECT_TRUE(run(request(server.url("/ping"))).outcome);
            std::lock_guard lock(seen->mutex);
            return seen->outcome.has_value();
        };
        EXPECT_FALSE(endedAfter(29.9));
        // The two calls fix the limit from both sides: still running at 29.9 s, ended at 30 s.
        // This one is an ASSERT because the next lines read the optional outcome.
        ASSERT_TRUE(endedAfter(30));
        ASSERT_FALSE(*seen->outcome);
        EXPECT_EQ(seen->outcome->message(),
                  "The download stopped: the server sent nothing for 30 seconds.");
        EXPECT_EQ(std::distance(fs::directory_iterator(home.path), {}), 0)
            << "no partial file left";
    }
}

// The pretended 1500 free bytes less the margin of 500 leave 1000 for the file. The 900-byte reply
// fits and the two of 5000 do not.
TEST(TransferEngine, ADownloadTakesNoMoreThanTheFreeSpaceBesideItsMargin)
{
    TempHome home;
    fake::Server server;
    server.respond("/declared", Reply::text(200, std::string(5000, 'd'), "audio/mpeg"));
    Reply endless = Reply::text(200, std::string(5000, 'd'), "audio/mpeg");
    // With no length to judge by, the shortage can be noticed just by counting what arrives,
    // whereas /declared tells its size in advance.
    endless.delivery = Reply::Delivery::Chunked; // no declared length
    server.respond("/endless", endless);
    server.respond("/small", Reply::text(200, std::string(900, 'd'), "audio/mpeg"));
    struct Case
    {
        const char* path;
        bool fits;
    };
    for (const Case& c : {Case{"/declared", false}, Case{"/endless", false}, Case{"/small", true}}) {
        auto job = request(server.url(c.path));
        job.kind = net::TransferKind::Download;
        job.destination = home.path / "song.mp3";
        job.configuration.downloadDiskMargin = 500;
        // Stands in for asking the file system, so the result does not depend on the disk of the
        // machine running the test.
        job.configuration.freeBytes = [](const fs::path&) { return std::uint64_t(1500); };
        const auto done = run(std::move(job));
        EXPECT_EQ(bool(done.outcome), c.fits) << c.path;
        if (c.fits) {
            EXPECT_EQ(fs::file_size(home.path / "song.mp3"), 900u);
            fs::remove(home.path / "song.mp3");
        } else {
            EXPECT_EQ(done.outcome.message(), "There is not enough free space for the download.")
                << c.path;
            // A download given up part-way must also take its partial file away, or the space it
            // used would stay occupied.
            EXPECT_EQ(std::distance(fs::directory_iterator(home.path), {}), 0) << c.path;
        }
    }
}

TEST(TransferEngine, UploadsMultipartFormFromFileAndData)
{
    TempHome home;
    fake::Server server;
    server.respond("/upload", Reply::text(200, "ok"));
    const std::string song(30000, 's');
    std::ofstream(home.path / "song.m4a", std::ios::binary) << song;
    auto job = request(server.url("/upload"), "POST");
    job.kind = net::TransferKind::Upload;
    // The caller already names a boundary in its own header. The three parts parsed below show
    // that the header and the body agree on one.
    job.request.headers = {{"Content-Type", "multipart/form-data; boundary=----Boundary-X"},
                           {"Accept-Language", "zh-CN,zh-Hans;q=0.9"}};
    job.form.addFile("file", home.path / "song.m4a", "song.m4a", "video/mp4");
    job.form.addData("imageType", "mp3");
    job.form.addData("appId", "12345");
    const auto done = run(std::move(job));
    ASSERT_TRUE(done.outcome) << done.outcome.message();
    const auto sent = server.requests().back();
    EXPECT_EQ(sent.header("Accept-Language"), "zh-CN,zh-Hans;q=0.9");
    // The server must see the parts in the order in which they were added.
    ASSERT_EQ(sent.parts.size(), 3u);
    EXPECT_EQ(sent.parts[0].name, "file");
    EXPECT_EQ(sent.parts[0].fileName, "song.m4a");
    EXPECT_EQ(sent.parts[0].contentType, "video/mp4");
    EXPECT_EQ(sent.parts[0].data, song);
    EXPECT_EQ(sent.parts[1].name, "imageType");
    EXPECT_EQ(sent.parts[1].data, "mp3");
    // A plain field carries no file name, which is how a receiver tells it from a file part.
    EXPECT_FALSE(sent.parts[1].fileName);
    EXPECT_EQ(sent.parts[2].name, "appId");
    EXPECT_EQ(sent.parts[2].data, "12345");
    ASSERT_FALSE(done.progress.empty());
    // The count includes part headers, boundaries and the other fields, so it ends above the 30000
    // bytes of the song.
    EXPECT_GT(done.progress.back().completed, 30000);

    auto missing = request(server.url("/upload"), "POST");
    missing.kind = net::TransferKind::Upload;
    // This file does not exist. The upload has to fail with its own message and not send an empty
    // part in its place.
    missing.form.addFile("file", home.path / "gone.m4a", "gone.m4a", "video/mp4");
    const auto failed = run(std::move(missing));
    EXPECT_FALSE(failed.outcome);
    EXPECT_EQ(failed.outcome.message(), "A file of the upload cannot be read.");
}

TEST(TransferEngine, AcceptsOnlyListedContentTypesWhenAsked)
{
    fake::Server server;
    // The type matches "application/json" in the list although a charset follows it, so parameters
    // do not count in the comparison.
    server.respond("/json", Reply::text(200, "{}", "application/json; charset=utf-8"));
    // Status 200 is not enough here: the type is not in the list, so the request fails.
    server.respond("/png", Reply::text(200, "x", "image/png"));
    for (const auto& [path, ok] : {std::pair{"/json", true}, std::pair{"/png", false}}) {
        auto job = request(server.url(path));
        job.configuration.acceptableContentTypes = {"application/json", "text/plain"};
        EXPECT_EQ(run(std::move(job)).outcome.ok(), ok) << path;
    }
}

namespace {

// A TLS server with a self-signed certificate: `openssl s_server` on 127.0.0.1, ended by its
// process id when the test ends. It serves its status page, or with `cannedReply`, sends those
// bytes to its one client.
class SelfSignedServer
{
public:
    // Makes a key and a certificate in the folder, starts openssl in a child process and waits
    // until its port listens. If the certificate cannot be made, no child is started and ready()
    // stays false, so a test has to check ready() first.
    explicit SelfSignedServer(const fs::path& folder, std::optional<std::string> cannedReply = {})
    {
        const std::string key = (folder / "key.pem").string(),
                          cert = (folder / "cert.pem").string();
        // The address is also given as subjectAltName, because a client compares the host in the
        // URL with the names in the certificate. Without it, even a client that trusts this
        // certificate would refuse the connection.
        const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "
                                 "/CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
                                 key + " -out " + cert + " 2>/dev/null";
        if (std::system(make.c_str()) != 0) return;
        certificate = cert;
        port = freePort();
        const std::string accept = "127.0.0.1:" + std::to_string(port);
        std::vector<std::string> args = {"openssl", "s_server", "-quiet", "-accept", accept,
                                         "-cert",   cert,       "-key",   key};
        const fs::path replyFile = folder / "reply";
        // With a canned reply the server passes its standard input on to the client, so the bytes
        // go into a file for the child to read.
        if (cannedReply) {
            std::ofstream(replyFile, std::ios::binary) << *cannedReply;
        } else {
            args.push_back("-www");
        }
        // Holds pointers into the strings of args, so args must not change from here on. It is
        // built before the fork, which leaves the child nothing to assemble.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        // execvp finds the end of the list by this null pointer.
        argv.push_back(nullptr);
        pid = ::fork();
        if (pid == 0) {
            if (cannedReply) {
                // Puts the reply file in place of standard input, which openssl inherits.
                const int in = ::open(replyFile.c_str(), O_RDONLY);
                ::dup2(in, 0);
            }
            ::execvp("openssl", argv.data());
            ::_exit(127);
        }
        for (int i = 0; i < 600 && !listening(); ++i) // up to 30 s on a busy machine
            ::usleep(50000);
    }
    ~SelfSignedServer()
    {
        // The check matters: with pid still at -1, kill would signal every process this user may
        // signal. Waiting afterwards collects the ended child, so no zombie stays behind.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // Looks at the port anew on each call, so it also tells whether a server that had started is
    // still listening.
    bool ready() const { return pid > 0 && listening(); }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port) + "/"; }
    // The server's own certificate, for a client that trusts it.
    std::string certificate;

private:
    // Binds to port 0, which lets the kernel choose a free port, reads the choice back and closes
    // the socket so that openssl can take the port over.
    static int freePort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(fd);
        // The kernel fills in the port in network byte order, so it is converted before it goes
        // into a command line or URL.
        return ntohs(a.sin_port);
    }
    // Asked of the kernel: a probe connection would take the canned reply's one client.
    bool listening() const
    {
        std::ifstream table("/proc/net/tcp");
        char local[16];
        std::snprintf(local, sizeof local, "0100007F:%04X", port);
        for (std::string line; std::getline(table, line);)
            if (line.find(local) != std::string::npos && line.find(" 0A ") != std::string::npos)
                return true;
        return false;
    }
    // Stays at -1 when no child was started, which ready() and the destructor rely on.
    pid_t pid = -1;
    int port = 0;
};

} // namespace

TEST(TransferEngine, RefusesAServerWhoseCertificateIsNotTrusted)
{
    TempHome home;
    SelfSignedServer server(home.path);
    ASSERT_TRUE(server.ready());
    // No trusted certificate is set, so the self-signed one has nothing to vouch for it and the
    // request must fail.
    auto job = request(server.url());
    job.configuration.requestTimeout = 5;
    const auto done = run(std::move(job));
    ASSERT_FALSE(done.outcome);
    EXPECT_EQ(done.outcome.message(),
              "An SSL error has occurred and a secure connection to the server cannot be made.");
}

// However the secure address is spelled: what libcurl reads as https stays https.
TEST(TransferEngine, RefusesASecureAddressThatRedirectsToAPlainOne)
{
    TempHome home;
    fake::Server plain;
    plain.respond("/song.mp3", Reply::text(200, "sound", "audio/mpeg"));
    for (const std::string scheme : {"https://", "HTTPS://", "https:/", "hTTps:///"}) {
        // A new server is needed for each spelling, since the canned reply serves one client. The
        // reply sends that client on to the plain server.
        SelfSignedServer server(home.path,
                                "HTTP/1.1 302 Found\r\nLocation: " + plain.url("/song.mp3") +
                                    "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        ASSERT_TRUE(server.ready());
        auto job = request(scheme + server.url().substr(8) + "song.mp3");
        job.kind = net::TransferKind::Download;
        job.destination = home.path / "song.mp3";
        // Trusting the certificate gets the transfer past the TLS check, so that the failure comes
        // from the redirect.
        job.configuration.trustedCertificates = server.certificate;
        job.configuration.requestTimeout = 10;
        const auto done = run(std::move(job));
        ASSERT_FALSE(done.outcome) << scheme;
        EXPECT_EQ(done.outcome.message(),
                  "The secure address redirected to an insecure one: refused.")
            << scheme;
        // The refusal has to come before the plain server is contacted, not after its reply has
        // been received.
        EXPECT_TRUE(plain.requests().empty()) << scheme;
        EXPECT_FALSE(fs::exists(home.path / "song.mp3")) << scheme;
    }
}

TEST(FakeServer, ServesOnlyItsBoundedNumberOfRequests)
{
    // The first request uses up the limit of one. The second must fail within its time-out of 2 s
    // and is not recorded by the server.
    fake::Server server(fake::Limits{.maxRequests = 1, .lifetime = std::chrono::seconds(30)});
    server.respond("/x", Reply::text(200, "one"));
    EXPECT_TRUE(run(request(server.url("/x"))).outcome);
    auto second = request(server.url("/x"));
    second.configuration.requestTimeout = 2;
    EXPECT_FALSE(run(std::move(second)).outcome);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(TransferEngine, DecodesCompressedRepliesAlsoWithTheCallersAcceptEncoding)
{
    const std::string plain = "a reply that the server sent compressed";
    // The -n option keeps name and time out of the gzip header, so the compressed bytes do not
    // vary between runs.
    const std::string gzipped = commandOutput("printf '" + plain + "' | gzip -c -n");
    fake::Server server;
    Reply reply = Reply::text(200, gzipped);
    // Tells the client that the body is compressed; without this header it would be handed on as
    // it came.
    reply.headers.emplace_back("Content-Encoding", "gzip");
    server.respond("/gz", reply);
    // Runs once with the engine's own Accept-Encoding and once with the caller's. The body must
    // come out decoded both times, so a caller's header must not switch the decoding off.
    for (bool custom : {false, true}) {
        auto job = request(server.url("/gz"));
        if (custom) job.request.setHeader("Accept-Encoding", "gzip, deflate");
        const auto done = run(std::move(job));
        ASSERT_TRUE(done.outcome) << done.outcome.message();
        EXPECT_EQ(done.outcome->body, plain) << custom;
        EXPECT_EQ(server.requests().back().header("Accept-Encoding").has_value(), true);
    }
}
