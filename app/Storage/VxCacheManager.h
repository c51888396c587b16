#pragma once

#include "Model/SystemSettingModel.h"
#include "Model/VxFileModel.h"
#include "Model/VxMessageModel.h"
#include "Model/VxPlayListModel.h"
#include "Model/VxProjectModel.h"

#include <optional>
#include <string>
#include <vector>

using VxProjectModelList = std::vector<VxProjectModelPtr>;
using VxPlayListModelList = std::vector<VxPlayListModelPtr>;
using VxMessageModelList = std::vector<VxMessageModelPtr>;

// The persistence service: every keyed archive in Documents is read and written here, whole.
// Writes go to a temporary file renamed into place; an archive that exists but cannot be read
// is moved aside (kept with a time stamp in its name) before a new one replaces it.
// Calls on the library archive are serialised, so seeding on a background queue and the
// screens on the main thread never lose each other's changes.
class VxCacheManager
{
public:
    static VxCacheManager& shared();
    virtual ~VxCacheManager() = default;

    // Archive files in Documents.
    static std::string libraryArchivePath();      // "VxLibraryPath.archive"
    static std::string localProjectArchivePath(); // "VxLocalProjectPath.archive"
    static std::string tempProjectArchivePath();  // "VxTempProjectPath.archive"
    static std::string playListArchivePath();     // "VxPlayListPath.archive"
    static std::string
    playListItemsArchivePath(int64_t playListIndex); // "VxPlayListPath_<n>.archive"
    static std::string messageArchivePath();         // "VxMessagePath.archive"
    static std::string systemSettingArchivePath();   // "VxSystemSettingPath.archive"
    static std::string localResourceArchivePath();   // legacy "VxLocalResourcePath.archive"
    static std::string myProductArchivePath();       // legacy "VxMyProductePath.archive"

    // Library, works and playlist items: arrays of VxFileModel.
    std::optional<VxFileModelList> loadFileModels(const std::string& path);
    void saveFileModelArray(const VxFileModelList& items, const std::string& path);
    // Inserts the item at position 0 or replaces the first stored item with the same index.
    void saveItem(const VxFileModelPtr& item, const std::string& path);

    // Saved projects.
    std::optional<VxProjectModelList> loadProjects();
    void saveProjectArray(const VxProjectModelList& projects, const std::string& path);
    void saveProject(const VxProjectModelPtr& project);

    // Autosave.
    void saveTempProject(const VxProjectModelPtr& project);
    VxProjectModelPtr loadTempProject();
    void deleteTempProject();

    // Playlists.
    std::optional<VxPlayListModelList> loadPlayLists();
    void savePlayList(const VxPlayListModelPtr& playList);

    // Messages.
    std::optional<VxMessageModelList> loadMessages();
    // Replaces the first stored record with the same id and server id, else inserts at the front.
    void saveMessage(const VxMessageModelPtr& message);
    void saveMessageArray(const VxMessageModelList& messages, const std::string& path);
    int64_t readLastMessageServerId();

    // Settings: never nothing.
    void saveSystemSetting(const SystemSettingModel& setting);
    SystemSettingModelPtr loadSystemSetting();

    // Seeding and legacy migration: queued on the global queue, returns at once.
    virtual void seedLibraryAsync();
    void seedLibrary();
    void migrateLegacyArchives();
};
