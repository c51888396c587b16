/*
 * Lets a browser on the same network list, create, move, delete, upload and download the entries
 * of the media library once it has paired with a six-digit code. A request passes admit() first,
 * which checks its host, origin and session and reserves disk for an upload; then the handler of
 * its route runs. The handlers work on two stores, the library archive and the folder rows of the
 * database, and link them by the item's index, which is the row's id. Changes to the tree hold
 * treeMutex and then the database lock of a Tree, while the pairing state is under guardMutex.
 * News for the owner goes through post() to the main queue. The object has to come from make(),
 * and start() has to succeed before anything is served.
 */
#include "Transfer/WiFiTransferServer.h"

#include "Common/VxTools.h"
#include "Engine/VxMediaDuration.h"
#include "Model/VxFileModel.h"
#include "Network/QltSecurity.h"
#include "ScreenBase/VxImportTools.h"
#include "Storage/DbManager.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/Clock.h"
#include "foundation/Date.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/Utf8.h"
#include "media/AudioComposition.h"
#include "media/MediaProbe.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <set>

namespace fs = std::filesystem;
using net::ServerReply;
using net::ServerRequest;

namespace {

// The root needs no row in the database: folderExists() accepts it by its path alone.
const std::string kRoot = "/";

// The trailing slash is what tells the two kinds of entry apart: "/a/" is a folder, "/a" a file.
bool isFolderPath(const std::string& path)
{
    return !path.empty() && path.back() == '/';
}

// "/a/b/" and "/a/b" both give "/a/"; "/" gives "/".
std::string parentOf(const std::string& path)
{
    // Without the trailing slash, rfind() finds the slash before the last component: "/a/b/"
    // becomes "/a/b", whose last slash is at 2, which leaves "/a/". The root becomes empty and
    // takes the kRoot branch.
    std::string p = isFolderPath(path) ? path.substr(0, path.size() - 1) : path;
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? kRoot : p.substr(0, slash + 1);
}

// Gives "b" for both "/a/b/" and "/a/b". The root gives an empty string, which isValidName()
// refuses.
std::string lastComponent(const std::string& path)
{
    std::string p = isFolderPath(path) ? path.substr(0, path.size() - 1) : path;
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Gives "/a/" for "a", "/a" and "/a/" alike, and the root for an empty path.
std::string asFolder(std::string path)
{
    if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
    if (!isFolderPath(path)) path += '/';
    return path;
}

// The refusal of a new name longer than a file system holds, or of a path past the tree's
// bound; nothing when both fit.
std::optional<ServerReply> tooLong(const std::string& name, const std::string& path)
{
    // Bytes are counted, not characters, so a name in a script of three-byte UTF-8 characters
    // reaches the bound at a third of the letters. A name of exactly the bound passes.
    if (name.size() > WiFiTransferServer::maxNameBytes)
        return ServerReply::text(400, "The name is longer than " +
                                          std::to_string(WiFiTransferServer::maxNameBytes) +
                                          " bytes");
    if (path.size() > WiFiTransferServer::maxPathBytes)
        return ServerReply::text(400, "The path is longer than " +
                                          std::to_string(WiFiTransferServer::maxPathBytes) +
                                          " bytes");
    return std::nullopt;
}

// The whole tree, under the database's lock.
struct Tree
{
    SqliteDatabase& db = *DbManager::shared().db;
    DbOperator& op = *DbManager::shared().dbOperator;
    // Members are initialised in the order they are declared, so the lock must stay above `rows`:
    // the read then happens under it. It is held until the Tree is destroyed, so what a handler
    // finds in the rows stays true while it writes.
    std::unique_lock<std::recursive_mutex> lock = db.serialise();
    std::vector<VxFolderModelPtr> rows = op.selectAllFolderModel(db);

    // Answers the first match. File rows of the same title in one folder share a path, so a file
    // that must be met exactly is looked up by its id.
    VxFolderModelPtr find(const std::string& path) const
    {
        for (const auto& r : rows)
            if (r->path == path) return r;
        return nullptr;
    }
    // The path is tested too, because folder rows carry an id as well: create() stores them with
    // 0.
    VxFolderModelPtr findFile(int64_t id) const
    {
        for (const auto& r : rows)
            if (r->id == id && r->path && !isFolderPath(*r->path)) return r;
        return nullptr;
    }
    bool folderExists(const std::string& folder) const
    {
        return folder == kRoot || (isFolderPath(folder) && find(folder));
    }
    // A row of that path, or a file row the new path would shadow.
    bool taken(const std::string& path) const { return find(path) != nullptr; }
    // Writes to the database only. `rows` keeps what was read at construction, so find() does not
    // see the new row.
    bool insert(const VxFolderModel& row)
    {
        if (!db.open()) return false;
        const bool ok = op.insertFolderModel(db, row);
        db.close();
        return ok;
    }
};

// A row without a path counts as neither file nor folder.
bool isFileRow(const VxFolderModel& row)
{
    return row.path && !isFolderPath(*row.path);
}

std::string contentTypeFor(const fs::path& file)
{
    static const std::map<std::string, std::string> types = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".js", "application/javascript; charset=utf-8"},
        {".json", "application/json; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
        {".mp3", "audio/mpeg"},
        {".m4a", "audio/mp4"},
        {".aac", "audio/aac"},
        {".wav", "audio/wav"},
        {".flac", "audio/flac"},
        {".ogg", "audio/ogg"},
        {".mp4", "video/mp4"},
        {".mov", "video/quicktime"},
    };
    // The extension is lowercased to match the keys, so "A.MP3" is found as ".mp3". An unknown
    // type is sent as plain bytes.
    auto it = types.find(VxTools::lowercased(file.extension().string()));
    return it == types.end() ? "application/octet-stream" : it->second;
}

// Whether `path` names a file inside `folder`, after every link and ".." is resolved.
bool liesInside(const fs::path& path, const fs::path& folder)
{
    std::error_code ec;
    // canonical() needs the path to exist, so a missing file ends here as not inside.
    const fs::path real = fs::canonical(path, ec);
    if (ec) return false;
    const fs::path root = fs::canonical(folder, ec);
    if (ec) return false;
    // Compares whole components, not characters: "/docs2/a" is not inside "/docs", though the text
    // begins alike. The folder itself does not count as inside either.
    auto [rootEnd, _] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    return rootEnd == root.end() && real != root;
}

// Random bytes from the kernel; false when it has none to give.
bool randomBytes(unsigned char* out, size_t size)
{
    // getrandom() may give fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from where it stopped until `size` is used up.
    while (size > 0) {
        const ssize_t n = ::getrandom(out, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        size -= size_t(n);
    }
    return true;
}

std::string randomDigits(size_t count)
{
    std::string digits;
    // The digits stay text, so a code such as 004217 keeps its zeros. An empty result means no
    // random numbers, and start() then fails.
    while (digits.size() < count) {
        unsigned char b = 0;
        if (!randomBytes(&b, 1)) return {};
        // A byte has 256 values: with 250 to 255 included, the digits 0 to 5 would have 26 values
        // each and 6 to 9 only 25. Those six are drawn again; 137 gives '7'.
        if (b < 250) digits += char('0' + b % 10); // 250 keeps the digits even
    }
    return digits;
}

// Sixteen random bytes written as 32 hex digits, or an empty string when the kernel gives none.
// Hex needs no escaping in a cookie.
std::string randomToken()
{
    unsigned char bytes[16];
    if (!randomBytes(bytes, sizeof bytes)) return {};
    static const char* hex = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        // The high half comes first: 0xa7 gives "a7".
        token += hex[b >> 4];
        token += hex[b & 15];
    }
    return token;
}

// Compares two secrets in a time that does not depend on where they differ.
bool sameSecret(const std::string& a, const std::string& b)
{
    // An empty secret matches nothing, not even another empty one. This matters when the code is
    // empty, after stop() or a failed draw: an empty guess must not pair. Only the length is told
    // by an early return, and it is the same for every code and every token.
    if (a.empty() || a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Every byte is visited and the differences are gathered, with no early exit, since leaving at
    // the first difference would tell how much of a guess was right.
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The value of one cookie of a Cookie header.
std::string cookieValue(const std::string& header, const std::string& name)
{
    // Walks the pairs between semicolons. For the name "s" in "a=1; s=xyz", the first pair does
    // not match; the second loses its leading space and gives "xyz".
    size_t at = 0;
    while (at < header.size()) {
        size_t end = header.find(';', at);
        if (end == std::string::npos) end = header.size();
        std::string pair = header.substr(at, end - at);
        const size_t start = pair.find_first_not_of(' ');
        pair = start == std::string::npos ? std::string() : pair.substr(start);
        // The '=' right after the name keeps "s" from matching "sx=1", and the size test makes
        // sure that position exists.
        if (pair.size() > name.size() && pair.compare(0, name.size(), name) == 0 &&
            pair[name.size()] == '=')
            return pair.substr(name.size() + 1);
        at = end + 1;
    }
    return {};
}

// The paths for which admit() demands a session. The page's own files and /pair are left out, as a
// browser needs them before it can pair. A route added in addRoutes() that touches the library
// must be named here too.
bool isDataRoute(const std::string& path)
{
    static const std::set<std::string> routes = {"/list", "/create", "/delete",
                                                 "/move", "/upload", "/download"};
    return routes.count(path) > 0;
}

// A whole number of decimal digits, or nothing.
std::optional<uint64_t> decimal(const std::string& text)
{
    // Nineteen digits are at most 9999999999999999999, below the 18446744073709551615 that 64 bits
    // hold, so the sum below cannot overflow.
    if (text.empty() || text.size() > 19) return std::nullopt;
    uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + uint64_t(c - '0');
    }
    return n;
}

std::optional<int64_t> itemId(const ServerRequest& request)
{
    auto id = decimal(request.argument("id"));
    // Zero is refused because folders carry it. The upper bound is needed since nineteen digits
    // may pass decimal() and still exceed the signed maximum of 9223372036854775807.
    if (!id || *id == 0 || *id > uint64_t(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return int64_t(*id);
}

// Opens a regular file, following no link at its last component and never blocking; -1 else.
int openRegularFile(const fs::path& path)
{
    // O_NONBLOCK keeps the open of a named pipe from waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat st
    {
    };
    // The type is read from the open descriptor, not from the path, so the file that was tested is
    // the one that is sent. The caller owns the descriptor.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// Opens a regular file under `root`, following no link on the way, `root` itself included.
int openBeneath(const fs::path& root, const fs::path& relative)
{
    // Walks down one component at a time, opening each relative to the descriptor of the folder
    // before it. O_NOFOLLOW on a whole path would guard its last component alone.
    int dir = ::open(root.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY | O_NOFOLLOW);
    std::vector<std::string> parts;
    for (const auto& p : relative)
        parts.push_back(p.string());
    for (size_t i = 0; dir >= 0 && i < parts.size(); ++i) {
        const std::string& part = parts[i];
        // Refuses what would leave or stay in the folder. A path with a slash at its end has an
        // empty last part and is refused here too, and an absolute path brings "/" as a part.
        if (part.empty() || part == "." || part == ".." || part == "/") {
            ::close(dir);
            return -1;
        }
        const bool last = i + 1 == parts.size();
        // Parts on the way must be folders. The last may be anything at this point, so it is
        // opened without blocking and its type is tested below.
        const int next =
            ::openat(dir, part.c_str(),
                     O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (last ? O_NONBLOCK : O_DIRECTORY));
        ::close(dir);
        // One descriptor is held at a time: the parent is closed as soon as its child is open.
        // When the open failed, `dir` is -1 and the loop ends.
        dir = next;
        if (last && dir >= 0) {
            struct stat st
            {
            };
            if (::fstat(dir, &st) != 0 || !S_ISREG(st.st_mode)) {
                ::close(dir);
                return -1;
            }
            return dir;
        }
    }
    // Reached with an open folder only when `relative` had no parts.
    if (dir >= 0) ::close(dir);
    return -1;
}

// Accepts one to five letters or digits, as the extension becomes part of a file name on disk:
// "flac" passes, "tar.gz" does not.
bool plainExtension(const std::string& ext)
{
    if (ext.empty() || ext.size() > 5) return false;
    for (char c : ext)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// Moves `from` to `to` without ever replacing a file at `to`.
bool placeWithoutReplacing(const fs::path& from, const fs::path& to)
{
    // The kernel tests and renames in one step, so a file that appears at `to` in the meantime
    // makes the call fail instead of being lost.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only another file system, or one that does not know the flag, leads on to the copy. Any
    // other error, an existing target among them, is final.
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS) return false;
    std::error_code ec;
    // Without an option, copy_file() also fails on an existing target, so the promise holds on
    // this way too.
    if (!fs::copy_file(from, to, fs::copy_options::none, ec)) return false;
    fs::remove(from, ec);
    return true;
}

// Applies `change` to the library items whose index is in `indexes`, or drops them when it
// answers false. True when the archive was written.
bool changeLibraryItems(const std::set<int64_t>& indexes,
                        const std::function<bool(VxFileModel&)>& change)
{
    // In one call: a screen's change of the library cannot fall between the read and the write.
    const auto stored = VxCacheManager::shared().changeFileModels(
        VxCacheManager::libraryArchivePath(), [&](VxFileModelList& items) {
            VxFileModelList kept;
            bool changed = false;
            for (const auto& item : items) {
                // Items that are null, have no index or are not asked for go over to `kept`
                // unchanged and in their order.
                if (item && item->index && indexes.count(*item->index)) {
                    changed = true;
                    if (!change(*item)) continue;
                }
                kept.push_back(item);
            }
            items = std::move(kept);
            // Tells the cache manager whether an item matched; an empty set of indexes matches
            // none.
            return changed;
        });
    return stored.has_value();
}

// An archive that gives no list reads as an empty library, so callers do not see the difference.
VxFileModelList libraryItems()
{
    return VxCacheManager::shared()
        .loadFileModels(VxCacheManager::libraryArchivePath())
        .value_or(VxFileModelList{});
}

VxFileModelPtr libraryItem(const VxFileModelList& items, int64_t index)
{
    for (const auto& item : items)
        if (item && item->index == index) return item;
    return nullptr;
}

// The tree's entry of a library item that has no row: at the root, by its title.
VxFolderModel rowOf(const VxFileModel& item)
{
    // For the title "Song" and a file ending in mp3, the row has the name "Song.mp3" and the path
    // "/Song". It is built in memory: list() only shows it, while move() stores a changed copy.
    VxFolderModel row;
    row.id = item.index;
    const std::string title = item.title.value_or("no name");
    const std::string file = item.filePath ? rootedDocumentPath(*item.filePath) : std::string();
    row.name = title + "." + fileExtension(file);
    row.path = kRoot + title;
    row.localFilePath = file;
    row.size = file.empty() ? 0 : VxTools::fileSizeBytes(file);
    return row;
}

// Posted without waiting, so a handler that still holds the tree's locks is not delayed by the
// observers.
void postLibraryReload()
{
    fnd::mainQueue().async(
        [] { fnd::NotificationCenter::defaultCenter().post("VxReloadLibraryNotification"); });
}

} // namespace

// The disk held for the uploads in progress.
struct WiFiTransferServer::Reservations
{
    // Guards `bytes`, the sum of the lengths promised to uploads. The struct is shared with the
    // holds that reserveUpload() hands out, so a hold may give its bytes back after the server
    // object is gone.
    std::mutex mutex;
    uint64_t bytes = 0;
};

WiFiTransferServer::WiFiTransferServer() : reservations(std::make_shared<Reservations>()) {}

std::shared_ptr<WiFiTransferServer> WiFiTransferServer::make()
{
    // A shared_ptr must own the object from the start: post() takes weak_from_this(), which would
    // be empty otherwise, and every callback would be dropped.
    return std::shared_ptr<WiFiTransferServer>(new WiFiTransferServer());
}

WiFiTransferServer::~WiFiTransferServer()
{
    // The handlers use the members through `this`, so they must have finished before the members
    // are destroyed.
    stop();
}

bool WiFiTransferServer::isValidName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    // The bytes are read unsigned, so those of UTF-8 letters, 0x80 and above, pass and do not look
    // like negative control characters. The slash is refused because it separates the components
    // of a path.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    return true;
}

fnd::Status WiFiTransferServer::start(const std::string& address)
{
    // Starting again ends the running server first, and with it the old code and all sessions.
    stop();
    const std::string fresh = randomDigits(6);
    if (fresh.empty()) return fnd::Status::failure("no random numbers for the pairing code");
    const fs::path uploads = fnd::Paths::tmp();
    auto status = fnd::Status::failure("no port");
    // Counted in 32 bits so that lastPort + 1 cannot wrap to 0 when lastPort is 65535. That extra
    // round is the one that asks for port 0.
    for (uint32_t port = firstPort; port <= uint32_t(lastPort) + 1; ++port) {
        // Each try builds a new server, with admission and routes in place before it listens, so
        // no request can meet it half set up.
        server = std::make_unique<net::HttpServer>(limits);
        server->setUploadFolder(uploads);
        server->setAdmission([this](const ServerRequest& r) { return admit(r); });
        addRoutes();
        {
            std::lock_guard lock(guardMutex);
            code = fresh;
            wrongCodes = 0;
            sessions.clear();
            attempts.clear();
            ownHost.clear(); // nothing is served until the port is known
        }
        // After the named ports, one the kernel gives.
        status = server->start(address, port > lastPort ? 0 : uint16_t(port));
        if (status) {
            // A Host header has an IPv6 address in brackets: "::1" on port 8080 becomes
            // "[::1]:8080". It is lowercased because admit() and fromOwnPage() compare it with
            // lowercased headers.
            const bool v6 = address.find(':') != std::string::npos;
            std::lock_guard lock(guardMutex);
            ownHost = VxTools::lowercased((v6 ? "[" + address + "]" : address) + ":" +
                                          std::to_string(server->port()));
            return status;
        }
    }
    // No port could be had. Dropping the last server makes running() answer false, and the caller
    // gets the status of the last try.
    server.reset();
    return status;
}

void WiFiTransferServer::stop()
{
    // The server is stopped before guardMutex is taken. stop() waits for the handlers, and one of
    // them may itself be waiting for that mutex, so the reverse order could hang.
    if (server) server->stop();
    server.reset();
    std::lock_guard lock(guardMutex);
    code.clear();
    sessions.clear();
    ownHost.clear();
}

bool WiFiTransferServer::running() const
{
    return server && server->running();
}

uint16_t WiFiTransferServer::port() const
{
    return server ? server->port() : 0;
}

std::string WiFiTransferServer::pairingCode() const
{
    // A copy is returned, made under the lock, because pair() may replace the code from a handler.
    std::lock_guard lock(guardMutex);
    return code;
}

ServerReply WiFiTransferServer::respond(const ServerRequest& request) const
{
    if (!server) return ServerReply::text(503, "The server is stopped");
    return server->respond(request);
}

void WiFiTransferServer::addRoutes()
{
    // Handlers run while the server runs, and stop() waits for them: `this` outlives them.
    auto bind = [this](ServerReply (WiFiTransferServer::*handler)(const ServerRequest&)) {
        // Wraps a handler so that its refusals also reach the owner through reported().
        return [this, handler](const ServerRequest& r) { return reported((this->*handler)(r)); };
    };
    // Not wrapped: a wrong code is answered to the browser without being reported to the owner.
    server->route("POST", "/pair", [this](const ServerRequest& r) { return pair(r); });
    server->route("GET", "/list", bind(&WiFiTransferServer::list));
    server->route("POST", "/create", bind(&WiFiTransferServer::create));
    server->route("POST", "/delete", bind(&WiFiTransferServer::remove));
    server->route("POST", "/move", bind(&WiFiTransferServer::move));
    server->route("POST", "/upload", bind(&WiFiTransferServer::upload));
    server->route("GET", "/download", bind(&WiFiTransferServer::download));
    server->setFallback(bind(&WiFiTransferServer::staticFile));
}

// Runs before the handler, and the order of the tests matters: the host first, then the origin,
// then the session, and the disk last, so that a request refused earlier reserves nothing.
net::Admission WiFiTransferServer::admit(const ServerRequest& request)
{
    net::Admission admission;
    // Hands back a copy of the admission as filled so far, now with a refusal.
    auto refuse = [&admission](int status, std::string why) {
        admission.refusal = ServerReply::text(status, std::move(why));
        return admission;
    };
    {
        std::lock_guard lock(guardMutex);
        // Another name for this address may be a foreign site's (DNS rebinding).
        if (ownHost.empty() || VxTools::lowercased(request.header("host")) != ownHost)
            return refuse(403, "Unknown host");
    }
    // Requests that only read skip the origin test, since a browser opening the address sends
    // neither header. A route that changes something must therefore not be a GET.
    const bool reads = request.method == "GET" || request.method == "HEAD";
    if (!reads && !fromOwnPage(request)) return refuse(403, "Not from the transfer page");
    // A paired page's connections keep their slots while others wait for theirs.
    admission.trusted = hasSession(request);
    if (request.path == "/pair") {
        std::lock_guard lock(guardMutex);
        if (lockedOut(request.peer)) return refuse(429, "Too many wrong codes; try again later");
        return admission;
    }
    // What is left outside the data routes is the page itself, which an unpaired browser has to
    // load to enter the code.
    if (!isDataRoute(request.path)) return admission;
    if (!admission.trusted) return refuse(403, "Enter the code shown in Tembrix");
    if (request.path == "/upload" && request.method == "POST") {
        // This replaces the whole admission, so `trusted` has to be set again after it.
        admission = reserveUpload(request);
        admission.trusted = true;
    }
    return admission;
}

net::Admission WiFiTransferServer::reserveUpload(const ServerRequest& request)
{
    net::Admission admission;
    // The length must be known beforehand, as the disk is reserved before the body arrives. It
    // counts the whole body, so it is an upper bound for the files in it.
    const auto length = decimal(request.header("content-length"));
    if (!length) {
        admission.refusal = ServerReply::text(411, "The upload's length is missing");
        return admission;
    }
    std::error_code ec;
    const uint64_t free = freeBytes ? freeBytes() : fs::space(fnd::Paths::tmp(), ec).available;
    // Held over both the test and the addition, or two uploads could be granted the same free
    // space.
    std::lock_guard lock(reservations->mutex);
    // With 1000 bytes free, a margin of 100 and 300 reserved, 400 are held and an upload of up to
    // 600 passes.
    const uint64_t held = diskMargin + reservations->bytes;
    // `ec` is tested because fs::space() reports the largest possible number when it fails.
    // Testing free < held first keeps the subtraction from wrapping, and not adding the length to
    // `held` keeps a huge one from overflowing.
    if (ec || free < held || *length > free - held) {
        admission.refusal = ServerReply::text(413, "The file is too large");
        return admission;
    }
    reservations->bytes += *length;
    admission.fileBytes = std::max<uint64_t>(*length, 1);
    // A shared_ptr runs its deleter even for a null pointer, so this one serves as a token: when
    // its last copy goes, the bytes are given back, however the upload ended. The deleter owns a
    // share of the counter.
    admission.hold = std::shared_ptr<void>(nullptr, [r = reservations, n = *length](void*) {
        std::lock_guard lock(r->mutex);
        r->bytes -= n;
    });
    return admission;
}

bool WiFiTransferServer::fromOwnPage(const ServerRequest& request) const
{
    std::string origin;
    {
        std::lock_guard lock(guardMutex);
        origin = "http://" + ownHost;
    }
    // When the browser sends an Origin it decides alone; the Referer is looked at only without
    // one.
    if (auto it = request.headers.find("origin"); it != request.headers.end())
        return VxTools::lowercased(it->second) == origin;
    const std::string referer = VxTools::lowercased(request.header("referer"));
    return referer.rfind(origin + "/", 0) == 0;
}

bool WiFiTransferServer::hasSession(const ServerRequest& request) const
{
    const std::string token = cookieValue(request.header("cookie"), sessionCookie);
    std::lock_guard lock(guardMutex);
    bool found = false;
    // All sessions are compared even after a match. sameSecret() stands left of the "or" so that
    // it is not skipped. A request without the cookie has an empty token, which matches none.
    for (const auto& session : sessions)
        found = sameSecret(token, session) || found;
    return found;
}

bool WiFiTransferServer::lockedOut(const std::string& peer) const
{
    // The caller holds guardMutex. A lockout ends by itself when its time has passed; the entry
    // stays until the peer pairs or the server is started again.
    auto it = attempts.find(peer);
    return it != attempts.end() && fnd::now() < it->second.refusedUntil;
}

ServerReply WiFiTransferServer::pair(const ServerRequest& request)
{
    const std::string given = request.argument("code");
    std::lock_guard lock(guardMutex);
    // Also here: a request admitted before its peer was locked out may bring its code after.
    if (lockedOut(request.peer))
        return ServerReply::text(429, "Too many wrong codes; try again later");
    if (!sameSecret(given, code)) {
        Attempts& peer = attempts[request.peer];
        // The count goes back to zero when the lockout begins, so after the pause the peer has its
        // full number of tries again.
        if (++peer.wrong >= pairingAttempts) {
            peer.wrong = 0;
            peer.refusedUntil = fnd::now() + std::chrono::duration<double>(pairingLockout).count();
        }
        // Many peers together get few guesses at one code: then it is replaced, and the page
        // shows the new one. Sessions already paired stay.
        if (++wrongCodes >= wrongCodesPerCode) {
            // Kept for the comparison below: a draw repeats the old code once in a million, and is
            // then made again. `wrongCodes` runs over all peers, and a right code does not reset
            // it.
            const std::string old = code;
            // None when the kernel has no random numbers: then nobody pairs.
            do
                code = randomDigits(6);
            while (!code.empty() && code == old);
            wrongCodes = 0;
            // Runs later on the main queue, by when guardMutex is free again for pairingCode().
            // When no code could be drawn, the empty string is passed on as well.
            post([fresh = code](WiFiTransferServer& self) {
                // Only the code in force: another may have replaced it meanwhile.
                if (self.codeChanged && self.pairingCode() == fresh) self.codeChanged(fresh);
            });
        }
        return ServerReply::text(403, "Wrong code");
    }
    // A right code clears the wrong guesses of this peer, but not those of the others.
    attempts.erase(request.peer);
    const std::string token = randomToken();
    if (token.empty()) return ServerReply::text(500, "No session can be made");
    // A token stays valid until stop() or the next start(). Several browsers can be paired at
    // once, and one that pairs again gets a further token.
    sessions.push_back(token);
    auto reply = ServerReply::text(200, "OK");
    // HttpOnly hides the token from scripts, and SameSite=Strict keeps the browser from sending it
    // along with requests other sites start. With no expiry given, the browser drops it at the end
    // of its session.
    reply.headers.emplace_back("Set-Cookie", std::string(sessionCookie) + "=" + token +
                                                 "; Path=/; HttpOnly; SameSite=Strict");
    return reply;
}

ServerReply WiFiTransferServer::reported(ServerReply reply)
{
    // The browser gets the reply unchanged. The fallback is wrapped too, so a missing page file is
    // also told to `failed`, whereas a refusal by admit() does not come through here.
    if (reply.status >= 300) {
        const std::string reason = reply.body;
        post([reason](WiFiTransferServer& self) {
            if (self.failed) self.failed(reason);
        });
    }
    return reply;
}

void WiFiTransferServer::post(std::function<void(WiFiTransferServer&)> step)
{
    // The queued step holds a weak pointer, so it does not keep the server alive and is dropped
    // once the server is gone. While it runs, `self` holds the object.
    std::weak_ptr<WiFiTransferServer> weak = weak_from_this();
    fnd::mainQueue().async([weak, step = std::move(step)] {
        if (auto self = weak.lock()) step(*self);
    });
}

ServerReply WiFiTransferServer::list(const ServerRequest& request)
{
    const std::string folder = asFolder(request.argument("path"));
    const auto items = libraryItems();
    Tree tree;
    if (!tree.folderExists(folder)) return ServerReply::text(404, "No such folder");
    std::vector<VxFolderModel> rows;
    // The ids that already have a row, so that the loop over the library below does not list those
    // items a second time.
    std::set<int64_t> withRow;
    for (const auto& row : tree.rows) {
        rows.push_back(*row);
        if (isFileRow(*row) && row->id) withRow.insert(*row->id);
    }
    // Every library item is in the tree, also those brought in without a row.
    for (const auto& item : items)
        if (item && item->index && *item->index > 0 && !withRow.count(*item->index))
            rows.push_back(rowOf(*item));
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& row : rows) {
        // Leaves out rows outside the folder, and the folder itself, whose path is no longer than
        // `folder`.
        if (!row.path || row.path->size() <= folder.size() || row.path->rfind(folder, 0) != 0)
            continue;
        const std::string rest = row.path->substr(folder.size());
        const size_t slash = rest.find('/');
        // Only direct children stay. In "/a/", the rest "b" is a file and "b/" a folder, whose one
        // slash is at the end; "b/c" lies deeper and is skipped.
        if (slash != std::string::npos && slash != rest.size() - 1) continue;
        nlohmann::json entry = {
            {"path", *row.path},
            {"name", fnd::validUtf8(row.name.value_or(lastComponent(*row.path)))},
            {"size", row.size.value_or(0)}};
        // Folders get no id: remove() and move() take them by their path.
        if (isFileRow(row) && row.id) entry["id"] = *row.id;
        entries.push_back(std::move(entry));
    }
    // The path is not checked for valid UTF-8 as the name is. With `replace`, a bad byte becomes a
    // replacement character, where dump() would otherwise throw.
    return ServerReply::json(
        entries.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

ServerReply WiFiTransferServer::create(const ServerRequest& request)
{
    const std::string folder = asFolder(request.argument("path"));
    const std::string name = lastComponent(folder);
    // Only the last component is new and needs the test, because the parent must already exist.
    if (folder == kRoot || !isValidName(name)) return ServerReply::text(400, "Invalid name");
    if (auto refusal = tooLong(name, folder)) return *refusal;
    // Taken before the database lock inside Tree, as remove(), move() and store() do. One method
    // with the other order could deadlock with the rest. It covers both the look-up and the
    // insert.
    std::lock_guard guard(treeMutex);
    Tree tree;
    if (!tree.folderExists(parentOf(folder))) return ServerReply::text(404, "No such folder");
    if (tree.taken(folder)) return ServerReply::text(409, "The folder exists");
    VxFolderModel row;
    // Zero marks an entry that has no library item; itemId() refuses it, so a folder cannot be met
    // by id.
    row.id = 0;
    row.name = name;
    row.path = folder;
    row.size = 0;
    if (!tree.insert(row)) return ServerReply::text(500, "The folder cannot be stored");
    return ServerReply::text(200, "OK");
}

ServerReply WiFiTransferServer::remove(const ServerRequest& request)
{
    std::lock_guard guard(treeMutex);
    if (request.argument("id").empty()) {
        // A folder, by its path, with all it holds.
        const std::string path = request.argument("path");
        // The slash at the end is what makes the prefix test below right: "/a" would also match
        // "/ab". The root is refused because it is a prefix of every path.
        if (!isFolderPath(path) || path == kRoot) return ServerReply::text(400, "Invalid path");
        Tree tree;
        std::vector<VxFolderModelPtr> doomed;
        for (const auto& row : tree.rows)
            if (row->path && row->path->rfind(path, 0) == 0) doomed.push_back(row);
        if (doomed.empty()) return ServerReply::text(404, "Not found");
        std::set<int64_t> items;
        for (const auto& row : doomed)
            if (isFileRow(*row) && row->id) items.insert(*row->id);
        // The library first: a row left without its item is harmless, an item without a row too.
        if (!changeLibraryItems(items, [](VxFileModel&) { return false; }))
            return ServerReply::text(500, "The library cannot be written");
        bool ok = true;
        // The call stands left of "&& ok", so one failure does not stop the rows after it from
        // being removed.
        for (const auto& row : doomed)
            ok = tree.op.deleteFolderModelByPath(tree.db, *row->path) && ok;
        if (!items.empty()) postLibraryReload();
        return ok ? ServerReply::text(200, "OK")
                  : ServerReply::text(500, "Not every entry was removed");
    }
    const auto id = itemId(request);
    if (!id) return ServerReply::text(400, "Invalid id");
    const bool inLibrary = libraryItem(libraryItems(), *id) != nullptr;
    Tree tree;
    const auto row = tree.findFile(*id);
    // An entry may have a row, a library item or both; it is missing only when it has neither.
    if (!row && !inLibrary) return ServerReply::text(404, "Not found");
    if (!changeLibraryItems({*id}, [](VxFileModel&) { return false; }))
        return ServerReply::text(500, "The library cannot be written");
    if (row && !tree.op.deleteFolderModelById(tree.db, *id))
        return ServerReply::text(500, "Not every entry was removed");
    postLibraryReload();
    return ServerReply::text(200, "OK");
}

ServerReply WiFiTransferServer::move(const ServerRequest& request)
{
    std::string to = request.argument("newPath");
    if (to.empty() || to.front() != '/') return ServerReply::text(400, "Invalid path");
    if (request.argument("id").empty()) {
        // A folder, by its path, with all it holds.
        const std::string from = request.argument("oldPath");
        if (!isFolderPath(from) || from == kRoot) return ServerReply::text(400, "Invalid path");
        to = asFolder(to);
        if (!isValidName(lastComponent(to))) return ServerReply::text(400, "Invalid name");
        if (auto refusal = tooLong(lastComponent(to), to)) return *refusal;
        std::lock_guard guard(treeMutex);
        Tree tree;
        // The folder needs a row of its own; rows that merely lie below such a path are not
        // enough.
        if (!tree.find(from)) return ServerReply::text(404, "Not found");
        if (!tree.folderExists(parentOf(to))) return ServerReply::text(404, "No such folder");
        // Moving "/a/" to "/a/b/" would put the folder beneath its own path. The test also catches
        // a move to the very same path.
        if (to.rfind(from, 0) == 0)
            return ServerReply::text(400, "A folder cannot move into itself");
        if (tree.taken(to)) return ServerReply::text(409, "The name is taken");
        // What the folder holds moves along, and its paths grow with the new name.
        for (const auto& row : tree.rows)
            if (row->path && row->path->rfind(from, 0) == 0)
                if (auto refusal = tooLong({}, to + row->path->substr(from.size())))
                    return *refusal;
        // From here on rows are written, which is why the lengths were all tested before: a
        // refusal in the middle would leave half the folder moved.
        bool ok = true;
        for (const auto& row : tree.rows) {
            if (!row->path || row->path->rfind(from, 0) != 0) continue;
            VxFolderModel moved = *row;
            // From "/a/" to "/b/c/", the row "/a/x" becomes "/b/c/x". Only the folder's own row
            // gets a new name as well.
            moved.path = to + row->path->substr(from.size());
            if (*row->path == from) moved.name = lastComponent(to);
            // A file row by its item, since same-titled items share a path.
            ok = (isFileRow(*row) && row->id && *row->id > 0
                      ? tree.op.updateFolderPathById(tree.db, moved.name.value_or(""), *moved.path,
                                                     *row->id)
                      : tree.op.updateFolderModel(tree.db, moved, *row->path)) &&
                 ok;
        }
        return ok ? ServerReply::text(200, "OK") : ServerReply::text(500, "The move failed");
    }
    const auto id = itemId(request);
    if (!id) return ServerReply::text(400, "Invalid id");
    if (!isValidName(lastComponent(to))) return ServerReply::text(400, "Invalid name");
    std::lock_guard guard(treeMutex);
    const auto item = libraryItem(libraryItems(), *id);
    Tree tree;
    VxFolderModelPtr source = tree.findFile(*id);
    const bool hasRow = source != nullptr;
    // An item that was brought in without a row gets one built here, which is inserted further
    // down instead of updated.
    if (!source && item) source = std::make_shared<VxFolderModel>(rowOf(*item));
    if (!source) return ServerReply::text(404, "Not found");
    if (!tree.folderExists(parentOf(to))) return ServerReply::text(404, "No such folder");
    // The new name without the file's own extension is its title.
    const std::string ext =
        fileExtension(source->name.value_or(source->localFilePath.value_or("")));
    // With the extension mp3, "Song.MP3" and "Song" both give the title "Song", whereas "Song.wav"
    // keeps its whole name as the title. A bare ".mp3" is not cut, as the title would be empty.
    std::string title = lastComponent(to);
    const std::string dotExt = "." + ext;
    if (title.size() > dotExt.size() &&
        VxTools::lowercased(title.substr(title.size() - dotExt.size())) ==
            VxTools::lowercased(dotExt))
        title.resize(title.size() - dotExt.size());
    const std::string target = parentOf(to) + title;
    if (auto refusal = tooLong(title + dotExt, target)) return *refusal;
    // Its own path does not count as taken, so a change of the extension's case, or no change at
    // all, is accepted.
    if (target != source->path && tree.taken(target))
        return ServerReply::text(409, "The name is taken");
    // The path holds the title and the name has the extension too: "/a/Song" beside "Song.mp3".
    // The id, size and file stay those of the source, and nothing moves on disk.
    VxFolderModel moved = *source;
    moved.path = target;
    moved.name = title + dotExt;
    if (!changeLibraryItems({*id}, [&title](VxFileModel& i) {
            i.title = title;
            return true;
        }))
        return ServerReply::text(500, "The library cannot be written");
    const bool stored = hasRow
                            ? tree.op.updateFolderPathById(tree.db, *moved.name, *moved.path, *id)
                            : tree.insert(moved);
    if (!stored) return ServerReply::text(500, "The move failed");
    postLibraryReload();
    return ServerReply::text(200, "OK");
}

ServerReply WiFiTransferServer::upload(const ServerRequest& request)
{
    if (request.files.empty()) return ServerReply::text(400, "No file was sent");
    const std::string folder = asFolder(request.argument("path"));
    // Each file is kept or refused on its own; the refusals are named.
    std::optional<ServerReply> refusal;
    for (const auto& part : request.files) {
        auto refused = store(part, folder);
        if (!refused) continue;
        const std::string line = fnd::validUtf8(part.fileName) + ": " + refused->body;
        // The reply has the status of the first refusal, and later ones add a line to its body.
        // Files that were kept stay kept, so 200 means that none was refused.
        if (!refusal)
            refusal = ServerReply::text(refused->status, line);
        else
            refusal->body += "\n" + line;
    }
    return refusal ? *refusal : ServerReply::text(200, "OK");
}

// Answers nothing when the file was stored. The order is probe, file, library item, row: until the
// item is in the library, a failure after the file was placed deletes it again, and a missing row
// at the end is only logged.
std::optional<ServerReply> WiFiTransferServer::store(const net::ReceivedFile& part,
                                                     const std::string& requestedFolder)
{
    if (part.size == 0) return ServerReply::text(400, "No file was sent");
    const std::string base = VxImportTools::plainBaseName(part.fileName);
    if (auto refusal = tooLong(fs::path(part.fileName).filename().string(), requestedFolder + base))
        return refusal;
    // The content decides, not the name. This runs before treeMutex is taken, so reading a large
    // file does not hold up other requests.
    auto info = media::probe(part.temporaryPath.string());
    if (!info || !info->firstAudio() || (info->audioDuration <= 0 && info->duration <= 0))
        return ServerReply::text(415, "The file holds no sound");
    std::string ext = VxTools::lowercased(fileExtension(plainFileName(part.fileName)));
    // Without a usable extension the first word of the container's format name is taken:
    // "mov,mp4,m4a" gives "mov" and then "m4a", and "flac" stays. "matroska" has eight letters and
    // is refused.
    if (part.fileName.find('.') == std::string::npos || !plainExtension(ext)) {
        ext = VxTools::lowercased(info->formatName.substr(0, info->formatName.find(',')));
        if (ext == "mov") ext = "m4a";
        if (!plainExtension(ext)) return ServerReply::text(415, "Unknown file type");
    }
    const bool film = info->firstVideo() != nullptr;

    // Held from the choice of the path until the row is in, so two uploads cannot settle on the
    // same free name. A file from elsewhere may still take it, which is why
    // placeWithoutReplacing() tests again.
    std::lock_guard guard(treeMutex);
    VxTools::createDirectory();
    std::string destination;
    if (film) {
        // Of a film only its sound is kept.
        destination = uniqueDocumentPath(base, "x.m4a");
        media::AudioComposition sound;
        sound.tracks.push_back({{{part.temporaryPath.string(), 0, -1, 0}}, std::nullopt});
        if (auto s = media::renderComposition(sound, destination); !s) {
            fnd::log("wifi transfer: no sound from the film: " + s.message());
            return ServerReply::text(415, "The film's sound cannot be read");
        }
    } else {
        destination = uniqueDocumentPath(base, "x." + ext);
        if (!placeWithoutReplacing(part.temporaryPath, destination))
            return ServerReply::text(500, "The file cannot be stored");
    }
    // The title follows the name the file has on disk, which may differ from the uploaded one.
    const std::string title = fs::path(destination).stem().string();
    auto item = VxMediaDuration::makeFromFile(destination, title, VxDataSource::WifiImport);
    if (!item) {
        VxTools::deleteFile(destination);
        return ServerReply::text(415, "The file holds no sound");
    }
    item->createTime = fnd::formatDate(fnd::nowSeconds(), "yyyy-MM-dd HH:mm:ss");
    // The index is made free under the archive's lock, so an item a screen adds in the same
    // second keeps its own.
    if (!VxCacheManager::shared().addItem(item, VxCacheManager::libraryArchivePath())) {
        VxTools::deleteFile(destination);
        return ServerReply::text(500, "The library cannot be written");
    }
    Tree tree;
    // The folder may have been deleted or renamed while the upload was running. The file then goes
    // to the root instead of being lost.
    const std::string folder = tree.folderExists(requestedFolder) ? requestedFolder : kRoot;
    VxFolderModel row;
    // Read after addItem(), which may have changed the index to a free one; an earlier copy could
    // link the row to another item.
    row.id = item->index;
    row.name = fs::path(destination).filename().string();
    row.path = folder + title;
    row.localFilePath = destination;
    row.size = VxTools::fileSizeBytes(destination);
    // Not an error for the browser: list() shows an item without a row at the root.
    if (!tree.insert(row)) fnd::log("wifi transfer: no folder row for " + destination);
    postLibraryReload();
    // A copy for the step, which runs after `row` is gone.
    const std::string name = *row.name;
    post([name](WiFiTransferServer& self) {
        if (self.received) self.received(name);
    });
    return std::nullopt;
}

ServerReply WiFiTransferServer::download(const ServerRequest& request)
{
    const auto id = itemId(request);
    if (!id) return ServerReply::text(404, "Not found");
    // The item's own file; a row only stands in for an item that is gone.
    std::string file;
    if (auto item = libraryItem(libraryItems(), *id); item && item->filePath)
        file = rootedDocumentPath(*item->filePath);
    if (file.empty()) {
        Tree tree;
        if (auto row = tree.findFile(*id); row && row->localFilePath) file = *row->localFilePath;
    }
    const std::string documents = VxFilePathManager::documentsDir();
    // Paths come from stored entries, so one that leads out of the documents folder, directly or
    // through a link, is answered as missing.
    if (file.empty() || !liesInside(file, documents)) return ServerReply::text(404, "Not found");
    // The descriptor goes into the reply, and this method does not close it.
    const int fd = openRegularFile(file);
    if (fd < 0) return ServerReply::text(404, "Not found");
    const std::string name = fs::path(file).filename().string();
    auto reply = ServerReply::ofOpenFile(fd, contentTypeFor(name));
    // A plain form of the name for the quoted `filename`: every byte outside printable ASCII, and
    // every quote or backslash, becomes '_'. The two bytes of an umlaut give two, so "Bör.mp3"
    // becomes "B__r.mp3". `filename*` carries the real name, percent-encoded.
    std::string ascii;
    for (unsigned char c : name)
        ascii += (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') ? '_' : char(c);
    reply.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + ascii +
                                                          "\"; filename*=UTF-8''" +
                                                          QltSecurity::urlstringSecurityEncode(name));
    return reply;
}

ServerReply WiFiTransferServer::staticFile(const ServerRequest& request)
{
    if (request.method != "GET" && request.method != "HEAD")
        return ServerReply::text(405, "Method not allowed");
    // All leading slashes go, because an absolute path would be refused by openBeneath(). What is
    // empty then, as for "/", means the start page.
    std::string relative = request.path;
    while (!relative.empty() && relative.front() == '/')
        relative.erase(relative.begin());
    if (relative.empty()) relative = "index.html";
    // The system calls end a path at the first zero byte, so a longer name would open a different
    // file than the one its extension is read from.
    if (relative.find('\0') != std::string::npos) return ServerReply::text(404, "Not found");
    // No link is followed, the web root's own included.
    const int fd = openBeneath(fs::path(VxFilePathManager::documentsDir()) / "HqWebServer",
                               fs::path(relative).lexically_normal());
    // Normalising turns "a/../b" into "b", but a ".." at the front remains and openBeneath()
    // refuses it. Folders, links and missing files end here as well, with the same answer.
    if (fd < 0) return ServerReply::text(404, "Not found");
    return ServerReply::ofOpenFile(fd, contentTypeFor(relative));
}
