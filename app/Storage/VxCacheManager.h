#pragma once

#include "Common/VxAESUtilsDuration.h"
#include "Model/SystemSettingModel.h"
#include "Model/VxFileModel.h"
#include "Model/VxMessageModel.h"
#include "Model/VxPlayListModel.h"
#include "Model/VxProjectModel.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

using VxProjectModelList = std::vector<VxProjectModelPtr>;
using VxPlayListModelList = std::vector<VxPlayListModelPtr>;
using VxMessageModelList = std::vector<VxMessageModelPtr>;

// The persistence service: every keyed archive in Documents is read and written here, whole.
// A write checks that its bytes decode, keeps the file it replaces as the archive's last good
// copy ("<name>-lastgood.archive") and renames a temporary file into place. A damaged archive
// reads as its last good copy, and is kept aside under a unique name before a new one replaces
// it. A file that cannot be read for a passing reason (no file descriptor left) is not damaged:
// saves over it fail and nothing moves. Saves return false, with a console line, when nothing
// was written (a text that is not UTF-8 or holds a NUL cannot be stored whole, for one).
// Calls on the archives are serialised, and every change of an array is one call that reads,
// changes and writes it, so the screens on the main thread, the seeding on a background queue
// and the WiFi transfer on its own threads never lose each other's changes.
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
    bool saveFileModelArray(const VxFileModelList& items, const std::string& path);
    // Inserts the item at position 0 or replaces the first stored item with the same index.
    bool saveItem(const VxFileModelPtr& item, const std::string& path);
    // Inserts a new item at position 0 under an index no stored item has: its own, else the
    // next free one after it (from now when it has none or 0).
    bool addItem(const VxFileModelPtr& item, const std::string& path);
    // Reads the array, lets `change` alter it and writes it back, all in one call, so that no
    // other change of the archive falls between the read and the write. `change` answers
    // whether it changed anything; nothing is written when it did not. A missing archive reads
    // as empty. The array as stored afterwards; nothing, with a console line, when the archive
    // could not be read or written.
    std::optional<VxFileModelList>
    changeFileModels(const std::string& path,
                     const std::function<bool(VxFileModelList& items)>& change);

    // Saved projects.
    std::optional<VxProjectModelList> loadProjects();
    bool saveProjectArray(const VxProjectModelList& projects, const std::string& path);
    bool saveProject(const VxProjectModelPtr& project);

    // Autosave.
    bool saveTempProject(const VxProjectModelPtr& project);
    VxProjectModelPtr loadTempProject();
    void deleteTempProject();

    // Playlists.
    std::optional<VxPlayListModelList> loadPlayLists();
    bool savePlayList(const VxPlayListModelPtr& playList);
    // Removes every stored playlist with this index from the list archive, then its item
    // archive and that archive's last good copy. False when the list archive was not written.
    bool deletePlayList(int64_t index);

    // Messages.
    std::optional<VxMessageModelList> loadMessages();
    // Replaces the first stored record with the same id and server id, else inserts at the front.
    bool saveMessage(const VxMessageModelPtr& message);
    bool saveMessageArray(const VxMessageModelList& messages, const std::string& path);
    int64_t readLastMessageServerId();

    // Settings: never nothing.
    bool saveSystemSetting(const SystemSettingModel& setting);
    SystemSettingModelPtr loadSystemSetting();

    // Seeding and legacy migration: queued on the global queue, returns at once. The samples'
    // lengths come from `lengthOf`.
    virtual void seedLibraryAsync(VxMediaLength lengthOf);
    void seedLibrary(const VxMediaLength& lengthOf);
    void migrateLegacyArchives();

    // For tests that pit two writers against each other: `afterRead` runs inside
    // changeFileModels between its read and its write, `beforeWait` on a thread that has to
    // wait while another one is inside a call. Any thread.
    struct WriterSeam
    {
        std::function<void()> afterRead;
        std::function<void()> beforeWait;
    };
    static void setWriterSeam(WriterSeam seam);
};
