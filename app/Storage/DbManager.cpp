/*
 * Opens the app's database for one insert at a time and turns a file item into a folder row. The
 * constructor creates the tables, and insertFileModel then takes the lock, opens, lets DbOperator
 * insert and closes again.
 */
#include "Storage/DbManager.h"

#include "Common/VxTools.h"
#include "Storage/VxFilePathManager.h"
#include "foundation/Log.h"

DbManager& DbManager::shared()
{
    static DbManager instance;
    return instance;
}

DbManager::DbManager() : db(makeDatabase()), dbOperator(std::make_unique<DbOperator>())
{
    dbOperator->createTables(*db);
}

std::unique_ptr<SqliteDatabase> DbManager::makeDatabase()
{
    const std::string path = VxFilePathManager::documentsDir() + "/Tembrix.db";
    fnd::log(path);
    return std::make_unique<SqliteDatabase>(path);
}

bool DbManager::insertFileModel(const VxFileModel& item)
{
    // Held until return, so the open, the insert and the close form one unit for other users of
    // the lock. insertFolderModel relies on the connection opened here.
    auto lock = db->serialise();
    if (!db->open()) {
        db->close();
        return false;
    }
    bool ok = false;
    // A row needs the item's file.
    if (item.filePath && !item.filePath->empty()) {
        const std::string title = item.title.value_or("");
        VxFolderModel row;
        row.id = item.index;
        // A title of Song gives the path /Song, and an item without a title gets /no name. The
        // path column holds this name and not the file's place on disk.
        row.path = "/" + (item.title ? title : std::string("no name"));
        row.name = title + "." + fileExtension(*item.filePath);
        row.localFilePath = *item.filePath;
        row.size = VxTools::fileSizeBytes(*item.filePath);
        ok = dbOperator->insertFolderModel(*db, row);
    }
    db->close();
    return ok;
}
