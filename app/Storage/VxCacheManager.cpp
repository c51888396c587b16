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

std::string indexText(const std::optional<int64_t>& index)
{
    return index ? std::to_string(*index) : "nil";
}

std::string documentsFile(const std::string& name)
{
    return VxFilePathManager::documentsDir() + "/" + name;
}

// The decoded root of the archive at the path, or nothing. A file whose bytes cannot be read
// prints `readFailureLine` with the error; a file that does not decode is silent.
std::optional<fnd::ArchiveValue> readRoot(const std::string& path,
                                          const char* readFailureLine = "获取data数据失败: ")
{
    auto bytes = fnd::FileManager::readFile(path);
    if (!bytes) {
        fnd::log(readFailureLine + bytes.message());
        return std::nullopt;
    }
    registerModelCodingClasses();
    auto root = fnd::KeyedUnarchiver::unarchive(*bytes, modelCodingClassNames());
    if (!root || root->isNull()) return std::nullopt;
    return std::move(*root);
}

template <typename T>
std::optional<std::vector<std::shared_ptr<T>>>
loadArray(const std::string& path, const char* readFailureLine = "获取data数据失败: ")
{
    auto root = readRoot(path, readFailureLine);
    if (!root) return std::nullopt;
    return root->asRecords<T>();
}

// Encodes the root and writes it to a temporary file renamed over the path.
bool writeRoot(const fnd::ArchiveValue& root, const std::string& path)
{
    auto bytes = fnd::KeyedArchiver::archive(root);
    if (!bytes) {
        fnd::log("模型转data失败: " + bytes.message());
        return false;
    }
    auto written = fnd::FileManager::writeFileAtomically(path, *bytes);
    if (!written) {
        fnd::log("data写入本地失败: " + written.message());
        return false;
    }
    fnd::log("写入成功");
    return true;
}

// Before an archive that could not be read is replaced, it is moved aside under a name with a
// time stamp, so nothing it held is lost. False when it is there and could not be moved.
bool keepAsideIfPresent(const std::string& path)
{
    if (!fnd::FileManager::exists(path)) return true;
    const std::string ext = ".archive";
    const bool named =
        path.size() > ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0;
    const std::string stem = named ? path.substr(0, path.size() - ext.size()) : path;
    const std::string base = stem + "-unreadable-" + VxTools::makeTimestampName();
    std::string aside = base + ext;
    for (int n = 1; fnd::FileManager::exists(aside); ++n)
        aside = base + "-" + std::to_string(n) + ext;
    auto moved = fnd::FileManager::moveItem(path, aside);
    if (!moved) {
        fnd::log("unreadable archive could not be kept aside, not replaced: " + path + ": " +
                 moved.message());
        return false;
    }
    fnd::log("unreadable archive kept as " + aside);
    return true;
}

// Starts the archive anew with `root`, keeping an unreadable former file aside.
bool startOver(const fnd::ArchiveValue& root, const std::string& path)
{
    return keepAsideIfPresent(path) && writeRoot(root, path);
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
    std::lock_guard lock(archiveMutex);
    return loadArray<VxFileModel>(path);
}

void VxCacheManager::saveFileModelArray(const VxFileModelList& items, const std::string& path)
{
    std::lock_guard lock(archiveMutex);
    writeRoot(items, path);
}

void VxCacheManager::saveItem(const VxFileModelPtr& item, const std::string& path)
{
    if (!item) return;
    std::lock_guard lock(archiveMutex);
    fnd::log("saveItem VxFileModel index=" + indexText(item->index));
    if (item->index && *item->index == 0) item->index = VxTools::nowSeconds();
    auto items = loadArray<VxFileModel>(path);
    if (!items) {
        item->index = VxTools::nowSeconds();
        startOver(VxFileModelList{item}, path);
        return;
    }
    insertOrReplaceFirst(*items, item, sameRecord<VxFileModel>);
    writeRoot(*items, path);
}

std::optional<VxProjectModelList> VxCacheManager::loadProjects()
{
    std::lock_guard lock(archiveMutex);
    auto projects = loadArray<VxProjectModel>(localProjectArchivePath());
    if (projects)
        for (auto& p : *projects)
            rebuildClipPaths(*p);
    return projects;
}

void VxCacheManager::saveProjectArray(const VxProjectModelList& projects, const std::string& path)
{
    std::lock_guard lock(archiveMutex);
    writeRoot(projects, path);
}

void VxCacheManager::saveProject(const VxProjectModelPtr& project)
{
    if (!project) return;
    std::lock_guard lock(archiveMutex);
    if (!project->index || *project->index == 0) project->index = VxTools::nowSeconds();
    auto stored = loadProjects();
    if (!stored) {
        project->index = VxTools::nowSeconds();
        startOver(VxProjectModelList{project}, localProjectArchivePath());
        return;
    }
    bool replaced = false;
    VxProjectModelList updated;
    for (const auto& p : *stored) {
        fnd::log("item_a.index=" + indexText(p->index) +
                 ", project.index = " + indexText(project->index));
        if (sameRecord(p, project)) {
            updated.push_back(project);
            replaced = true;
        } else {
            updated.push_back(p);
        }
    }
    if (!replaced) updated.insert(updated.begin(), project);
    writeRoot(updated, localProjectArchivePath());
}

void VxCacheManager::saveTempProject(const VxProjectModelPtr& project)
{
    if (!project) return;
    std::lock_guard lock(archiveMutex);
    writeRoot(fnd::ArchiveValue(project), tempProjectArchivePath());
}

VxProjectModelPtr VxCacheManager::loadTempProject()
{
    std::lock_guard lock(archiveMutex);
    auto root = readRoot(tempProjectArchivePath());
    auto project = root ? root->asRecord<VxProjectModel>() : nullptr;
    if (project) rebuildClipPaths(*project);
    return project;
}

void VxCacheManager::deleteTempProject()
{
    std::lock_guard lock(archiveMutex);
    auto removed = fnd::FileManager::removeItem(tempProjectArchivePath());
    if (!removed) fnd::log("删除data数据失败: " + removed.message());
}

std::optional<VxPlayListModelList> VxCacheManager::loadPlayLists()
{
    std::lock_guard lock(archiveMutex);
    return loadArray<VxPlayListModel>(playListArchivePath());
}

void VxCacheManager::savePlayList(const VxPlayListModelPtr& playList)
{
    if (!playList) return;
    std::lock_guard lock(archiveMutex);
    auto lists = loadPlayLists();
    if (!lists) {
        startOver(VxPlayListModelList{playList}, playListArchivePath());
        return;
    }
    insertOrReplaceFirst(*lists, playList, sameRecord<VxPlayListModel>);
    writeRoot(*lists, playListArchivePath());
}

std::optional<VxMessageModelList> VxCacheManager::loadMessages()
{
    std::lock_guard lock(archiveMutex);
    return loadArray<VxMessageModel>(messageArchivePath(), "获取message data数据失败: ");
}

void VxCacheManager::saveMessage(const VxMessageModelPtr& message)
{
    if (!message) return;
    std::lock_guard lock(archiveMutex);
    auto messages = loadMessages();
    if (!messages) {
        startOver(VxMessageModelList{message}, messageArchivePath());
        return;
    }
    insertOrReplaceFirst(
        *messages, message,
        // Records stored from one reply may share an id; the server id tells them apart.
        [](const VxMessageModelPtr& a, const VxMessageModelPtr& b) {
            return a->id == b->id && a->serverId == b->serverId;
        });
    writeRoot(*messages, messageArchivePath());
}

void VxCacheManager::saveMessageArray(const VxMessageModelList& messages, const std::string& path)
{
    std::lock_guard lock(archiveMutex);
    writeRoot(messages, path);
}

int64_t VxCacheManager::readLastMessageServerId()
{
    auto messages = loadMessages();
    if (!messages || messages->empty()) return 0;
    const int64_t serverId = messages->front()->serverId;
    fnd::log("readLastMessageServerId serverid=" + std::to_string(serverId));
    return serverId;
}

void VxCacheManager::saveSystemSetting(const SystemSettingModel& setting)
{
    std::lock_guard lock(archiveMutex);
    auto root = std::make_shared<SystemSettingModel>(setting);
    writeRoot(fnd::ArchiveValue(root), systemSettingArchivePath());
}

SystemSettingModelPtr VxCacheManager::loadSystemSetting()
{
    std::lock_guard lock(archiveMutex);
    const std::string path = systemSettingArchivePath();
    auto bytes = fnd::FileManager::readFile(path);
    if (!bytes) {
        fnd::log("获取data数据失败: " + bytes.message());
        return std::make_shared<SystemSettingModel>();
    }
    registerModelCodingClasses();
    auto root = fnd::KeyedUnarchiver::unarchive(*bytes, modelCodingClassNames());
    if (root)
        if (auto setting = root->asRecord<SystemSettingModel>()) return setting;
    auto defaults = std::make_shared<SystemSettingModel>();
    if (keepAsideIfPresent(path)) saveSystemSetting(*defaults);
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
    std::lock_guard lock(archiveMutex);
    const std::string resourcePath = localResourceArchivePath();
    const std::string productPath = myProductArchivePath();
    auto resources = loadArray<VxFileModel>(resourcePath);
    auto products = loadArray<VxFileModel>(productPath);
    const bool haveResources = resources && !resources->empty();
    const bool haveProducts = products && !products->empty();
    if (!haveResources && !haveProducts) return;

    VxFileModelList migrated;
    for (const auto* list : {&resources, &products}) {
        if (!*list) continue;
        for (const auto& item : **list) {
            item->index = item->index.value_or(0) + VxTools::nowSeconds();
            item->dataSource = sourceOfLegacyTitle(item->title);
            migrated.push_back(item);
        }
    }

    // Merged in front of what the library already holds; an unreadable library is kept aside.
    const std::string libraryPath = libraryArchivePath();
    auto library = loadArray<VxFileModel>(libraryPath);
    if (library)
        migrated.insert(migrated.end(), library->begin(), library->end());
    else if (!keepAsideIfPresent(libraryPath))
        return;
    // The legacy archives are emptied only once the library holds their items.
    if (!writeRoot(migrated, libraryPath)) return;
    if (haveResources) writeRoot(VxFileModelList{}, resourcePath);
    if (haveProducts) writeRoot(VxFileModelList{}, productPath);
}

void VxCacheManager::seedLibraryAsync()
{
    fnd::globalQueue().async([this] { seedLibrary(); });
}

void VxCacheManager::seedLibrary()
{
    {
        std::lock_guard lock(archiveMutex);
        migrateLegacyArchives();
        const std::string libraryPath = libraryArchivePath();
        if (loadArray<VxFileModel>(libraryPath)) return;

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
            auto item = VxFileModel::make(name, destination,
                                          VxAESUtils::audioDurationFromUrl(destination, 1.0),
                                          VxTools::fileSizeText(destination), "", {}, false, false);
            item->initTimeParams();
            item->index = now + position;
            item->dataSource = VxDataSource::dsImport;
            samples.push_back(item);
        }
        // A library that exists but cannot be read is kept aside, never overwritten.
        if (!startOver(samples, libraryPath)) return;
    }
    fnd::NotificationCenter::defaultCenter().post("VxReloadLibraryNotification");
}
