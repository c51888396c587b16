#include "Transfer/WiFiTransferServer.h"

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
#include "support/media/MediaFixtures.h"
#include "support/net/CurlRequest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <set>

namespace fs = std::filesystem;
using fake::CurlPart;

namespace {

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string encoded(const std::string& text)
{
    std::string out;
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A transfer server on loopback over a fresh home with the web root unpacked.
struct Transfer
{
    TempHome home;
    std::shared_ptr<WiFiTransferServer> server = WiFiTransferServer::make();
    std::string song; // a generated MP3's bytes
    std::vector<std::string> received;
    std::vector<std::string> failures;
    uint64_t freeBytes = 1ull << 40; // on the disk where uploads land

    Transfer()
    {
        fs::create_directories(VxFilePathManager::documentsDir());
        auto& db = DbManager::shared();
        db.db = DbManager::makeDatabase();
        db.dbOperator->createTables(*db.db);
        auto zip = fnd::Bundle::main().pathForResource("HqWebServer", "zip");
        EXPECT_TRUE(zip && ZipArchive::unzip(*zip, fnd::Paths::documents()));
        const std::string mp3 = (home.path / "tone.mp3").string();
        EXPECT_TRUE(fixtures::tone(mp3, 1, 44100, 2, {"-c:a", "libmp3lame"}));
        song = readFile(mp3);
        server->received = [this](const std::string& n) { received.push_back(n); };
        server->failed = [this](const std::string& r) { failures.push_back(r); };
        server->freeBytes = [this] { return freeBytes; };
        EXPECT_TRUE(server->start("127.0.0.1"));
    }
    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(server->port()) + path;
    }
    fake::CurlReply upload(const std::string& name, const std::string& bytes,
                           const std::string& folder = "/")
    {
        return fake::curlUpload(url("/upload"), {{"path", folder, ""}, {"files[]", bytes, name}});
    }
    fake::CurlReply post(const std::string& route, const std::string& form)
    {
        return fake::curlPost(url(route), form);
    }
    nlohmann::json list(const std::string& folder)
    {
        auto r = fake::curlGet(url("/list?path=" + encoded(folder)));
        EXPECT_EQ(r.status, 200) << r.body;
        return nlohmann::json::parse(r.body, nullptr, false);
    }
    VxFileModelList library() const
    {
        return VxCacheManager::shared()
            .loadFileModels(VxCacheManager::libraryArchivePath())
            .value_or(VxFileModelList{});
    }
    std::vector<VxFolderModelPtr> rows() const
    {
        auto& db = DbManager::shared();
        return db.dbOperator->selectAllFolderModel(*db.db);
    }
    std::set<std::string> documents() const
    {
        std::set<std::string> names;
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

TEST(WiFiTransferServerTest, ServesTheWebRootAndNothingOutsideIt)
{
    Transfer t;
    auto index = fake::curlGet(t.url("/"));
    EXPECT_EQ(index.status, 200);
    EXPECT_NE(index.body.find("WiFi Transfer"), std::string::npos);
    EXPECT_NE(index.headers.find("text/html"), std::string::npos);
    EXPECT_EQ(fake::curlGet(t.url("/js/index.js")).status, 200);
    for (const char* hostile : {"/../Tembrix.db", "/..%2F..%2Fetc%2Fpasswd", "/css/../../x",
                                "/nothing.html"})
        EXPECT_EQ(fake::curlGet(t.url(hostile)).status, 404) << hostile;
}

TEST(WiFiTransferServerTest, AnUploadBecomesALibraryItemWithItsRow)
{
    Transfer t;
    std::vector<std::string> posted;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        "VxReloadLibraryNotification", [&](const fnd::Notification& n) { posted.push_back(n.name); });

    auto reply = t.upload("My Song.mp3", t.song);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(readFile(Transfer::documentPath("My Song.mp3")), t.song);
    auto items = t.library();
    ASSERT_EQ(items.size(), 1u);
    const auto& item = *items[0];
    EXPECT_EQ(item.title, "My Song");
    EXPECT_EQ(int(item.dataSource), 4);
    EXPECT_TRUE(std::regex_match(item.createTime.value_or(""),
                                 std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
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
    auto download = fake::curlGet(t.url("/download?path=" + encoded("/My Song")));
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.body, t.song);
    EXPECT_NE(download.headers.find("filename*=UTF-8''My%20Song.mp3"), std::string::npos);

    // The same name again: a second file, nothing replaced.
    ASSERT_EQ(t.upload("My Song.mp3", t.song).status, 200);
    EXPECT_EQ(t.documents(), (std::set<std::string>{"My Song.mp3", "My Song(1).mp3"}));
    EXPECT_EQ(t.library().size(), 2u);
    EXPECT_NE(t.library()[0]->index, t.library()[1]->index);

    fnd::RunLoop::main().runUntil([&] { return t.received.size() == 2; }, 5);
    EXPECT_EQ(t.received, (std::vector<std::string>{"My Song.mp3", "My Song(1).mp3"}));
    EXPECT_EQ(posted.size(), 2u);
    fnd::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(WiFiTransferServerTest, FoldersHoldUploadsAndMoveAndDeleteWithTheirContent)
{
    Transfer t;
    EXPECT_EQ(t.post("/create", "path=%2FDemos%2F").status, 200);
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
    EXPECT_EQ(t.post("/move", "oldPath=%2FDemos%2FMy%20Song&newPath=%2FDemos%2FTake%20two.mp3").status, 200);
    EXPECT_EQ(t.post("/move", "oldPath=%2FDemos%2F&newPath=%2FTakes%2F").status, 200);
    EXPECT_EQ(t.list("/Takes/")[0]["path"], "/Takes/Take two");
    EXPECT_EQ(t.list("/Takes/")[0]["name"], "Take two.mp3");
    std::set<std::string> titles;
    for (const auto& item : t.library())
        titles.insert(item->title.value_or(""));
    EXPECT_EQ(titles, (std::set<std::string>{"Take two", "Other"}));
    EXPECT_EQ(t.post("/move", "oldPath=%2FTakes%2F&newPath=%2FTakes%2FIn%2F").status, 400);
    EXPECT_EQ(t.post("/move", "oldPath=%2FOther&newPath=%2FTakes%2FTake%20two").status, 409);

    // Deleting the folder removes its rows and items and keeps the media files.
    EXPECT_EQ(t.post("/delete", "path=%2FTakes%2F").status, 200);
    EXPECT_EQ(t.library().size(), 1u);
    EXPECT_EQ(t.rows().size(), 1u);
    EXPECT_TRUE(fs::exists(Transfer::documentPath("My Song.mp3")));
    EXPECT_EQ(t.post("/delete", "path=%2FTakes%2F").status, 404);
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
    const std::vector<Case> refused = {
        {"/create", "path=%2Fa%5Cb%2F", 400},  {"/create", "path=%2F..%2F", 400},
        {"/create", "path=%2F.%2F", 400},      {"/create", "path=%2Fa%01b%2F", 400},
        {"/create", "path=%2F", 400},          {"/move", "oldPath=%2Fx&newPath=%2F..", 400},
        {"/delete", "path=%2F", 400},          {"/move", "oldPath=%2Fx&newPath=%2Fy", 404},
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

    for (const char* path : {"/../../etc/passwd", "/", "/x.mp3", "/nothing"})
        EXPECT_EQ(fake::curlGet(t.url("/download?path=" + encoded(path))).status, 404) << path;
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
    EXPECT_EQ(fake::curlGet(t.url("/download?path=%2Fpasswd")).status, 404);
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
    const std::string head = "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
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

    const std::string url = t.url("/");
    t.server->stop();
    EXPECT_EQ(fake::curlGet(url).status, 0);
}
