#include "Storage/VxCacheManager.h"

#include "Common/VxAESUtilsDuration.h"
#include "Common/VxTools.h"
#include "Model/ModelCoding.h"
#include "Storage/VxFilePathManager.h"
#include "foundation/Bundle.h"
#include "foundation/Dispatch.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"

#include <algorithm>
#include <mutex>

namespace {

std::recursive_mutex archiveMutex;

std::mutex seamMutex;
VxCacheManager::WriterSeam writerSeam; // guarded by seamMutex

VxCacheManager::WriterSeam currentSeam()
{
    std::lock_guard lock(seamMutex);
    return writerSeam;
}

std::unique_lock<std::recursive_mutex> lockArchives()
{
    std::unique_lock lock(archiveMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        if (auto wait = currentSeam().beforeWait) wait();
        lock.lock();
    }
    return lock;
}

std::string indexText(const std::optional<int64_t>& index)
{
    return index ? std::to_string(*index) : "nil";
}

std::string documentsFile(const std::string& name)
{
    return VxFilePathManager::documentsDir() + "/" + name;
}

// What a read of an archive file found.
enum class Found
{
    Root,      // it decodes to what the archive holds
    Missing,   // no file
    Damaged,   // there, but it does not decode to what the archive holds
    ReadError, // its bytes could not be read this time (no file descriptor left, say)
};

using Fits = bool (*)(const fnd::ArchiveValue&);

template <typename T> bool isArrayOf(const fnd::ArchiveValue& root)
{
    return root.asRecords<T>().has_value();
}

template <typename T> bool isRecordOf(const fnd::ArchiveValue& root)
{
    return root.asRecord<T>() != nullptr;
}

struct ArchiveRead
{
    Found found = Found::Missing;
    Found main = Found::Missing; // what the main file held (the root may come from its copy)
    fnd::ArchiveValue root;
};

// The last good copy kept beside each archive: "<name>-lastgood.archive".
std::string lastGoodPath(const std::string& path)
{
    const std::string ext = ".archive";
    const bool named =
        path.size() > ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0;
    return (named ? path.substr(0, path.size() - ext.size()) : path) + "-lastgood.archive";
}

std::optional<fnd::ArchiveValue> decode(const fnd::Data& bytes, Fits fits)
{
    registerModelCodingClasses();
    auto root = fnd::KeyedUnarchiver::unarchive(bytes, modelCodingClassNames());
    if (!root || root->isNull() || !fits(*root)) return std::nullopt;
    return std::move(*root);
}

// One file. A file whose bytes cannot be read prints `readFailureLine` (when given) with the
// error; a file that does not decode is silent.
ArchiveRead readFile(const std::string& path, Fits fits, const char* readFailureLine)
{
    auto bytes = fnd::FileManager::readFile(path);
    if (!bytes) {
        if (readFailureLine) fnd::log(readFailureLine + bytes.message());
        const Found found = fnd::FileManager::isMissing(path) ? Found::Missing : Found::ReadError;
        return {found, found, {}};
    }
    auto root = decode(*bytes, fits);
    if (!root) return {Found::Damaged, Found::Damaged, {}};
    return {Found::Root, Found::Root, std::move(*root)};
}

// The archive at the path; when the file is damaged, its last good copy.
ArchiveRead readArchive(const std::string& path, Fits fits,
                        const char* readFailureLine = "获取data数据失败: ")
{
    ArchiveRead read = readFile(path, fits, readFailureLine);
    if (read.found != Found::Damaged) return read;
    ArchiveRead copy = readFile(lastGoodPath(path), fits, nullptr);
    if (copy.found == Found::Missing) return read;
    if (copy.found == Found::Root)
        fnd::log("damaged archive " + path + ": read its last good copy");
    copy.main = Found::Damaged;
    return copy;
}

template <typename T>
std::optional<std::vector<std::shared_ptr<T>>>
loadArray(const std::string& path, const char* readFailureLine = "获取data数据失败: ")
{
    auto read = readArchive(path, isArrayOf<T>, readFailureLine);
    if (read.found != Found::Root) return std::nullopt;
    return read.root.template asRecords<T>();
}

// Before the main file is replaced: a good one becomes the last good copy, a damaged one is
// kept aside under a unique name. False (nothing moved) when it cannot be read this time or
// cannot be kept aside.
bool makeRoomFor(const std::string& path, Found current)
{
    switch (current) {
    case Found::Missing:
        return true;
    case Found::ReadError:
        fnd::log("data写入本地失败: " + path + " cannot be read now; it is left as it is");
        return false;
    case Found::Root:
        if (auto kept = fnd::FileManager::keepCopy(path, lastGoodPath(path)); !kept)
            fnd::log("the last good copy of " + path + " was not kept: " + kept.message());
        return true;
    case Found::Damaged: {
        auto aside = fnd::FileManager::keepAside(path);
        if (!aside) {
            fnd::log("unreadable archive could not be kept aside, not replaced: " + path + ": " +
                     aside.message());
            return false;
        }
        fnd::log("unreadable archive kept as " + aside->string());
        return true;
    }
    }
    return false;
}

// Encodes the root, checks that the bytes decode back to what the archive holds, makes room
// (see makeRoomFor) and renames a temporary file over the path. `current` is what the main
// file held when the caller has just read it; otherwise it is read here. False, with a console
// line, when nothing was written.
bool writeRoot(const fnd::ArchiveValue& root, const std::string& path, Fits fits,
               std::optional<Found> current = std::nullopt)
{
    auto bytes = fnd::KeyedArchiver::archive(root);
    if (!bytes) {
        fnd::log("模型转data失败: " + bytes.message());
        return false;
    }
    if (!decode(*bytes, fits)) {
        fnd::log("模型转data失败: the archive does not read back");
        return false;
    }
    if (!makeRoomFor(path, current ? *current : readFile(path, fits, nullptr).main)) return false;
    auto written = fnd::FileManager::writeFileAtomically(path, *bytes);
    if (!written) {
        fnd::log("data写入本地失败: " + written.message());
        return false;
    }
    fnd::log("写入成功");
    return true;
}

template <typename T>
bool writeArray(const std::vector<std::shared_ptr<T>>& list, const std::string& path,
                std::optional<Found> current = std::nullopt)
{
    return writeRoot(list, path, isArrayOf<T>, current);
}

// What a change of an archived array asks for once it has seen the records.
enum class Then
{
    write,  // write the records back
    leave,  // leave the file as it is
    giveUp, // leave it, and the change fails
};

// The one read-change-write of an array archive: reads the array at the path (its last good
// copy when the file is damaged) and hands `change(records, found)` the records it holds, none
// when the read found no array. The records as they stand afterwards; nothing when the file
// cannot be read this time, the change gives up or the write fails. The caller holds the lock.
template <typename T, typename Change>
std::optional<std::vector<std::shared_ptr<T>>>
rewriteArray(const std::string& path, const char* readFailureLine, Change change)
{
    auto read = readArchive(path, isArrayOf<T>, readFailureLine);
    if (read.found == Found::ReadError) return std::nullopt;
    std::vector<std::shared_ptr<T>> list;
    if (read.found == Found::Root) list = *read.root.template asRecords<T>();
    switch (change(list, read.found)) {
    case Then::write:
        if (!writeArray(list, path, read.main)) return std::nullopt;
        return list;
    case Then::leave:
        return list;
    case Then::giveUp:
        return std::nullopt;
    }
    return std::nullopt;
}

template <typename T> bool sameRecord(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b)
{
    return a->index == b->index;
}

// Puts the record in the place of the first stored one that `same` matches, else at the front.
template <typename T, typename Same>
void insertOrReplaceFirst(std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& record,
                          Same same)
{
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const std::shared_ptr<T>& stored) { return same(stored, record); });
    if (it != list.end())
        *it = record;
    else
        list.insert(list.begin(), record);
}

void rebuildClipPaths(VxProjectModel& project)
{
    for (auto& track : project.trackDataArray)
        for (auto& clip : track)
            if (clip->filePath) clip->filePath = rootedDocumentPath(*clip->filePath);
}

} // namespace

VxCacheManager& VxCacheManager::shared()
{
    static VxCacheManager instance;
    return instance;
}

std::string VxCacheManager::libraryArchivePath()
{
    return documentsFile("VxLibraryPath.archive");
}
std::string VxCacheManager::localProjectArchivePath()
{
    return documentsFile("VxLocalProjectPath.archive");
}
std::string VxCacheManager::tempProjectArchivePath()
{
    return documentsFile("VxTempProjectPath.archive");
}
std::string VxCacheManager::playListArchivePath()
{
    return documentsFile("VxPlayListPath.archive");
}
std::string VxCacheManager::playListItemsArchivePath(int64_t playListIndex)
{
    return documentsFile("VxPlayListPath_" + std::to_string(playListIndex) + ".archive");
}
std::string VxCacheManager::messageArchivePath()
{
    return documentsFile("VxMessagePath.archive");
}
std::string VxCacheManager::systemSettingArchivePath()
{
    return documentsFile("VxSystemSettingPath.archive");
}
std::string VxCacheManager::localResourceArchivePath()
{
    return documentsFile("VxLocalResourcePath.archive");
}
std::string VxCacheManager::myProductArchivePath()
{
    return documentsFile("VxMyProductePath.archive");
}

std::optional<VxFileModelList> VxCacheManager::loadFileModels(const std::string& path)
{
    const auto lock = lockArchives();
    return loadArray<VxFileModel>(path);
}

bool VxCacheManager::saveFileModelArray(const VxFileModelList& items, const std::string& path)
{
    const auto lock = lockArchives();
    return writeArray(items, path);
}

// Reads the array archive at the path and writes it back changed by `change`; with no
// readable array, writes `fresh` (after `onFresh`). Nothing is written when the file cannot
// be read this time.
template <typename T, typename Change, typename OnFresh>
bool updateArray(const std::string& path, const char* readFailureLine, Change change,
                 const std::shared_ptr<T>& fresh, OnFresh onFresh)
{
    return rewriteArray<T>(path, readFailureLine,
                           [&](std::vector<std::shared_ptr<T>>& list, Found found) {
                               if (found == Found::Root) {
                                   change(list);
                               } else {
                                   onFresh();
                                   list = {fresh};
                               }
                               return Then::write;
                           })
        .has_value();
}

bool VxCacheManager::saveItem(const VxFileModelPtr& item, const std::string& path)
{
    if (!item) return false;
    const auto lock = lockArchives();
    fnd::log("saveItem VxFileModel index=" + indexText(item->index));
    if (item->index && *item->index == 0) item->index = VxTools::nowSeconds();
    return updateArray(
        path, "获取data数据失败: ",
        [&](VxFileModelList& items) { insertOrReplaceFirst(items, item, sameRecord<VxFileModel>); },
        item, [&] { item->index = VxTools::nowSeconds(); });
}

bool VxCacheManager::addItem(const VxFileModelPtr& item, const std::string& path)
{
    if (!item) return false;
    const auto lock = lockArchives();
    if (!item->index || *item->index == 0) item->index = VxTools::nowSeconds();
    fnd::log("addItem VxFileModel index=" + indexText(item->index));
    return updateArray(
        path, "获取data数据失败: ",
        [&](VxFileModelList& items) {
            while (std::any_of(items.begin(), items.end(), [&](const VxFileModelPtr& stored) {
                return stored && stored->index == item->index;
            }))
                ++*item->index;
            items.insert(items.begin(), item);
        },
        item, [] {});
}

std::optional<VxFileModelList>
VxCacheManager::changeFileModels(const std::string& path,
                                 const std::function<bool(VxFileModelList& items)>& change)
{
    const auto lock = lockArchives();
    return rewriteArray<VxFileModel>(
        path, "获取data数据失败: ", [&](VxFileModelList& items, Found found) {
            if (found == Found::Damaged) {
                fnd::log("获取data数据失败: " + path + " cannot be read; it is left as it is");
                return Then::giveUp;
            }
            if (auto afterRead = currentSeam().afterRead) afterRead();
            return change(items) ? Then::write : Then::leave;
        });
}

void VxCacheManager::setWriterSeam(WriterSeam seam)
{
    std::lock_guard lock(seamMutex);
    writerSeam = std::move(seam);
}

std::optional<VxProjectModelList> VxCacheManager::loadProjects()
{
    const auto lock = lockArchives();
    auto projects = loadArray<VxProjectModel>(localProjectArchivePath());
    if (projects)
        for (auto& p : *projects)
            rebuildClipPaths(*p);
    return projects;
}

bool VxCacheManager::saveProjectArray(const VxProjectModelList& projects, const std::string& path)
{
    const auto lock = lockArchives();
    return writeArray(projects, path);
}

bool VxCacheManager::saveProject(const VxProjectModelPtr& project)
{
    if (!project) return false;
    const auto lock = lockArchives();
    if (!project->index || *project->index == 0) project->index = VxTools::nowSeconds();
    const auto replaceEvery = [&](VxProjectModelList& stored) {
        bool replaced = false;
        for (auto& p : stored) {
            rebuildClipPaths(*p);
            fnd::log("item_a.index=" + indexText(p->index) +
                     ", project.index = " + indexText(project->index));
            if (sameRecord(p, project)) {
                p = project;
                replaced = true;
            }
        }
        if (!replaced) stored.insert(stored.begin(), project);
    };
    return updateArray(localProjectArchivePath(), "获取data数据失败: ", replaceEvery, project,
                       [&] { project->index = VxTools::nowSeconds(); });
}

bool VxCacheManager::saveTempProject(const VxProjectModelPtr& project)
{
    if (!project) return false;
    const auto lock = lockArchives();
    return writeRoot(fnd::ArchiveValue(project), tempProjectArchivePath(),
                     isRecordOf<VxProjectModel>);
}

VxProjectModelPtr VxCacheManager::loadTempProject()
{
    const auto lock = lockArchives();
    auto read = readArchive(tempProjectArchivePath(), isRecordOf<VxProjectModel>);
    auto project = read.found == Found::Root ? read.root.asRecord<VxProjectModel>() : nullptr;
    if (project) rebuildClipPaths(*project);
    return project;
}

void VxCacheManager::deleteTempProject()
{
    const auto lock = lockArchives();
    auto removed = fnd::FileManager::removeItem(tempProjectArchivePath());
    if (!removed) fnd::log("删除data数据失败: " + removed.message());
    // The last good copy goes too, or a later damaged autosave would bring this one back.
    const std::string copy = lastGoodPath(tempProjectArchivePath());
    if (!fnd::FileManager::isMissing(copy))
        if (auto s = fnd::FileManager::removeItem(copy); !s) fnd::log(s.message());
}

std::optional<VxPlayListModelList> VxCacheManager::loadPlayLists()
{
    const auto lock = lockArchives();
    return loadArray<VxPlayListModel>(playListArchivePath());
}

bool VxCacheManager::savePlayList(const VxPlayListModelPtr& playList)
{
    if (!playList) return false;
    const auto lock = lockArchives();
    return updateArray(
        playListArchivePath(), "获取data数据失败: ",
        [&](VxPlayListModelList& lists) {
            insertOrReplaceFirst(lists, playList, sameRecord<VxPlayListModel>);
        },
        playList, [] {});
}

bool VxCacheManager::deletePlayList(int64_t index)
{
    const auto lock = lockArchives();
    const auto removed = rewriteArray<VxPlayListModel>(
        playListArchivePath(), "获取data数据失败: ", [&](VxPlayListModelList& lists, Found found) {
            if (found != Found::Root) return Then::leave;
            std::erase_if(lists,
                          [index](const VxPlayListModelPtr& p) { return p->index == index; });
            return Then::write;
        });
    if (!removed) return false;
    const std::string items = playListItemsArchivePath(index);
    for (const std::string& path : {items, lastGoodPath(items)})
        if (!fnd::FileManager::isMissing(path))
            if (auto s = fnd::FileManager::removeItem(path); !s) fnd::log(s.message());
    return true;
}

std::optional<VxMessageModelList> VxCacheManager::loadMessages()
{
    const auto lock = lockArchives();
    return loadArray<VxMessageModel>(messageArchivePath(), "获取message data数据失败: ");
}

bool VxCacheManager::saveMessage(const VxMessageModelPtr& message)
{
    if (!message) return false;
    const auto lock = lockArchives();
    // Records stored from one reply may share an id; the server id tells them apart.
    const auto sameMessage = [](const VxMessageModelPtr& a, const VxMessageModelPtr& b) {
        return a->id == b->id && a->serverId == b->serverId;
    };
    return updateArray(
        messageArchivePath(), "获取message data数据失败: ",
        [&](VxMessageModelList& messages) { insertOrReplaceFirst(messages, message, sameMessage); },
        message, [] {});
}

bool VxCacheManager::saveMessageArray(const VxMessageModelList& messages, const std::string& path)
{
    const auto lock = lockArchives();
    return writeArray(messages, path);
}

int64_t VxCacheManager::readLastMessageServerId()
{
    auto messages = loadMessages();
    if (!messages || messages->empty()) return 0;
    const int64_t serverId = messages->front()->serverId;
    fnd::log("readLastMessageServerId serverid=" + std::to_string(serverId));
    return serverId;
}

bool VxCacheManager::saveSystemSetting(const SystemSettingModel& setting)
{
    const auto lock = lockArchives();
    auto root = std::make_shared<SystemSettingModel>(setting);
    return writeRoot(fnd::ArchiveValue(root), systemSettingArchivePath(),
                     isRecordOf<SystemSettingModel>);
}

SystemSettingModelPtr VxCacheManager::loadSystemSetting()
{
    const auto lock = lockArchives();
    const std::string path = systemSettingArchivePath();
    auto read = readArchive(path, isRecordOf<SystemSettingModel>);
    if (read.found == Found::Root) return read.root.asRecord<SystemSettingModel>();
    auto defaults = std::make_shared<SystemSettingModel>();
    // A damaged file is replaced by the defaults at once (kept aside first).
    if (read.found == Found::Damaged)
        writeRoot(fnd::ArchiveValue(defaults), path, isRecordOf<SystemSettingModel>, read.main);
    return defaults;
}

namespace {

VxDataSource sourceOfLegacyTitle(const std::optional<std::string>& title)
{
    auto startsWith = [&](const char* prefix) { return title && title->rfind(prefix, 0) == 0; };
    if (startsWith("Edit-") || startsWith("Eff-")) return VxDataSource::Edited;
    if (startsWith("Rec-")) return VxDataSource::Recorded;
    return VxDataSource::dsImport;
}

} // namespace

void VxCacheManager::migrateLegacyArchives()
{
    const auto lock = lockArchives();
    const std::string resourcePath = localResourceArchivePath();
    const std::string productPath = myProductArchivePath();
    auto resources = readArchive(resourcePath, isArrayOf<VxFileModel>);
    auto products = readArchive(productPath, isArrayOf<VxFileModel>);
    const auto items = [](const ArchiveRead& read) {
        return read.found == Found::Root ? *read.root.asRecords<VxFileModel>() : VxFileModelList{};
    };
    const VxFileModelList resourceItems = items(resources), productItems = items(products);
    if (resourceItems.empty() && productItems.empty()) return;

    VxFileModelList migrated;
    for (const auto* list : {&resourceItems, &productItems}) {
        for (const auto& item : *list) {
            item->index = item->index.value_or(0) + VxTools::nowSeconds();
            item->dataSource = sourceOfLegacyTitle(item->title);
            migrated.push_back(item);
        }
    }

    // Merged in front of what the library already holds.
    const std::string libraryPath = libraryArchivePath();
    auto library = readArchive(libraryPath, isArrayOf<VxFileModel>);
    if (library.found == Found::ReadError) return;
    if (library.found == Found::Root) {
        const auto held = *library.root.asRecords<VxFileModel>();
        migrated.insert(migrated.end(), held.begin(), held.end());
    }
    // The legacy archives are emptied only once the library holds their items.
    if (!writeArray(migrated, libraryPath, library.main)) return;
    if (!resourceItems.empty()) writeArray(VxFileModelList{}, resourcePath, resources.main);
    if (!productItems.empty()) writeArray(VxFileModelList{}, productPath, products.main);
}

void VxCacheManager::seedLibraryAsync(VxMediaLength lengthOf)
{
    fnd::globalQueue().async([this, lengthOf = std::move(lengthOf)] { seedLibrary(lengthOf); });
}

void VxCacheManager::seedLibrary(const VxMediaLength& lengthOf)
{
    {
        const auto lock = lockArchives();
        migrateLegacyArchives();
        const std::string libraryPath = libraryArchivePath();
        // Seeded only when there is no library, or a damaged one without a good copy.
        auto library = readArchive(libraryPath, isArrayOf<VxFileModel>);
        if (library.found == Found::Root || library.found == Found::ReadError) return;

        VxFileModelList samples;
        const char* names[] = {"music", "song"};
        const int64_t now = VxTools::nowSeconds(); // read once: the indexes are consecutive
        for (int64_t position = 0; position < 2; ++position) {
            const std::string name = names[position];
            auto resource = fnd::Bundle::main().pathForResource(name, ".mp3");
            if (!resource) return;
            const std::string destination = VxFilePathManager::documentsDir() + "/" + name + ".mp3";
            if (fnd::FileManager::exists(destination) ||
                !fnd::FileManager::copyItem(*resource, destination))
                fnd::log("存储出错");
            const double length = lengthOf(destination);
            auto item =
                VxFileModel::make(name, destination, VxAESUtils::audioDurationString(length),
                                  VxTools::fileSizeText(destination), "", {}, false, false);
            item->initTimeParams(length);
            item->index = now + position;
            item->dataSource = VxDataSource::dsImport;
            samples.push_back(item);
        }
        // A library that exists but cannot be read is kept aside, never overwritten.
        if (!writeArray(samples, libraryPath, library.main)) return;
    }
    fnd::NotificationCenter::defaultCenter().post("VxReloadLibraryNotification");
}
