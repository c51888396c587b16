#include "Transfer/WiFiTransferServer.h"

#include "Common/VxTools.h"
#include "ImportFiles/VxImportTools.h"
#include "Model/VxFileModel.h"
#include "Network/QltSecurity.h"
#include "Storage/DbManager.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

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

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <set>

namespace fs = std::filesystem;
using net::ServerReply;
using net::ServerRequest;

namespace {

const std::string kRoot = "/";

std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isFolderPath(const std::string& path)
{
    return !path.empty() && path.back() == '/';
}

// "/a/b/" and "/a/b" both give "/a/"; "/" gives "/".
std::string parentOf(const std::string& path)
{
    std::string p = isFolderPath(path) ? path.substr(0, path.size() - 1) : path;
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? kRoot : p.substr(0, slash + 1);
}

std::string lastComponent(const std::string& path)
{
    std::string p = isFolderPath(path) ? path.substr(0, path.size() - 1) : path;
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string asFolder(std::string path)
{
    if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
    if (!isFolderPath(path)) path += '/';
    return path;
}

// The whole tree, under the database's lock.
struct Tree
{
    SqliteDatabase& db = *DbManager::shared().db;
    DbOperator& op = *DbManager::shared().dbOperator;
    std::unique_lock<std::recursive_mutex> lock = db.serialise();
    std::vector<VxFolderModelPtr> rows = op.selectAllFolderModel(db);

    VxFolderModelPtr find(const std::string& path) const
    {
        for (const auto& r : rows)
            if (r->path == path) return r;
        return nullptr;
    }
    bool folderExists(const std::string& folder) const
    {
        return folder == kRoot || (isFolderPath(folder) && find(folder));
    }
    // A row of that path, or a file row the new path would shadow.
    bool taken(const std::string& path) const { return find(path) != nullptr; }
    bool insert(const VxFolderModel& row)
    {
        if (!db.open()) return false;
        const bool ok = op.insertFolderModel(db, row);
        db.close();
        return ok;
    }
};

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
    auto it = types.find(lower(file.extension().string()));
    return it == types.end() ? "application/octet-stream" : it->second;
}

// Whether `path` names a file inside `folder`, after every link and ".." is resolved.
bool liesInside(const fs::path& path, const fs::path& folder)
{
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    if (ec) return false;
    const fs::path root = fs::canonical(folder, ec);
    if (ec) return false;
    auto [rootEnd, _] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    return rootEnd == root.end() && real != root;
}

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
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS) return false;
    std::error_code ec;
    if (!fs::copy_file(from, to, fs::copy_options::none, ec)) return false;
    fs::remove(from, ec);
    return true;
}

int64_t freeIndex()
{
    std::set<int64_t> taken;
    const auto stored = VxCacheManager::shared()
                            .loadFileModels(VxCacheManager::libraryArchivePath())
                            .value_or(VxFileModelList{});
    for (const auto& item : stored)
        if (item && item->index) taken.insert(*item->index);
    int64_t index = static_cast<int64_t>(std::time(nullptr));
    while (taken.count(index))
        ++index;
    return index;
}

// Applies `change` to the library items whose index is in `indexes`, or drops them when it
// answers false. True when the archive was written.
bool changeLibraryItems(const std::set<int64_t>& indexes,
                        const std::function<bool(VxFileModel&)>& change)
{
    auto& cache = VxCacheManager::shared();
    const std::string archive = VxCacheManager::libraryArchivePath();
    auto items = cache.loadFileModels(archive);
    if (!items) return false;
    VxFileModelList kept;
    bool changed = false;
    for (const auto& item : *items) {
        if (item && item->index && indexes.count(*item->index)) {
            changed = true;
            if (!change(*item)) continue;
        }
        kept.push_back(item);
    }
    return !changed || cache.saveFileModelArray(kept, archive);
}

void postLibraryReload()
{
    fnd::mainQueue().async(
        [] { fnd::NotificationCenter::defaultCenter().post("VxReloadLibraryNotification"); });
}

} // namespace

std::shared_ptr<WiFiTransferServer> WiFiTransferServer::make()
{
    return std::shared_ptr<WiFiTransferServer>(new WiFiTransferServer());
}

WiFiTransferServer::~WiFiTransferServer()
{
    stop();
}

bool WiFiTransferServer::isValidName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    return true;
}

fnd::Status WiFiTransferServer::start(const std::string& address)
{
    stop();
    const fs::path uploads = fnd::Paths::tmp();
    auto status = fnd::Status::failure("no port");
    for (uint32_t port = firstPort; port <= uint32_t(lastPort) + 1; ++port) {
        server = std::make_unique<net::HttpServer>();
        server->setUploadFolder(uploads);
        // Only uploads are written to the disk; forms are held in memory.
        server->setBodyLimit([uploads, probe = freeBytes](const net::ServerRequest& r) {
            if (r.path != "/upload") return std::numeric_limits<uint64_t>::max();
            std::error_code ec;
            const uint64_t free = probe ? probe() : fs::space(uploads, ec).available;
            return ec || free < diskMargin ? 0 : free - diskMargin;
        });
        addRoutes();
        // After the named ports, one the kernel gives.
        status = server->start(address, port > lastPort ? 0 : uint16_t(port));
        if (status) return status;
    }
    server.reset();
    return status;
}

void WiFiTransferServer::stop()
{
    if (server) server->stop();
    server.reset();
}

bool WiFiTransferServer::running() const
{
    return server && server->running();
}

uint16_t WiFiTransferServer::port() const
{
    return server ? server->port() : 0;
}

void WiFiTransferServer::addRoutes()
{
    // Handlers run while the server runs, and stop() waits for them: `this` outlives them.
    auto bind = [this](ServerReply (WiFiTransferServer::*handler)(const ServerRequest&)) {
        return [this, handler](const ServerRequest& r) { return reported((this->*handler)(r)); };
    };
    server->route("GET", "/list", bind(&WiFiTransferServer::list));
    server->route("POST", "/create", bind(&WiFiTransferServer::create));
    server->route("POST", "/delete", bind(&WiFiTransferServer::remove));
    server->route("POST", "/move", bind(&WiFiTransferServer::move));
    server->route("POST", "/upload", bind(&WiFiTransferServer::upload));
    server->route("GET", "/download", bind(&WiFiTransferServer::download));
    server->setFallback(bind(&WiFiTransferServer::staticFile));
}

ServerReply WiFiTransferServer::reported(ServerReply reply)
{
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
    std::weak_ptr<WiFiTransferServer> weak = weak_from_this();
    fnd::mainQueue().async([weak, step = std::move(step)] {
        if (auto self = weak.lock()) step(*self);
    });
}

ServerReply WiFiTransferServer::list(const ServerRequest& request)
{
    const std::string folder = asFolder(request.argument("path"));
    Tree tree;
    if (!tree.folderExists(folder)) return ServerReply::text(404, "No such folder");
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& row : tree.rows) {
        if (!row->path || row->path->size() <= folder.size() || row->path->rfind(folder, 0) != 0)
            continue;
        const std::string rest = row->path->substr(folder.size());
        const size_t slash = rest.find('/');
        if (slash != std::string::npos && slash != rest.size() - 1) continue;
        entries.push_back({{"path", *row->path},
                           {"name", fnd::validUtf8(row->name.value_or(lastComponent(*row->path)))},
                           {"size", row->size.value_or(0)}});
    }
    return ServerReply::json(entries.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

ServerReply WiFiTransferServer::create(const ServerRequest& request)
{
    const std::string folder = asFolder(request.argument("path"));
    const std::string name = lastComponent(folder);
    if (folder == kRoot || !isValidName(name)) return ServerReply::text(400, "Invalid name");
    std::lock_guard guard(treeMutex);
    Tree tree;
    if (!tree.folderExists(parentOf(folder))) return ServerReply::text(404, "No such folder");
    if (tree.taken(folder)) return ServerReply::text(409, "The folder exists");
    VxFolderModel row;
    row.id = 0;
    row.name = name;
    row.path = folder;
    row.size = 0;
    if (!tree.insert(row)) return ServerReply::text(500, "The folder cannot be stored");
    return ServerReply::text(200, "OK");
}

ServerReply WiFiTransferServer::remove(const ServerRequest& request)
{
    const std::string path = request.argument("path");
    if (path.empty() || path == kRoot) return ServerReply::text(400, "Invalid path");
    std::lock_guard guard(treeMutex);
    Tree tree;
    std::vector<VxFolderModelPtr> doomed;
    for (const auto& row : tree.rows)
        if (row->path && (*row->path == path || (isFolderPath(path) && row->path->rfind(path, 0) == 0)))
            doomed.push_back(row);
    if (doomed.empty()) return ServerReply::text(404, "Not found");
    std::set<int64_t> items;
    for (const auto& row : doomed)
        if (isFileRow(*row) && row->id) items.insert(*row->id);
    // The library first: a row left without its item is harmless, an item without a row too.
    if (!changeLibraryItems(items, [](VxFileModel&) { return false; }))
        return ServerReply::text(500, "The library cannot be written");
    bool ok = true;
    for (const auto& row : doomed)
        ok = tree.op.deleteFolderModelByPath(tree.db, *row->path) && ok;
    if (!items.empty()) postLibraryReload();
    return ok ? ServerReply::text(200, "OK") : ServerReply::text(500, "Not every entry was removed");
}

ServerReply WiFiTransferServer::move(const ServerRequest& request)
{
    const std::string from = request.argument("oldPath");
    std::string to = request.argument("newPath");
    if (from.empty() || from == kRoot || to.empty() || to.front() != '/')
        return ServerReply::text(400, "Invalid path");
    const bool folder = isFolderPath(from);
    if (folder) to = asFolder(to);
    if (!isValidName(lastComponent(to))) return ServerReply::text(400, "Invalid name");
    std::lock_guard guard(treeMutex);
    Tree tree;
    auto source = tree.find(from);
    if (!source) return ServerReply::text(404, "Not found");
    if (!tree.folderExists(parentOf(to))) return ServerReply::text(404, "No such folder");
    if (folder) {
        if (to.rfind(from, 0) == 0) return ServerReply::text(400, "A folder cannot move into itself");
        if (tree.taken(to)) return ServerReply::text(409, "The name is taken");
        bool ok = true;
        for (const auto& row : tree.rows) {
            if (!row->path || row->path->rfind(from, 0) != 0) continue;
            VxFolderModel moved = *row;
            moved.path = to + row->path->substr(from.size());
            if (*row->path == from) moved.name = lastComponent(to);
            ok = tree.op.updateFolderModel(tree.db, moved, *row->path) && ok;
        }
        return ok ? ServerReply::text(200, "OK") : ServerReply::text(500, "The move failed");
    }
    // A file: the new name without the file's own extension is its title.
    const std::string ext = fileExtension(source->name.value_or(source->localFilePath.value_or("")));
    std::string title = lastComponent(to);
    const std::string dotExt = "." + ext;
    if (title.size() > dotExt.size() &&
        lower(title.substr(title.size() - dotExt.size())) == lower(dotExt))
        title.resize(title.size() - dotExt.size());
    const std::string target = parentOf(to) + title;
    if (target != from && tree.taken(target)) return ServerReply::text(409, "The name is taken");
    VxFolderModel moved = *source;
    moved.path = target;
    moved.name = title + dotExt;
    if (source->id && !changeLibraryItems({*source->id}, [&title](VxFileModel& item) {
            item.title = title;
            return true;
        }))
        return ServerReply::text(500, "The library cannot be written");
    if (!tree.op.updateFolderModel(tree.db, moved, from))
        return ServerReply::text(500, "The move failed");
    postLibraryReload();
    return ServerReply::text(200, "OK");
}

ServerReply WiFiTransferServer::upload(const ServerRequest& request)
{
    const net::ReceivedFile* part = nullptr;
    for (const auto& f : request.files)
        if (f.field == "files[]" || !part) part = &f;
    if (!part || part->size == 0) return ServerReply::text(400, "No file was sent");

    const std::string base = VxImportTools::plainBaseName(part->fileName);
    auto info = media::probe(part->temporaryPath.string());
    if (!info || !info->firstAudio() || (info->audioDuration <= 0 && info->duration <= 0))
        return ServerReply::text(415, "The file holds no sound");
    std::string ext = lower(fileExtension(plainFileName(part->fileName)));
    if (part->fileName.find('.') == std::string::npos || !plainExtension(ext)) {
        ext = lower(info->formatName.substr(0, info->formatName.find(',')));
        if (ext == "mov") ext = "m4a";
        if (!plainExtension(ext)) return ServerReply::text(415, "Unknown file type");
    }
    const bool film = info->firstVideo() != nullptr;

    std::lock_guard guard(treeMutex);
    VxTools::createDirectory();
    std::string destination;
    if (film) {
        // Of a film only its sound is kept.
        destination = uniqueDocumentPath(base, "x.m4a");
        media::AudioComposition sound;
        sound.tracks.push_back({{{part->temporaryPath.string(), 0, -1, 0}}, std::nullopt});
        if (auto s = media::renderComposition(sound, destination); !s) {
            fnd::log("wifi transfer: no sound from the film: " + s.message());
            return ServerReply::text(415, "The film's sound cannot be read");
        }
    } else {
        destination = uniqueDocumentPath(base, "x." + ext);
        if (!placeWithoutReplacing(part->temporaryPath, destination))
            return ServerReply::text(500, "The file cannot be stored");
    }
    const std::string title = fs::path(destination).stem().string();
    auto item = VxFileModel::makeFromFile(destination, title, VxDataSource::WifiImport);
    if (!item) {
        VxTools::deleteFile(destination);
        return ServerReply::text(415, "The file holds no sound");
    }
    item->index = freeIndex();
    item->createTime = fnd::formatDate(fnd::nowSeconds(), "yyyy-MM-dd HH:mm:ss");
    if (!VxCacheManager::shared().saveItem(item, VxCacheManager::libraryArchivePath())) {
        VxTools::deleteFile(destination);
        return ServerReply::text(500, "The library cannot be written");
    }
    Tree tree;
    std::string folder = asFolder(request.argument("path"));
    if (!tree.folderExists(folder)) folder = kRoot;
    VxFolderModel row;
    row.id = item->index;
    row.name = fs::path(destination).filename().string();
    row.path = folder + title;
    row.localFilePath = destination;
    row.size = VxTools::fileSizeBytes(destination);
    if (!tree.insert(row)) fnd::log("wifi transfer: no folder row for " + destination);
    postLibraryReload();
    const std::string name = *row.name;
    post([name](WiFiTransferServer& self) {
        if (self.received) self.received(name);
    });
    return ServerReply::text(200, "OK");
}

ServerReply WiFiTransferServer::download(const ServerRequest& request)
{
    const std::string path = request.argument("path");
    VxFolderModelPtr row;
    {
        Tree tree;
        row = tree.find(path);
    }
    const std::string documents = VxFilePathManager::documentsDir();
    if (!row || !isFileRow(*row) || !row->localFilePath || row->localFilePath->empty() ||
        !liesInside(*row->localFilePath, documents))
        return ServerReply::text(404, "Not found");
    const std::string name = fs::path(*row->localFilePath).filename().string();
    auto reply = ServerReply::ofFile(*row->localFilePath, contentTypeFor(name));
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
    const fs::path root = fs::path(VxFilePathManager::documentsDir()) / "HqWebServer";
    std::string relative = request.path;
    while (!relative.empty() && relative.front() == '/')
        relative.erase(relative.begin());
    if (relative.empty()) relative = "index.html";
    if (relative.find('\0') != std::string::npos) return ServerReply::text(404, "Not found");
    const fs::path file = root / relative;
    std::error_code ec;
    if (!liesInside(file, root) || !fs::is_regular_file(file, ec))
        return ServerReply::text(404, "Not found");
    return ServerReply::ofFile(fs::canonical(file, ec), contentTypeFor(file));
}
