/*
 * Exercises the transfer server from pairing to shutdown: sessions, origin checks, lockouts,
 * uploads, folders, moves, deletes and downloads. Each test owns a Transfer, which prepares a
 * temporary home, database and web root, starts the server on loopback and pairs a page whose
 * cookie the helpers then send. Requests go through curl, through raw connections where the timing
 * of the bytes matters, or straight into respond() where the peer or a header must be chosen
 * freely. Effects are read from the replies, the library archive, the database rows and the
 * Documents folder. The server's callbacks arrive through the main queue, so tests run it before
 * checking them.
 */
#include "Transfer/WiFiTransferServer.h"

#include "app/Transfer/PageRequests.h"

#include "Engine/VxMediaDuration.h"
#include "Main/ZipArchive.h"
#include "Model/VxDataSource.h"
#include "Storage/DbManager.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/Bundle.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/RunLoop.h"
#include "support/TempHome.h"
#include "support/foundation/MainQueueWait.h"
#include "support/foundation/VirtualTime.h"
#include "support/media/MediaFixtures.h"
#include "support/net/CurlRequest.h"
#include "support/net/RawConnection.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>

namespace fs = std::filesystem;
using fake::CurlPart;

namespace {

// Reads in binary so that bytes compare exactly. A file that cannot be opened gives an empty
// string.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Percent-encodes a value for a query or a form, leaving only letters, digits and four marks as
// they are: "/A b" becomes "%2FA%20b".
std::string encoded(const std::string& text)
{
    std::string out;
    static const char* hex = "0123456789ABCDEF";
    // Taken as unsigned, since a negative char would be invalid for isalnum and would index before
    // the start of `hex`.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            // The high four bits give the first digit, the low four the second: '/' is 0x2F, so 2
            // and 15 pick "2" and "F".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A transfer server on loopback over a fresh home with the web root unpacked, and a page
// paired with it.
struct Transfer
{
    // Declared before the server, so the folders it works in outlive it.
    TempHome home;
    std::shared_ptr<WiFiTransferServer> server = WiFiTransferServer::make();
    std::string song; // a generated MP3's bytes
    // Both lists fill when the main run loop delivers the server's callbacks, so a test has to run
    // the loop before it expects anything in them.
    std::vector<std::string> received;
    std::vector<std::string> failures;
    uint64_t freeBytes = 1ull << 40; // on the disk where uploads land
    std::string cookie;              // the page's session, "name=value"
    // Guards `probes`, which the free-space callback raises while the test's own thread may be
    // blocked in waitForProbes().
    std::mutex probeMutex;
    std::condition_variable probed;
    int probes = 0; // how often the server asked for the free bytes

    // The order matters: the home, database and web root come first, then the callbacks and
    // limits, then the start. Pairing is last because it needs a listening server and its code.
    // EXPECT lets the construction finish, so a failure here shows up again in the test's own
    // checks.
    explicit Transfer(net::ServerLimits limits = {})
    {
        fs::create_directories(VxFilePathManager::documentsDir());
        auto& db = DbManager::shared();
        db.db = DbManager::makeDatabase();
        db.dbOperator->createTables(*db.db);
        // The archive unpacks into Documents, where its HqWebServer folder is the root that the
        // server's pages come from.
        auto zip = fnd::Bundle::main().pathForResource("HqWebServer", "zip");
        EXPECT_TRUE(zip && ZipArchive::unzip(*zip, fnd::Paths::documents()));
        const std::string mp3 = (home.path / "tone.mp3").string();
        EXPECT_TRUE(fixtures::tone(mp3, 1, 44100, 2, {"-c:a", "libmp3lame"}));
        song = readFile(mp3);
        server->received = [this](const std::string& n) { received.push_back(n); };
        server->failed = [this](const std::string& r) { failures.push_back(r); };
        // Runs on a thread of the server's, as waitForProbes() blocks the test's thread until the
        // count rises. Counting and notifying under the lock means that a waiter cannot miss a
        // probe.
        server->freeBytes = [this] {
            std::lock_guard lock(probeMutex);
            ++probes;
            probed.notify_all();
            return freeBytes;
        };
        server->limits = limits;
        EXPECT_TRUE(server->start("127.0.0.1"));
        cookie = pair(server->pairingCode());
        EXPECT_FALSE(cookie.empty());
    }
    // Stopping comes first, so that the pump delivers what is already queued while the lists the
    // callbacks write to still exist.
    ~Transfer()
    {
        // What the handlers posted is delivered within this test.
        server->stop();
        fnd::RunLoop::main().pump();
    }
    std::string host() const { return transfertest::hostOf(*server); }
    std::string origin() const { return "http://" + host(); }
    std::string url(const std::string& path) const { return origin() + path; }
    // The headers the paired page sends.
    std::vector<std::string> page() const { return {"Origin: " + origin(), "Cookie: " + cookie}; }
    // Waits until the server has asked for the free bytes `count` times in all.
    bool waitForProbes(int count)
    {
        std::unique_lock lock(probeMutex);
        // The condition is tested before waiting, so a probe that came earlier counts too. False
        // after 30 real seconds keeps a stuck server from hanging the run.
        return probed.wait_for(lock, std::chrono::seconds(30), [&] { return probes >= count; });
    }
    // The session cookie the code gives, empty when it is refused.
    std::string pair(const std::string& code) const
    {
        const std::string form = "code=" + code;
        auto r = fake::curlRequest(url("/pair"), &form, nullptr, {"Origin: " + origin()});
        std::smatch m;
        // Both a refusal and a 200 without a cookie end as an empty string. The value stops at a
        // semicolon or at the line's end, so a cookie without attributes would be read correctly
        // as well.
        if (r.status != 200 ||
            !std::regex_search(r.headers, m, std::regex("Set-Cookie: ([^;\r]+)")))
            return {};
        return m[1];
    }
    fake::CurlReply get(const std::string& path) const
    {
        return fake::curlRequest(url(path), nullptr, nullptr, page());
    }
    fake::CurlReply upload(const std::string& name, const std::string& bytes,
                           const std::string& folder = "/")
    {
        // The folder travels as a plain field with an empty file name, beside the part that
        // carries the file.
        const std::vector<CurlPart> parts = {{"path", folder, ""}, {"files[]", bytes, name}};
        return fake::curlRequest(url("/upload"), nullptr, &parts, page());
    }
    // Callers write the form already encoded, as in "path=%2FA%2F".
    fake::CurlReply post(const std::string& route, const std::string& form)
    {
        return fake::curlRequest(url(route), &form, nullptr, page());
    }
    // A request as the paired page sends it, for the server in process.
    net::ServerRequest pageRequest(const std::string& method, const std::string& path) const
    {
        return transfertest::pageRequest(*server, cookie, method, path);
    }
    // The id of the listed file of that name.
    std::string idOf(const std::string& folder, const std::string& name)
    {
        // The id is looked for before it is read, because a const JSON object must not be indexed
        // by a key it lacks. Entries without an id are passed over.
        for (const auto& entry : list(folder))
            if (entry["name"] == name && entry.contains("id"))
                return std::to_string(entry["id"].get<int64_t>());
        // An ASSERT cannot be used in a function that returns a value. The failure is recorded
        // here, and the empty id goes on into the caller's request.
        ADD_FAILURE() << name << " is not listed in " << folder;
        return {};
    }
    nlohmann::json list(const std::string& folder)
    {
        auto r = get("/list?path=" + encoded(folder));
        EXPECT_EQ(r.status, 200) << r.body;
        // Parsing without exceptions turns a body that is not JSON into a discarded value, so the
        // caller's checks fail instead of the test being thrown out of.
        return nlohmann::json::parse(r.body, nullptr, false);
    }
    VxFileModelList library() const
    {
        // A home that has no archive yet reads as an empty library.
        return VxCacheManager::shared()
            .loadFileModels(VxCacheManager::libraryArchivePath())
            .value_or(VxFileModelList{});
    }
    std::vector<VxFolderModelPtr> rows() const
    {
        auto& db = DbManager::shared();
        // Folders and files share this table, so the counts in the tests include both.
        return db.dbOperator->selectAllFolderModel(*db.db);
    }
    std::set<std::string> documents() const
    {
        std::set<std::string> names;
        // Looks at the top level only, which leaves the unpacked web root out. The database and
        // the archives are skipped by extension, so what remains are the media files.
        for (const auto& e : fs::directory_iterator(VxFilePathManager::documentsDir()))
            if (e.is_regular_file() && e.path().extension() != ".db" &&
                e.path().extension() != ".archive")
                names.insert(e.path().filename().string());
        return names;
    }
    static std::string documentPath(const std::string& name)
    {
        return VxFilePathManager::documentsDir() + "/" + name;
    }
};

} // namespace

TEST(WiFiTransferServerTest, OnlyAPairedPageReachesTheLibrary)
{
    Transfer t;
    const std::string form = "path=%2FA%2F";
    const std::vector<CurlPart> parts = {{"files[]", t.song, "a.mp3"}};
    // Only /upload gets the multipart parts and the other changes get the form. With neither, curl
    // sends a GET.
    auto ask = [&](const std::string& path, bool post, const std::vector<std::string>& headers) {
        const bool upload = path == "/upload";
        return fake::curlRequest(t.url(path), post && !upload ? &form : nullptr,
                                 upload ? &parts : nullptr, headers)
            .status;
    };
    // The one form has none of the fields that a move needs, yet 403 is expected there too: the
    // session is checked before the form's content.
    const std::vector<std::pair<std::string, bool>> routes = {
        {"/list?path=%2F", false}, {"/download?id=1", false}, {"/create", true},
        {"/delete", true},         {"/move", true},           {"/upload", true}};
    for (const auto& [path, post] : routes) {
        EXPECT_EQ(ask(path, post, {"Origin: " + t.origin()}), 403) << path << " without a session";
        // A cookie of the right name is not enough, its value has to be one the server gave out.
        EXPECT_EQ(ask(path, post, {"Origin: " + t.origin(), "Cookie: tembrix_session=0123"}), 403)
            << path << " with a made-up session";
    }
    EXPECT_TRUE(t.rows().empty());
    EXPECT_TRUE(t.documents().empty());
    // The page itself needs no session.
    EXPECT_EQ(fake::curlGet(t.url("/")).status, 200);

    // The code gives a cookie that scripts cannot read and other sites cannot send.
    EXPECT_TRUE(t.pair("000000x").empty());
    const std::string form2 = "code=" + t.server->pairingCode();
    auto paired = fake::curlRequest(t.url("/pair"), &form2, nullptr, {"Origin: " + t.origin()});
    EXPECT_EQ(paired.status, 200);
    EXPECT_TRUE(
        std::regex_search(paired.headers, std::regex("Set-Cookie: tembrix_session=[0-9a-f]{32}; "
                                                     "Path=/; HttpOnly; SameSite=Strict")))
        << paired.headers;
    // Sent with the cookie from the constructor, so a second pairing leaves the first session
    // valid.
    EXPECT_EQ(t.post("/create", form).status, 200);

    // A new start forgets every session.
    t.server->stop();
    // The helpers ask the server for its port on each call, so they still reach it if the new
    // start takes another one. Only the cookie has to be renewed.
    ASSERT_TRUE(t.server->start("127.0.0.1"));
    EXPECT_EQ(t.get("/list?path=%2F").status, 403);
    t.cookie = t.pair(t.server->pairingCode());
    EXPECT_EQ(t.get("/list?path=%2F").status, 200);
}

TEST(WiFiTransferServerTest, RefusesForeignHostsAndChangesFromOtherOrigins)
{
    Transfer t;
    struct Case
    {
        const char* what;
        std::string method, path, host, origin, referer;
        bool served;
    };
    const std::string own = t.origin();
    const std::vector<Case> cases = {
        {"the page's read", "GET", "/list", t.host(), "", "", true},
        {"a read through another name", "GET", "/list", "evil.example:80", "", "", false},
        {"the page through another name", "GET", "/", "evil.example:80", "", "", false},
        {"a read through the port alone", "GET", "/list", "127.0.0.1", "", "", false},
        {"the page's change", "POST", "/create", t.host(), own, "", true},
        {"a change with the page as referrer", "POST", "/create", t.host(), "", own + "/", true},
        {"a change from another site", "POST", "/create", t.host(), "http://evil.example", "",
         false},
        {"a change from no origin", "POST", "/create", t.host(), "null", own + "/", false},
        {"a change from another referrer", "POST", "/create", t.host(), "", "http://evil.example/",
         false},
        {"a change from a lookalike referrer", "POST", "/create", t.host(), "",
         own + ".evil.example/", false},
        {"a change that names no origin", "POST", "/create", t.host(), "", "", false},
        {"a change by GET", "GET", "/create", t.host(), own, "", false},
    };
    int folder = 0;
    for (const auto& c : cases) {
        auto r = t.pageRequest(c.method, c.path);
        r.headers["host"] = c.host;
        // pageRequest() fills in the page's own origin, which would hide the cases that are about
        // its absence.
        r.headers.erase("origin");
        if (!c.origin.empty()) r.headers["origin"] = c.origin;
        if (!c.referer.empty()) r.headers["referer"] = c.referer;
        // Each case has a folder of its own, "/F1/", "/F2/" and so on, because a name used twice
        // would be refused with 409 for a reason that has nothing to do with origins.
        const std::string path = "/F" + std::to_string(++folder) + "/";
        (c.method == "GET" ? r.query : r.form)["path"] = c.path == "/list" ? "/" : path;
        const auto reply = t.server->respond(r);
        // Only served or not is compared, as the refusals need not share one status.
        EXPECT_EQ(reply.status == 200, c.served) << c.what << ": " << reply.status;
    }
    EXPECT_EQ(t.rows().size(), 2u) << "only the page's own changes made folders";
    // Over HTTP alike.
    EXPECT_EQ(fake::curlRequest(t.url("/list"), nullptr, nullptr,
                                {"Host: evil.example", "Cookie: " + t.cookie})
                  .status,
              403);
    const std::string form = "path=%2FX%2F";
    EXPECT_EQ(fake::curlRequest(t.url("/create"), &form, nullptr,
                                {"Origin: http://evil.example", "Cookie: " + t.cookie})
                  .status,
              403);
}

TEST(WiFiTransferServerTest, WrongCodesShutAPeerOutButNotTheOthers)
{
    Transfer t;
    auto pair = [&](const std::string& peer, const std::string& code) {
        return t.server->respond(transfertest::pairRequest(*t.server, code, peer));
    };
    const std::string code = t.server->pairingCode();
    ASSERT_EQ(code.size(), 6u);
    const std::string wrong = code == "000000" ? "111111" : "000000";
    // The last allowed guess is still answered 403 like those before it. The lockout shows from
    // the next request on, with 429 even for the right code.
    for (int i = 0; i < WiFiTransferServer::pairingAttempts; ++i)
        EXPECT_EQ(pair("192.168.1.9", wrong).status, 403);
    EXPECT_EQ(pair("192.168.1.9", code).status, 429) << "the right code, too late";
    auto other = pair("192.168.1.10", code);
    EXPECT_EQ(other.status, 200);
    EXPECT_FALSE(other.headers.empty());
}

TEST(WiFiTransferServerTest, ALockoutHoldsForCodesAlreadyUnderWay)
{
    // Declared before the server, so that the server lives wholly on virtual time.
    VirtualTime clock; // the lockout ends when the test moves time on
    Transfer t;
    const std::string code = t.server->pairingCode();
    const std::string wrong = code == "000000" ? "111111" : "000000";
    auto pairing = [&](const std::string& form, const char* connection) {
        return transfertest::pairingText(t.host(), form, connection);
    };
    auto statuses = [](const std::string& replies) {
        std::vector<std::string> found;
        // "HTTP/1.1 " is 9 characters long and the status is the next 3, so "HTTP/1.1 403
        // Forbidden" gives "403". Pipelined replies are found one after another.
        for (size_t at = replies.find("HTTP/1.1 "); at != std::string::npos;
             at = replies.find("HTTP/1.1 ", at + 1))
            found.push_back(replies.substr(at + 9, 3));
        return found;
    };
    // Three heads arrive while the peer may still guess; their codes are held back. (A peer
    // of its own: the connection that paired may not be gone yet.) Each asks to hear that it
    // was let in, which the server says once it has admitted the head.
    const char* peer = "127.0.0.6";
    // The right code is among them, so the test also shows that a correct code held back does not
    // get around the lockout.
    const std::vector<std::string> held = {"code=" + wrong, "code=" + wrong, "code=" + code};
    std::vector<std::unique_ptr<fake::RawConnection>> heads;
    for (const auto& form : held) {
        heads.push_back(std::make_unique<fake::RawConnection>(t.server->port(), peer));
        std::string head = pairing(form, "close");
        // Cuts the form and one of the two line ends before it, so another header can follow. For
        // "code=000000" that is 11 + 2 = 13 bytes. Content-Length still announces the 11, so the
        // server goes on waiting for them.
        head.resize(head.size() - form.size() - 2);
        ASSERT_TRUE(heads.back()->send(head + "Expect: 100-continue\r\n\r\n"));
        // Without this wait a head could reach the server after the lockout and be refused at
        // once, and the case of a code already under way would not be tested.
        ASSERT_TRUE(heads.back()->until("HTTP/1.1 100 Continue\r\n"))
            << "the head for " << form << " was not admitted";
    }
    // A fourth connection spends the peer's guesses and locks it out.
    fake::RawConnection fourth(t.server->port(), peer);
    std::string guesses;
    // The guesses are pipelined on one connection and the last asks to close it. With the three
    // held ones, the peer has four connections open, which its connection limit has to allow.
    for (int i = 0; i < WiFiTransferServer::pairingAttempts; ++i)
        guesses += pairing("code=" + wrong,
                           i + 1 < WiFiTransferServer::pairingAttempts ? "keep-alive" : "close");
    ASSERT_TRUE(fourth.send(guesses));
    auto replies = fourth.untilClosed();
    ASSERT_TRUE(replies);
    // The 5 is written out and has to change together with pairingAttempts. All of them are 403,
    // so the held heads have not used up any guess.
    EXPECT_EQ(statuses(*replies), std::vector<std::string>(5, "403"));
    // The held codes come now: refused, the right one too, and none counts as a guess.
    for (size_t i = 0; i < heads.size(); ++i) {
        // These heads were admitted before the lockout, so a 429 now means that it is checked
        // again once the code has arrived.
        ASSERT_TRUE(heads[i]->send(held[i]));
        auto reply = heads[i]->untilClosed();
        ASSERT_TRUE(reply);
        EXPECT_EQ(statuses(*reply), std::vector<std::string>{"429"}) << held[i];
        EXPECT_EQ(reply->find("Set-Cookie"), std::string::npos);
    }
    // Once the lockout is over, the code pairs.
    const auto request = transfertest::pairRequest(*t.server, code, peer);
    // Still locked out just before the clock moves, so the 200 after it is due to the time alone.
    EXPECT_EQ(t.server->respond(request).status, 429);
    fnd::VirtualClock::advance(
        std::chrono::duration<double>(WiFiTransferServer::pairingLockout).count());
    EXPECT_EQ(t.server->respond(request).status, 200);
}

TEST(WiFiTransferServerTest, WrongCodesFromManyPeersReplaceTheCode)
{
    Transfer t;
    std::vector<std::string> shown;
    t.server->codeChanged = [&](const std::string& c) { shown.push_back(c); };
    // The number becomes the last part of the address. Peers 100 and 101 below are meant as
    // newcomers, so wrongCodesPerCode has to stay under 100.
    auto pair = [&](int peer, const std::string& code) {
        return t.server->respond(
            transfertest::pairRequest(*t.server, code, "192.168.7." + std::to_string(peer)));
    };
    const std::string first = t.server->pairingCode();
    const std::string wrong = first == "000000" ? "111111" : "000000";
    // One wrong code from each of many peers, none of them locked out on its own.
    for (int peer = 1; peer < WiFiTransferServer::wrongCodesPerCode; ++peer)
        ASSERT_EQ(pair(peer, wrong).status, 403);
    // One wrong code short of the limit the code still stands. The next one replaces it, and is
    // itself answered 403.
    EXPECT_EQ(t.server->pairingCode(), first);
    ASSERT_EQ(pair(WiFiTransferServer::wrongCodesPerCode, wrong).status, 403);
    const std::string fresh = t.server->pairingCode();
    EXPECT_TRUE(std::regex_match(fresh, std::regex("[0-9]{6}"))) << fresh;
    EXPECT_NE(fresh, first);
    EXPECT_EQ(pair(100, first).status, 403) << "the old code pairs no more";
    EXPECT_EQ(t.get("/list?path=%2F").status, 200) << "a paired page stays paired";
    // The callback comes through the main queue while respond() has long returned, hence the wait.
    // Exactly one call is expected, with the code that is now valid.
    EXPECT_TRUE(runMainQueueUntil([&] { return !shown.empty(); }));
    EXPECT_EQ(shown, std::vector<std::string>{fresh});
    EXPECT_EQ(pair(101, fresh).status, 200);
}

TEST(WiFiTransferServerTest, HeadsThatNeverEndLeaveThePairedPageItsSlots)
{
    net::ServerLimits limits;
    limits.headDeadline = std::chrono::minutes(10); // no deadline frees a slot here
    Transfer t(limits);
    // Four peers, each with as many connections as it may hold, heads begun and never ended;
    // a cut one comes back at once.
    const std::vector<const char*> peers = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
    std::vector<std::unique_ptr<fake::RawConnection>> slow;
    // The head lacks its closing blank line, so the server keeps the connection and waits for
    // more.
    auto open = [&](const char* peer) {
        auto c = std::make_unique<fake::RawConnection>(t.server->port(), peer);
        EXPECT_TRUE(c->connected);
        EXPECT_TRUE(c->send("GET / HTTP/1.1\r\nHost: " + t.host() + "\r\nX-Slow: 1\r\n"));
        return c;
    };
    for (const char* peer : peers)
        for (unsigned i = 0; i < limits.connectionsPerPeer; ++i)
            slow.push_back(open(peer));
    // Each round asks as the paired page and then reopens what was cut, so the pressure on the
    // slots is back before the next request.
    for (int round = 0; round < 5; ++round) {
        auto listed = t.get("/list?path=%2F");
        EXPECT_EQ(listed.status, 200) << "round " << round;
        for (size_t i = 0; i < slow.size(); ++i) {
            // A zero timeout only looks and does not wait. An untouched connection has nothing to
            // read, so a result above zero means that the server answered or closed it.
            pollfd cut{slow[i]->fd, POLLIN, 0};
            // Connections were opened peer by peer, so the division finds the owner: with 8 for
            // each peer, number 17 belongs to peers[2]. Reopening from the same address keeps each
            // peer at its own limit.
            if (poll(&cut, 1, 0) > 0) slow[i] = open(peers[i / limits.connectionsPerPeer]);
        }
    }
    // An unpaired page is served too, when it comes with its head whole.
    EXPECT_EQ(fake::curlGet(t.url("/")).status, 200);
}

TEST(WiFiTransferServerTest, FormsAreSmallAndOnlyUploadsCarryFiles)
{
    Transfer t;
    // The folder's name is valid, so the 413 can only come from the 100 KiB of padding.
    EXPECT_EQ(t.post("/create", "path=%2FA%2F&pad=" + std::string(100 * 1024, 'x')).status, 413);
    const std::vector<CurlPart> parts = {{"path", "/B/", ""}, {"files[]", t.song, "a.mp3"}};
    auto withFile = fake::curlRequest(t.url("/create"), nullptr, &parts, t.page());
    EXPECT_EQ(withFile.status, 400) << withFile.body;
    EXPECT_TRUE(t.rows().empty());
    // The file in the refused form must not stay behind in the temporary folder either.
    EXPECT_TRUE(fs::is_empty(fnd::Paths::tmp()));
    // An upload must say how large it is.
    const std::vector<CurlPart> upload = {{"files[]", t.song, "a.mp3"}};
    auto headers = t.page();
    // This header makes curl send the body in chunks without a Content-Length, and the server
    // answers 411 as it cannot tell whether the disk has room.
    headers.push_back("Transfer-Encoding: chunked");
    EXPECT_EQ(fake::curlRequest(t.url("/upload"), nullptr, &upload, headers).status, 411);
    EXPECT_TRUE(t.documents().empty());
}

TEST(WiFiTransferServerTest, UploadsInProgressHoldTheDiskTheyDeclared)
{
    Transfer t;
    // Room for one song beside the margin, not for two.
    t.freeBytes = WiFiTransferServer::diskMargin + t.song.size() * 3 / 2;
    // Counted from here, since the requests before may have asked for the free bytes as well.
    const int probes = t.probes;
    fake::RawConnection first(t.server->port());
    // Written by hand so that the test decides when each piece is sent. The body has to be at
    // least 2,000 bytes long, or the second substr() below throws.
    const std::string body = "--part-boundary\r\nContent-Disposition: form-data; name=\"files[]\"; "
                             "filename=\"first.mp3\"\r\n\r\n" +
                             t.song + "\r\n--part-boundary--\r\n";
    ASSERT_TRUE(first.send("POST /upload HTTP/1.1\r\nHost: " + t.host() +
                           "\r\nOrigin: " + t.origin() + "\r\nCookie: " + t.cookie +
                           "\r\nConnection: close\r\nContent-Type: multipart/form-data; "
                           "boundary=part-boundary\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 2000)));
    // Once the first upload is admitted, the second does not fit.
    ASSERT_TRUE(t.waitForProbes(probes + 1));
    EXPECT_EQ(t.upload("second.mp3", t.song).status, 413);
    ASSERT_TRUE(first.send(body.substr(2000)));
    auto reply = first.untilClosed();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->rfind("HTTP/1.1 200", 0), 0u) << reply->substr(reply->rfind("\n"));
    EXPECT_EQ(t.documents(), (std::set<std::string>{"first.mp3"}));
    // Stored, it is the disk's business: the probe tells.
    t.freeBytes -= t.song.size();
    EXPECT_EQ(t.upload("second.mp3", t.song).status, 413);
    t.freeBytes += t.song.size();
    EXPECT_EQ(t.upload("second.mp3", t.song).status, 200);
}

TEST(WiFiTransferServerTest, SameTitledItemsAreEachTheirOwn)
{
    Transfer t;
    // Two items of one title, as the library's importers make them, each with a row "/Song".
    std::vector<std::string> ids;
    for (const char* name : {"Song.mp3", "Song.m4a"}) {
        const std::string path = Transfer::documentPath(name);
        // The name after the sound makes the two files differ, so a download shows which one was
        // served. The unnamed stream is closed at the end of the statement, before the file is
        // measured.
        std::ofstream(path, std::ios::binary) << t.song << name;
        auto item = VxMediaDuration::makeFromFile(path, "Song", VxDataSource::dsImport);
        ASSERT_TRUE(item);
        // Fixed ids, 1000 for the MP3 and 1001 for the M4A, which the checks after the delete rely
        // on.
        item->index = 1000 + int64_t(ids.size());
        // An import leaves its mark twice, in the library archive and as a database row, and the
        // test does the same by hand.
        ASSERT_TRUE(VxCacheManager::shared().saveItem(item, VxCacheManager::libraryArchivePath()));
        ASSERT_TRUE(DbManager::shared().insertFileModel(*item));
        ids.push_back(std::to_string(*item->index));
    }
    auto listing = t.list("/");
    ASSERT_EQ(listing.size(), 2u);
    EXPECT_NE(listing[0]["id"], listing[1]["id"]);
    // Comparing to true keeps the bytes of whole media files out of a failure's message.
    EXPECT_EQ(t.get("/download?id=" + ids[0]).body == t.song + "Song.mp3", true);
    EXPECT_EQ(t.get("/download?id=" + ids[1]).body == t.song + "Song.m4a", true);

    // A folder that holds both moves with each one's own name.
    auto& db = DbManager::shared();
    ASSERT_EQ(t.post("/create", "path=%2FF%2F").status, 200);
    {
        // The lock covers just these direct changes to the rows. It is released at the end of the
        // block, before the next request has the server use the database.
        auto lock = db.db->serialise();
        for (const auto& id : ids)
            ASSERT_TRUE(db.dbOperator->updateFolderPathById(
                *db.db, id == ids[0] ? "Song.mp3" : "Song.m4a", "/F/Song", std::stoll(id)));
    }
    EXPECT_EQ(t.post("/move", "oldPath=%2FF%2F&newPath=%2FG%2F").status, 200);
    EXPECT_EQ(t.idOf("/G/", "Song.mp3"), ids[0]);
    EXPECT_EQ(t.idOf("/G/", "Song.m4a"), ids[1]);

    // Renamed and deleted, each alone.
    EXPECT_EQ(t.post("/move", "id=" + ids[1] + "&newPath=%2FG%2FOther").status, 200);
    EXPECT_EQ(t.idOf("/G/", "Song.mp3"), ids[0]);
    EXPECT_EQ(t.idOf("/G/", "Other.m4a"), ids[1]);
    EXPECT_EQ(t.post("/delete", "id=" + ids[0]).status, 200);
    auto left = t.library();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->index, 1001);
    EXPECT_EQ(left[0]->title, "Other");
    auto rows = t.rows();
    EXPECT_EQ(rows.size(), 2u) << "the folder and the other item";
    EXPECT_EQ(t.get("/download?id=" + ids[1]).body == t.song + "Song.m4a", true);
}

TEST(WiFiTransferServerTest, EveryLibraryItemIsListedWhateverBroughtItIn)
{
    Transfer t;
    // Imported from the Files or Photos rows: a library item without a row.
    const std::string path = Transfer::documentPath("Picked.mp3");
    std::ofstream(path, std::ios::binary) << t.song;
    auto item = VxMediaDuration::makeFromFile(path, "Picked", VxDataSource::dsImport);
    ASSERT_TRUE(item);
    // Saved to the archive alone, with no insertFileModel() after it, which is what leaves the
    // item without a row.
    ASSERT_TRUE(VxCacheManager::shared().saveItem(item, VxCacheManager::libraryArchivePath()));
    ASSERT_TRUE(t.rows().empty());
    // Read back from the archive, as this test sets no index on the item itself.
    const std::string id = std::to_string(t.library()[0]->index.value_or(0));

    auto listing = t.list("/");
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(std::to_string(listing[0]["id"].get<int64_t>()), id);
    EXPECT_EQ(listing[0]["name"], "Picked.mp3");
    EXPECT_EQ(listing[0]["size"], t.song.size());
    EXPECT_EQ(t.get("/download?id=" + id).body, t.song);
    ASSERT_EQ(t.post("/create", "path=%2FF%2F").status, 200);
    // Moving has to work for an item that has no row to update, and from then on it is listed in
    // its folder.
    ASSERT_EQ(t.post("/move", "id=" + id + "&newPath=%2FF%2FKept").status, 200);
    // The size is tested first, so the entry is not read from an empty list.
    EXPECT_TRUE(t.list("/").size() == 1u && t.list("/")[0]["path"] == "/F/");
    EXPECT_EQ(t.idOf("/F/", "Kept.mp3"), id);
    EXPECT_EQ(t.library()[0]->title, "Kept");
    EXPECT_EQ(t.post("/delete", "id=" + id).status, 200);
    EXPECT_TRUE(t.library().empty());
    EXPECT_TRUE(fs::exists(path)) << "the media file stays";
}

TEST(WiFiTransferServerTest, DeletingAFolderOfAFreshHomeSucceeds)
{
    Transfer t;
    // States what the test rests on: with nothing imported there is no archive, and the delete has
    // to succeed without one.
    ASSERT_FALSE(fs::exists(VxCacheManager::libraryArchivePath()));
    ASSERT_EQ(t.post("/create", "path=%2FEmpty%2F").status, 200);
    EXPECT_EQ(t.post("/delete", "path=%2FEmpty%2F").status, 200);
    EXPECT_TRUE(t.rows().empty());
}

TEST(WiFiTransferServerTest, AnUploadKeepsEachOfItsFiles)
{
    Transfer t;
    auto send = [&](const std::vector<CurlPart>& parts) {
        return fake::curlRequest(t.url("/upload"), nullptr, &parts, t.page());
    };
    EXPECT_EQ(send({{"files[]", t.song, "One.mp3"}, {"files[]", t.song, "Two.mp3"}}).status, 200);
    EXPECT_EQ(t.documents(), (std::set<std::string>{"One.mp3", "Two.mp3"}));
    // The reply is 415 because of one file, but the good one is stored all the same. The body
    // names only what was refused, so the sender knows that the other need not be sent again.
    auto mixed = send({{"files[]", t.song, "Three.mp3"}, {"files[]", "no sound", "bad.mp3"}});
    EXPECT_EQ(mixed.status, 415);
    EXPECT_NE(mixed.body.find("bad.mp3"), std::string::npos) << mixed.body;
    EXPECT_EQ(mixed.body.find("Three"), std::string::npos) << mixed.body;
    EXPECT_EQ(t.documents(), (std::set<std::string>{"One.mp3", "Two.mp3", "Three.mp3"}));
    EXPECT_EQ(t.library().size(), 3u);
    EXPECT_TRUE(fs::is_empty(fnd::Paths::tmp()));
}

TEST(WiFiTransferServerTest, FollowsNoLinkToServeAFile)
{
    Transfer t;
    ASSERT_EQ(t.upload("My Song.mp3", t.song).status, 200);
    // The id is fetched while the file is still a plain one, as the download below needs it after
    // the swap.
    const std::string id = t.idOf("/", "My Song.mp3");
    const fs::path file = Transfer::documentPath("My Song.mp3");
    fs::remove(file);
    // The link points to a path that is in Documents too, so lying inside that folder is not
    // enough: the link itself has to be refused.
    fs::create_symlink(Transfer::documentPath("Tembrix.db"), file);
    EXPECT_EQ(t.get("/download?id=" + id).status, 404);

    // The web root, or a folder in it, replaced by a link to elsewhere.
    const fs::path elsewhere = t.home.path / "elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "secret.txt") << "secret";
    // With an index of its own, the linked folder would answer "/" with 200 if the server followed
    // the link.
    std::ofstream(elsewhere / "index.html") << "secret";
    const fs::path root = fs::path(VxFilePathManager::documentsDir()) / "HqWebServer";
    fs::remove_all(root / "js");
    fs::create_directory_symlink(elsewhere, root / "js");
    EXPECT_EQ(fake::curlGet(t.url("/js/secret.txt")).status, 404);
    // Only what lies behind the link is refused, the rest of the web root is still served.
    EXPECT_EQ(fake::curlGet(t.url("/index.html")).status, 200);
    fs::remove_all(root);
    fs::create_directory_symlink(elsewhere, root);
    for (const char* path : {"/", "/index.html", "/secret.txt"})
        EXPECT_EQ(fake::curlGet(t.url(path)).status, 404) << path;
}

TEST(WiFiTransferServerTest, ServesTheWebRootAndNothingOutsideIt)
{
    Transfer t;
    auto index = fake::curlGet(t.url("/"));
    EXPECT_EQ(index.status, 200);
    EXPECT_NE(index.body.find("WiFi Transfer"), std::string::npos);
    EXPECT_NE(index.headers.find("text/html"), std::string::npos);
    EXPECT_EQ(fake::curlGet(t.url("/js/index.js")).status, 200);
    // The encoded slashes turn into separators only when the path is decoded, so the check has to
    // hold for the decoded form. The last entry is merely absent, and the others get the same 404.
    for (const char* hostile : {"/../Tembrix.db", "/..%2F..%2Fetc%2Fpasswd", "/css/../../x",
                                "/nothing.html"})
        EXPECT_EQ(fake::curlGet(t.url(hostile)).status, 404) << hostile;
}

TEST(WiFiTransferServerTest, AnUploadBecomesALibraryItemWithItsRow)
{
    Transfer t;
    std::vector<std::string> posted;
    // Collects the reload notifications. Two are expected at the end, one for each stored upload.
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        "VxReloadLibraryNotification", [&](const fnd::Notification& n) { posted.push_back(n.name); });

    auto reply = t.upload("My Song.mp3", t.song);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(readFile(Transfer::documentPath("My Song.mp3")), t.song);
    auto items = t.library();
    ASSERT_EQ(items.size(), 1u);
    const auto& item = *items[0];
    // The title is the file's name without its extension. The row's path is built from the title
    // and its name keeps the extension: "/My Song" and "My Song.mp3".
    EXPECT_EQ(item.title, "My Song");
    EXPECT_EQ(int(item.dataSource), 4);
    EXPECT_TRUE(std::regex_match(item.createTime.value_or(""),
                                 std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
    // A lower bound, because the length of an encoded sound need not be exactly that of the tone
    // it was made from.
    EXPECT_GT(item.endTime.value_or(0), 0.9);
    auto rows = t.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->id, item.index);
    EXPECT_EQ(rows[0]->name, "My Song.mp3");
    EXPECT_EQ(rows[0]->path, "/My Song");
    EXPECT_EQ(rows[0]->size, t.song.size());

    auto listing = t.list("/");
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing[0]["path"], "/My Song");
    EXPECT_EQ(listing[0]["name"], "My Song.mp3");
    auto download = t.get("/download?id=" + t.idOf("/", "My Song.mp3"));
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.body, t.song);
    // The space is percent-encoded in this form of the file name, so the browser saves the file
    // under its real name.
    EXPECT_NE(download.headers.find("filename*=UTF-8''My%20Song.mp3"), std::string::npos);

    // The same name again: a second file, nothing replaced.
    ASSERT_EQ(t.upload("My Song.mp3", t.song).status, 200);
    EXPECT_EQ(t.documents(), (std::set<std::string>{"My Song.mp3", "My Song(1).mp3"}));
    EXPECT_EQ(t.library().size(), 2u);
    EXPECT_NE(t.library()[0]->index, t.library()[1]->index);

    // The replies come back before the callbacks do. Waiting for the second one also gives the
    // notifications time to arrive.
    fnd::RunLoop::main().runUntil([&] { return t.received.size() == 2; }, 5);
    EXPECT_EQ(t.received, (std::vector<std::string>{"My Song.mp3", "My Song(1).mp3"}));
    EXPECT_EQ(posted.size(), 2u);
    fnd::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(WiFiTransferServerTest, FoldersHoldUploadsAndMoveAndDeleteWithTheirContent)
{
    Transfer t;
    EXPECT_EQ(t.post("/create", "path=%2FDemos%2F").status, 200);
    // An existing folder is a conflict, 409, while a missing parent is 404: parents are not made
    // on the way.
    EXPECT_EQ(t.post("/create", "path=%2FDemos%2F").status, 409);
    EXPECT_EQ(t.post("/create", "path=%2FMissing%2FSub%2F").status, 404);
    ASSERT_EQ(t.upload("My Song.mp3", t.song, "/Demos/").status, 200);
    // An unknown folder puts the file at the root.
    ASSERT_EQ(t.upload("Other.mp3", t.song, "/Nowhere/").status, 200);

    auto root = t.list("/");
    ASSERT_EQ(root.size(), 2u);
    auto demos = t.list("/Demos/");
    ASSERT_EQ(demos.size(), 1u);
    EXPECT_EQ(demos[0]["path"], "/Demos/My Song");

    // Renaming a file renames its library item; a folder moves with what it holds.
    EXPECT_EQ(t.post("/move", "id=" + t.idOf("/Demos/", "My Song.mp3") +
                                  "&newPath=%2FDemos%2FTake%20two.mp3")
                  .status,
              200);
    // Folders are moved by their old path and files by id, since a path need not belong to a
    // single file.
    EXPECT_EQ(t.post("/move", "oldPath=%2FDemos%2F&newPath=%2FTakes%2F").status, 200);
    // The new path was sent with ".mp3", but the extension is neither kept in the path nor doubled
    // in the name.
    EXPECT_EQ(t.list("/Takes/")[0]["path"], "/Takes/Take two");
    EXPECT_EQ(t.list("/Takes/")[0]["name"], "Take two.mp3");
    std::set<std::string> titles;
    for (const auto& item : t.library())
        titles.insert(item->title.value_or(""));
    EXPECT_EQ(titles, (std::set<std::string>{"Take two", "Other"}));
    // A folder cannot move into itself. The move after it is refused with 409 because "/Takes/Take
    // two" is taken.
    EXPECT_EQ(t.post("/move", "oldPath=%2FTakes%2F&newPath=%2FTakes%2FIn%2F").status, 400);
    EXPECT_EQ(
        t.post("/move", "id=" + t.idOf("/", "Other.mp3") + "&newPath=%2FTakes%2FTake%20two").status,
        409);

    // Deleting the folder removes its rows and items and keeps the media files.
    EXPECT_EQ(t.post("/delete", "path=%2FTakes%2F").status, 200);
    EXPECT_EQ(t.library().size(), 1u);
    EXPECT_EQ(t.rows().size(), 1u);
    // The file still has the name it was uploaded with, as renaming an item does not touch its
    // media file.
    EXPECT_TRUE(fs::exists(Transfer::documentPath("My Song.mp3")));
    EXPECT_EQ(t.post("/delete", "path=%2FTakes%2F").status, 404);
}

TEST(WiFiTransferServerTest, NamesAndPathsStayWithinWhatTheFileSystemHolds)
{
    Transfer t;
    const std::string longest(WiFiTransferServer::maxNameBytes, 'n');
    const std::string tooLong = longest + "n";
    // Joins names into a folder's path with a slash at both ends: {"a", "b"} gives "/a/b/".
    auto folder = [](const std::vector<std::string>& names) {
        std::string path = "/";
        for (const auto& name : names)
            path += name + "/";
        return path;
    };
    // Four folders of 250 bytes in "/a/": a path of 1,007 bytes.
    const std::string part(250, 'd');
    const std::string deep = folder({"a", part, part, part, part});
    // Creates the folders from the top down, as a missing parent is refused. The first 3 bytes are
    // "/a/" and each level adds 250 and a slash: 3, 254, 505, 756 and 1,007.
    for (size_t depth = 0; depth <= 4; ++depth)
        ASSERT_EQ(t.post("/create", "path=" + encoded(deep.substr(0, 3 + depth * 251))).status,
                  200);
    ASSERT_EQ(t.upload("Song.mp3", t.song).status, 200);
    const std::string id = t.idOf("/", "Song.mp3");
    const size_t rows = t.rows().size();
    struct Case
    {
        const char* what;
        std::string route, form;
        const char* reason;
    };
    // The cases about the path keep each name within its limit, so only the length of the whole
    // can be the reason. The new folder's path has 1,007 + 21 = 1,028 bytes and the moved file's
    // 1,027. Renaming "/a/" to a name of 20 bytes adds 19 to the deepest path, 1,026.
    const std::vector<Case> refused = {
        {"a folder's long name", "/create", "path=" + encoded(folder({tooLong})), "name"},
        {"a folder's long path", "/create", "path=" + encoded(deep + std::string(20, 'x') + "/"),
         "path"},
        {"a folder renamed long", "/move",
         "oldPath=" + encoded(deep) +
             "&newPath=" + encoded(folder({"a", part, part, part, tooLong})),
         "name"},
        {"a folder whose content's paths grow long", "/move",
         "oldPath=%2Fa%2F&newPath=" + encoded(folder({std::string(20, 'b')})), "path"},
        {"a file renamed long", "/move", "id=" + id + "&newPath=" + encoded("/" + tooLong), "name"},
        {"a file moved into a long path", "/move",
         "id=" + id + "&newPath=" + encoded(deep + std::string(20, 's')), "path"},
    };
    for (const auto& c : refused) {
        auto r = t.post(c.route, c.form);
        EXPECT_EQ(r.status, 400) << c.what;
        EXPECT_NE(r.body.find(std::string("The ") + c.reason + " is longer than"),
                  std::string::npos)
            << c.what << ": " << r.body;
    }
    // The row count and the song's id are as before, so no refused move was carried out in part.
    EXPECT_EQ(t.rows().size(), rows);
    EXPECT_EQ(t.idOf("/", "Song.mp3"), id);
    auto upload = t.upload(tooLong + ".mp3", t.song);
    EXPECT_EQ(upload.status, 400);
    EXPECT_NE(upload.body.find("The name is longer than 255 bytes"), std::string::npos)
        << upload.body;
    EXPECT_EQ(t.documents(), (std::set<std::string>{"Song.mp3"}));
    EXPECT_TRUE(fs::is_empty(fnd::Paths::tmp()));
    // Names of the longest length are taken.
    EXPECT_EQ(t.post("/create", "path=" + encoded(folder({longest}))).status, 200);
    // The extension counts towards the name: 251 letters and ".mp3" make exactly 255 bytes.
    EXPECT_EQ(t.post("/move", "id=" + id + "&newPath=" + encoded("/" + longest.substr(4))).status,
              200);
    EXPECT_EQ(t.upload(longest.substr(4) + ".mp3", t.song).status, 200);
}

TEST(WiFiTransferServerTest, HostileRequestsChangeNothing)
{
    Transfer t;
    struct Case
    {
        const char* route;
        const char* form;
        long status;
    };
    // Encoded here are a backslash, the names "." and "..", a control character and the root
    // itself. An id that cannot exist is 400 and one that is merely unknown 404. The last move is
    // refused because a folder's path ends in a slash.
    const std::vector<Case> refused = {
        {"/create", "path=%2Fa%5Cb%2F", 400},
        {"/create", "path=%2F..%2F", 400},
        {"/create", "path=%2F.%2F", 400},
        {"/create", "path=%2Fa%01b%2F", 400},
        {"/create", "path=%2F", 400},
        {"/move", "oldPath=%2Fx&newPath=%2F..", 400},
        {"/delete", "path=%2F", 400},
        {"/move", "id=999&newPath=%2Fy", 404},
        {"/delete", "id=-1", 400},
        {"/move", "oldPath=%2Fx&newPath=%2Fy", 400},
    };
    for (const auto& c : refused) {
        auto r = t.post(c.route, c.form);
        EXPECT_EQ(r.status, c.status) << c.route << " " << c.form;
        EXPECT_FALSE(r.body.empty()) << "a refusal says why";
    }
    EXPECT_TRUE(t.rows().empty());

    // A path in the name stays a plain name in Documents.
    ASSERT_EQ(t.upload("../../x.mp3", t.song).status, 200);
    EXPECT_EQ(t.documents(), (std::set<std::string>{"x.mp3"}));
    EXPECT_FALSE(fs::exists(t.home.path / "x.mp3"));
    // A text file is not a sound, whatever its name.
    EXPECT_EQ(t.upload(".mp3", "just some text, not a sound at all").status, 415);
    EXPECT_EQ(t.upload("notes.mp3", std::string(5000, 'a')).status, 415);
    EXPECT_EQ(t.documents(), (std::set<std::string>{"x.mp3"}));
    EXPECT_EQ(t.library().size(), 1u);
    // An upload the disk cannot hold beside its margin is refused; forms still work.
    t.freeBytes = WiFiTransferServer::diskMargin + t.song.size() / 2;
    EXPECT_EQ(t.upload("big.mp3", t.song).status, 413);
    EXPECT_EQ(t.post("/create", "path=%2FStill%2F").status, 200);
    EXPECT_EQ(t.documents(), (std::set<std::string>{"x.mp3"}));
    EXPECT_TRUE(fs::is_empty(fnd::Paths::tmp()));

    // The whole text has to be a known id: "1e3" must not pass as 1 or as 1000, and a path is no
    // id at all.
    for (const char* id : {"0", "-1", "999", "x", "1e3", "%2Fx.mp3"})
        EXPECT_EQ(t.get(std::string("/download?id=") + id).status, 404) << id;
    // A row whose file lies outside Documents is not served.
    VxFolderModel row;
    row.id = 1;
    row.name = "passwd";
    row.path = "/passwd";
    row.localFilePath = "/etc/passwd";
    auto& db = DbManager::shared();
    ASSERT_TRUE(db.db->open());
    ASSERT_TRUE(db.dbOperator->insertFolderModel(*db.db, row));
    db.db->close();
    EXPECT_EQ(t.get("/download?id=1").status, 404);
    fnd::RunLoop::main().runUntil([&] { return !t.failures.empty(); }, 5);
    EXPECT_FALSE(t.failures.empty());
}

TEST(WiFiTransferServerTest, ACutOffUploadLeavesNothingAndStopEndsTheServer)
{
    Transfer t;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(t.server->port());
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const std::string body = "--b\r\nContent-Disposition: form-data; name=\"files[]\"; "
                             "filename=\"cut.mp3\"\r\n\r\n" +
                             t.song.substr(0, t.song.size() / 2);
    // Announces 1,000 bytes more than are sent, and the body has no closing boundary. The server
    // is therefore still waiting for the rest when the connection goes.
    const std::string head = "POST /upload HTTP/1.1\r\nHost: " + t.host() +
                             "\r\nOrigin: " + t.origin() + "\r\nCookie: " + t.cookie +
                             "\r\nContent-Type: multipart/form-data; "
                             "boundary=b\r\nContent-Length: " +
                             std::to_string(body.size() + 1000) + "\r\n\r\n";
    ASSERT_GT(write(fd, head.data(), head.size()), 0);
    ASSERT_GT(write(fd, body.data(), body.size()), 0);
    close(fd); // the server reads what was sent before it sees the cut
    // The server notices the cut, ends the request and removes what arrived (real time bounds
    // the wait, generously).
    EXPECT_TRUE(runMainQueueUntil([] { return fs::is_empty(fnd::Paths::tmp()); }));
    EXPECT_TRUE(t.documents().empty());
    EXPECT_TRUE(t.library().empty());

    // Taken while the server runs, because the address is built from its current port.
    const std::string url = t.url("/");
    t.server->stop();
    // Status 0 means that no HTTP reply came at all, unlike a refusal, which would have a status.
    EXPECT_EQ(fake::curlGet(url).status, 0);
}
