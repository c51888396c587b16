#pragma once

#include "Model/MusicModel.h"
#include "Model/MusicTagModel.h"
#include "Model/VxFolderModel.h"
#include "Storage/SqliteDatabase.h"

#include <cstdint>
#include <string>
#include <vector>

// The table names and every SQL statement of the database. Each operation runs under the
// database's lock, so operations from the main thread and background queues never interleave.
class DbOperator
{
public:
    virtual ~DbOperator() = default;

    // Opens, creates the three tables (filling the folder table from the library while it is
    // empty), closes.
    virtual void createTables(SqliteDatabase& db);
    virtual void createFolderTable(SqliteDatabase& db);
    virtual void createMusicTagTable(SqliteDatabase& db);
    virtual void createMusicSourceTable(SqliteDatabase& db);

    // Folder table. insertFolderModel runs inside the caller's open and close.
    virtual bool insertFolderModel(SqliteDatabase& db, const VxFolderModel& model);
    virtual bool deleteFolderModelById(SqliteDatabase& db, int64_t id);
    virtual bool deleteFolderModelByPath(SqliteDatabase& db, const std::string& path);
    virtual bool updateFolderNameById(SqliteDatabase& db, const std::string& name, int64_t id);
    virtual bool updateFolderModel(SqliteDatabase& db, const VxFolderModel& model,
                                   const std::string& oldPath);
    // The name and path of the rows of one library item.
    virtual bool updateFolderPathById(SqliteDatabase& db, const std::string& name,
                                      const std::string& path, int64_t id);
    virtual bool updateLocalFilePathModel(SqliteDatabase& db, const std::string& localFilePath,
                                          const std::string& name, uint64_t size, int64_t id);
    virtual std::vector<VxFolderModelPtr> selectAllFolderModel(SqliteDatabase& db);
    virtual int32_t getFolderCount(SqliteDatabase& db);

    // Sound-library cache.
    virtual bool deleteAllTags(SqliteDatabase& db);
    virtual bool insertTags(SqliteDatabase& db, const std::vector<MusicTagModelPtr>& tags);
    virtual std::vector<MusicTagModelPtr> selectAllMusicTag(SqliteDatabase& db);
    virtual bool insertMusicSource(SqliteDatabase& db, const std::vector<MusicModelPtr>& sources);
    virtual bool deleteOneTagAllSource(SqliteDatabase& db, int64_t tagId);
    virtual std::vector<MusicModelPtr> selectMusicSourceByTagId(SqliteDatabase& db, int64_t tagId);

    const std::string Tab_Folder = "tab_folder_5";
    const std::string TableName_Music_Tag = "music_tag";
    const std::string TableName_Music_source = "music_source";
    // The tags each sound is listed under.
    const std::string TableName_Music_source_tag = "music_source_tag";

private:
    void fillFolderTableFromLibrary(SqliteDatabase& db);
    void createMusicSourceTagTable(SqliteDatabase& db);
    bool runDelete(SqliteDatabase& db, const std::string& sql, const std::vector<SqlValue>& values,
                   const std::string& failureLine);
    bool runUpdate(SqliteDatabase& db, const std::string& sql, const std::vector<SqlValue>& values,
                   const std::string& failureLine);
};
