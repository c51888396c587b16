/*
 * Creates the app's four SQLite tables and reads and writes their rows: folders, music tags,
 * sounds, and the links between sounds and tags. The table creators, getFolderCount and
 * insertFolderModel work on a connection their caller has opened, while createTables and the
 * remaining public operations open and close it themselves. They take serialise() before touching
 * the connection, and nested calls take it again on the same thread, so that lock has to be
 * re-entrant. Work that spans several statements goes through inTransaction, and list queries go
 * through selectRows.
 */
#include "Storage/DbOperator.h"

#include "Common/VxTools.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"
#include "foundation/Log.h"

#include <functional>

namespace {

// NULL and the texts "null" and "NULL" read as the empty text.
std::string textColumn(const SqliteResultSet& row, const std::string& column)
{
    auto text = row.stringForColumn(column);
    if (!text || *text == "null" || *text == "NULL") return {};
    return *text;
}

// The column gets the fallback text and not NULL. Folder rows use "null" for this, which
// textColumn turns back into an empty text on reading.
SqlValue textOr(const std::optional<std::string>& text, const char* absent)
{
    return text ? *text : std::string(absent);
}

// Unlike textOr, this keeps an absent value as NULL. The copy in createMusicSourceTagTable depends
// on that, as it picks rows by tagId IS NOT NULL.
SqlValue optionalInt(const std::optional<int64_t>& v)
{
    return v ? SqlValue(*v) : SqlValue(nullptr);
}

SqlValue optionalText(const std::optional<std::string>& v)
{
    return v ? SqlValue(*v) : SqlValue(nullptr);
}

// Opens, runs the query and turns every row into a record; an empty list when the database
// cannot be opened or the query cannot be run (then with the failure line).
template <typename Record>
std::vector<Record> selectRows(SqliteDatabase& db, const std::string& sql,
                               const std::string& failureLine,
                               const std::function<Record(const SqliteResultSet&)>& fromRow)
{
    // Declared first and so released last, after the close. No other holder of the lock can meet
    // the connection half used.
    auto lock = db.serialise();
    std::vector<Record> list;
    if (!db.open()) return list;
    auto rows = db.executeQuery(sql);
    if (!rows) {
        fnd::log(failureLine + db.lastErrorMessage());
    } else {
        while (rows->next())
            list.push_back(fromRow(*rows));
        // The result set has to be gone before the close, because SQLite cannot fully close a
        // connection while a statement on it is still alive.
        rows.reset();
    }
    db.close();
    return list;
}

// Runs `steps` in one transaction: all of it stays or none of it, with one console line when
// it fails.
bool inTransaction(SqliteDatabase& db, const std::string& errorPrefix,
                   const std::function<bool()>& steps)
{
    // Needs an open connection and the caller's lock. BEGIN IMMEDIATE takes the write lock at
    // once, so a busy database fails here and not halfway through the steps. If steps returns
    // false, the && skips the COMMIT.
    const bool ok =
        db.executeStatements("BEGIN IMMEDIATE") && steps() && db.executeStatements("COMMIT");
    if (!ok) {
        // The message is read before the ROLLBACK, since a further statement would replace it.
        fnd::log(errorPrefix + db.lastErrorMessage());
        db.executeStatements("ROLLBACK");
    }
    return ok;
}

} // namespace

// Opens the connection once for all the creators. A failure in one of them is logged and the next
// still runs.
void DbOperator::createTables(SqliteDatabase& db)
{
    auto lock = db.serialise();
    if (!db.open()) {
        fnd::log("Error: " + db.lastErrorMessage());
    } else {
        createFolderTable(db);
        createMusicTagTable(db);
        createMusicSourceTable(db);
    }
    db.close();
}

// The id column is not a key here, so several rows may share one id; the two indexes only speed up
// the lookups by id and by path.
void DbOperator::createFolderTable(SqliteDatabase& db)
{
    auto lock = db.serialise();
    if (!db.executeStatements("CREATE TABLE IF NOT EXISTS " + Tab_Folder +
                              " ('id' INTEGER,'name' TEXT,'path' TEXT, 'localFilePath' "
                              "TEXT,'size' INTEGER );"))
        fnd::log("createFolderTable Error: " + db.lastErrorMessage());
    // CREATE INDEX has no IF NOT EXISTS, so once the index exists SQLite refuses the statement.
    // The log line is then expected and the following steps still run. The same goes for the path
    // index.
    if (!db.executeStatements("CREATE INDEX idx_folder_id ON " + Tab_Folder + "(id)"))
        fnd::log("createFolderTable CREATE INDEX id Error: " + db.lastErrorMessage());
    if (!db.executeStatements("CREATE INDEX idx_folder_path ON " + Tab_Folder + "(path)"))
        fnd::log("createFolderTable CREATE INDEX path Error: " + db.lastErrorMessage());
    // Fills the table from the library archive only while it holds no rows, so a start with rows
    // present adds no duplicates.
    if (getFolderCount(db) == 0) fillFolderTableFromLibrary(db);
}

// Copies each library item that has a file into the folder table, through the connection
// createTables has opened. Without an archive to load, the table stays empty.
void DbOperator::fillFolderTableFromLibrary(SqliteDatabase& db)
{
    auto library = VxCacheManager::shared().loadFileModels(VxCacheManager::libraryArchivePath());
    if (!library) return;
    for (const auto& item : *library) {
        // A row needs the item's file.
        if (!item->filePath || item->filePath->empty()) continue;
        VxFolderModel row;
        // An item without an index is stored with id 0, so several such rows can share that id.
        row.id = item->index.value_or(0);
        row.name = item->title.value_or("") + "." + fileExtension(*item->filePath);
        row.path = "/" + (item->title ? *item->title : std::string("no name"));
        // The size is taken from the rooted path that is stored, and an empty path counts as 0
        // bytes with no look at the disk.
        row.localFilePath = rootedDocumentPath(*item->filePath);
        row.size = row.localFilePath->empty() ? 0 : VxTools::fileSizeBytes(*row.localFilePath);
        insertFolderModel(db, row);
    }
}

// Steps through the ids and counts them. A query that cannot run also gives 0.
int32_t DbOperator::getFolderCount(SqliteDatabase& db)
{
    auto lock = db.serialise();
    int32_t count = 0;
    if (auto rows = db.executeQuery("SELECT id from " + Tab_Folder))
        while (rows->next())
            ++count;
    fnd::log("getFolderCount = " + std::to_string(count));
    return count;
}

// Does not open or close anything, so fillFolderTableFromLibrary can insert many rows on one
// connection. Other callers must open it first, as DbManager::insertFileModel does.
bool DbOperator::insertFolderModel(SqliteDatabase& db, const VxFolderModel& model)
{
    auto lock = db.serialise();
    // The values are bound in the order of the column list. A missing id becomes 0 in the row,
    // while the log line below shows it as -1.
    const bool ok = db.executeUpdate(
        "INSERT INTO " + Tab_Folder + "(id,name,path,localFilePath,size) VALUES(?,?,?,?,?)",
        {model.id.value_or(0), textOr(model.name, "null"), textOr(model.path, "null"),
         textOr(model.localFilePath, "null"), int64_t(model.size.value_or(0))});
    if (ok)
        fnd::log("insertFolderModel id=" + std::to_string(model.id.value_or(-1)));
    else
        fnd::log("insertFolderModel error = " + db.lastErrorMessage());
    return ok;
}

// Shared by the deletes that need one statement. The result is false both when the connection does
// not open and when the statement fails, but only the second case is logged here.
bool DbOperator::runDelete(SqliteDatabase& db, const std::string& sql,
                           const std::vector<SqlValue>& values, const std::string& failureLine)
{
    auto lock = db.serialise();
    bool ok = false;
    if (db.open()) {
        ok = db.executeUpdate(sql, values);
        if (!ok) fnd::log(failureLine + db.lastErrorMessage());
    }
    db.close();
    return ok;
}

// The counterpart of runDelete for updates. It leaves before the close when the connection could
// not be opened.
bool DbOperator::runUpdate(SqliteDatabase& db, const std::string& sql,
                           const std::vector<SqlValue>& values, const std::string& failureLine)
{
    auto lock = db.serialise();
    if (!db.open()) return false;
    const bool ok = db.executeUpdate(sql, values);
    if (!ok) fnd::log(failureLine + db.lastErrorMessage());
    db.close();
    return ok;
}

bool DbOperator::deleteFolderModelById(SqliteDatabase& db, int64_t id)
{
    return runDelete(db, "DELETE FROM " + Tab_Folder + " WHERE id = ?", {id},
                     "deleteFolderModelById error = ");
}

// Paths are not unique in the table, so this removes all rows that carry the given path.
bool DbOperator::deleteFolderModelByPath(SqliteDatabase& db, const std::string& path)
{
    return runDelete(db, "DELETE FROM " + Tab_Folder + " WHERE path = ?", {path},
                     "deleteFolderModelByPath error = ");
}

bool DbOperator::updateFolderNameById(SqliteDatabase& db, const std::string& name, int64_t id)
{
    return runUpdate(db, "UPDATE " + Tab_Folder + " SET  name=? WHERE id = ?", {name, id},
                     "updateFolderNameById error = ");
}

// The row is found by its old path and not by the model's id. A name or path missing from the
// model is written as an empty text, so the caller should pass both.
bool DbOperator::updateFolderModel(SqliteDatabase& db, const VxFolderModel& model,
                                   const std::string& oldPath)
{
    return runUpdate(db, "UPDATE " + Tab_Folder + " SET  name=?,path=? WHERE path = ?",
                     {model.name.value_or(""), model.path.value_or(""), oldPath},
                     "updateFolderModel error = ");
}

// Renames by id, so the old path need not be known. Name and path change in one statement and
// cannot drift apart.
bool DbOperator::updateFolderPathById(SqliteDatabase& db, const std::string& name,
                                      const std::string& path, int64_t id)
{
    return runUpdate(db, "UPDATE " + Tab_Folder + " SET  name=?,path=? WHERE id = ?",
                     {name, path, id}, "updateFolderPathById error = ");
}

// SQLite integers are signed 64-bit, so the unsigned size is cast before it is bound.
bool DbOperator::updateLocalFilePathModel(SqliteDatabase& db, const std::string& localFilePath,
                                          const std::string& name, uint64_t size, int64_t id)
{
    return runUpdate(db,
                     "UPDATE " + Tab_Folder + " SET  localFilePath=?,name=?,size=? WHERE id = ?",
                     {localFilePath, name, int64_t(size), id}, "updateLocalFilePathModel error = ");
}

std::vector<VxFolderModelPtr> DbOperator::selectAllFolderModel(SqliteDatabase& db)
{
    return selectRows<VxFolderModelPtr>(
        db, "SELECT * from " + Tab_Folder,
        "selectAllFolderModel error = ", [](const SqliteResultSet& row) {
            auto m = std::make_shared<VxFolderModel>();
            m->id = row.longLongIntForColumn("id");
            m->name = textColumn(row, "name");
            m->path = textColumn(row, "path");
            // The stored path goes through rootedDocumentPath on each read, so callers get the
            // rooted form and not the raw column.
            m->localFilePath = rootedDocumentPath(textColumn(row, "localFilePath"));
            const int64_t size = row.longLongIntForColumn("size");
            // A negative size would wrap in the unsigned field, -1 becoming 18446744073709551615,
            // so it is read as 0.
            m->size = size < 0 ? 0 : uint64_t(size);
            return m;
        });
}

void DbOperator::createMusicTagTable(SqliteDatabase& db)
{
    auto lock = db.serialise();
    if (!db.executeStatements("CREATE TABLE IF NOT EXISTS " + TableName_Music_Tag +
                              " ('id' INTEGER NOT NULL PRIMARY KEY,'tagName' "
                              "TEXT,'coverImageName' TEXT,'itemCount' INTEGER DEFAULT 0);"))
        fnd::log("createMusicTagTable Error: " + db.lastErrorMessage());
    // Adds the column to a table that was created without it. Where the column exists, as after
    // the CREATE above, SQLite refuses and the log line is expected; the itemCount step below
    // works the same way.
    if (!db.executeStatements("ALTER table " + TableName_Music_Tag +
                              " ADD COLUMN 'coverImageName' TEXT;"))
        fnd::log("createMusicTagTable ADD COLUMN coverImageName Error: " + db.lastErrorMessage());
    if (!db.executeStatements("ALTER table " + TableName_Music_Tag +
                              " ADD COLUMN 'itemCount' INTEGER DEFAULT 0;"))
        fnd::log("createMusicTagTable ADD COLUMN itemCount Error: " + db.lastErrorMessage());
}

void DbOperator::createMusicSourceTable(SqliteDatabase& db)
{
    auto lock = db.serialise();
    if (!db.executeStatements(
            "CREATE TABLE IF NOT EXISTS " + TableName_Music_source +
            " ('id' INTEGER NOT NULL PRIMARY KEY,'sourceName' TEXT,'coverUrl' TEXT,'author' "
            "TEXT,'sourceFrom' TEXT,'musicSourceUrl' TEXT,'haveDownloaded' "
            "INTEGER,'localFilePath' TEXT,'fileSize' TEXT,'duration' TEXT,'status' "
            "INTEGER,'createTime' TEXT,'tagId' INTEGER,'tagName' TEXT);"))
        fnd::log("createMusicSourceTable Error: " + db.lastErrorMessage());
    // Supports lookups by tagId. As with the folder indexes, the statement is refused and logged
    // once the index exists.
    if (!db.executeStatements("CREATE INDEX idx_music_source_tag ON " + TableName_Music_source +
                              "(tagId)"))
        fnd::log("createMusicSourceTable CREATE INDEX tagId Error: " + db.lastErrorMessage());
    if (!db.executeStatements("CREATE INDEX idx_music_source_status ON " + TableName_Music_source +
                              "(status)"))
        fnd::log("createMusicSourceTable CREATE INDEX status Error: " + db.lastErrorMessage());
    // Comes last because it may copy rows out of the table created above.
    createMusicSourceTagTable(db);
}

void DbOperator::createMusicSourceTagTable(SqliteDatabase& db)
{
    auto lock = db.serialise();
    // Asks the schema table first, because the copy below must happen only in the run that creates
    // the link table.
    auto existing = db.executeQuery("SELECT name FROM sqlite_master WHERE type='table' AND name=?",
                                    {TableName_Music_source_tag});
    if (!existing) {
        fnd::log("createMusicSourceTagTable Error: " + db.lastErrorMessage());
        return;
    }
    const bool exists = existing->next();
    // Ends the read of sqlite_master before the transaction below changes the schema.
    existing.reset();
    if (exists) return;
    // Made once, from the one tag each sound row of the earlier shape names; from then on this
    // table alone says which tags list a sound.
    inTransaction(db, "createMusicSourceTagTable Error: ", [&] {
        // Creation and copy share one transaction. If the copy failed but the table stayed, the
        // next start would find it and never fill it. A sound 7 with tag 3 becomes the link row
        // (7, 3), and ORDER BY id makes the rowids follow the sound ids, which later sets the list
        // order.
        return db.executeStatements("CREATE TABLE " + TableName_Music_source_tag +
                                    " ('sourceId' INTEGER NOT NULL,'tagId' INTEGER NOT NULL,"
                                    "'tagName' TEXT,PRIMARY KEY(sourceId,tagId));") &&
               db.executeStatements("INSERT OR IGNORE INTO " + TableName_Music_source_tag +
                                    "(sourceId,tagId,tagName) SELECT id,tagId,tagName FROM " +
                                    TableName_Music_source +
                                    " WHERE tagId IS NOT NULL ORDER BY id");
    });
}

// Empties the tag table only; the sounds and their links to tags stay.
bool DbOperator::deleteAllTags(SqliteDatabase& db)
{
    return runDelete(db, "DELETE FROM " + TableName_Music_Tag, {}, "deleteAllTags error = ");
}

// Adds the tags one by one, outside a transaction, and stops at the first insert that fails. Rows
// added before that one remain.
bool DbOperator::insertTags(SqliteDatabase& db, const std::vector<MusicTagModelPtr>& tags)
{
    auto lock = db.serialise();
    if (db.open()) {
        for (const auto& tag : tags) {
            if (!tag || !tag->id) continue; // the id is the table's key
            // A tag id already in the table breaks the primary key and ends the call with false.
            // To replace the list, call deleteAllTags first. A missing cover is stored as cover_1.
            if (!db.executeUpdate("INSERT INTO " + TableName_Music_Tag +
                                      "(id,tagName,coverImageName,itemCount) VALUES(?,?,?,?)",
                                  {*tag->id, optionalText(tag->tagName),
                                   textOr(tag->coverImageName, "cover_1"), tag->itemCount})) {
                fnd::log("insertTags error = " + db.lastErrorMessage());
                db.close();
                return false;
            }
        }
    }
    db.close();
    return true;
}

// Texts that are NULL in the table come back as empty optionals' worth of text, that is "", so
// callers need not test these fields for absence.
std::vector<MusicTagModelPtr> DbOperator::selectAllMusicTag(SqliteDatabase& db)
{
    return selectRows<MusicTagModelPtr>(
        db, "SELECT * from " + TableName_Music_Tag,
        "selectAllMusicTag error = ", [](const SqliteResultSet& row) {
            auto tag = MusicTagModel::make();
            tag->id = row.longLongIntForColumn("id");
            tag->tagName = textColumn(row, "tagName");
            tag->coverImageName = textColumn(row, "coverImageName");
            tag->itemCount = row.intForColumn("itemCount");
            return tag;
        });
}

bool DbOperator::insertMusicSource(SqliteDatabase& db, const std::vector<MusicModelPtr>& sources)
{
    auto lock = db.serialise();
    if (!db.open()) return false;
    // The page goes in whole or not at all; a sound listed under several tags is one row, and
    // each of its tags a row beside it.
    const bool ok = inTransaction(db, "insertMusicSource error = ", [&] {
        for (const auto& m : sources) {
            if (!m || !m->id) continue; // the id is the table's key
            // A repeated id updates the row in place and leaves its tagId and tagName as first
            // stored. If sound 7 comes under tag 3 and then under tag 5, its row still names tag
            // 3, while the link table holds both (7, 3) and (7, 5).
            const bool stored = db.executeUpdate(
                "INSERT INTO " + TableName_Music_source +
                    "(id,sourceName,coverUrl,author,sourceFrom,musicSourceUrl,haveDownloaded,"
                    "localFilePath,fileSize,duration,status,createTime,tagId,tagName) "
                    "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT(id) DO UPDATE SET "
                    "sourceName=excluded.sourceName,coverUrl=excluded.coverUrl,author=excluded."
                    "author,"
                    "sourceFrom=excluded.sourceFrom,musicSourceUrl=excluded.musicSourceUrl,"
                    "haveDownloaded=excluded.haveDownloaded,localFilePath=excluded.localFilePath,"
                    "fileSize=excluded.fileSize,duration=excluded.duration,status=excluded.status,"
                    "createTime=excluded.createTime",
                {*m->id, textOr(m->sourceName, ""), textOr(m->coverUrl, ""), textOr(m->author, ""),
                 textOr(m->sourceFrom, ""), textOr(m->musicSourceUrl, ""),
                 int64_t(m->haveDownloaded ? 1 : 0), textOr(m->localFilePath, ""),
                 textOr(m->fileSize, ""), textOr(m->duration, ""), int64_t(m->status),
                 m->createTime, optionalInt(m->tagId), optionalText(m->tagName)});
            // Returning false makes inTransaction roll back, so the sounds stored earlier in this
            // call go too.
            if (!stored) return false;
            // A sound without a tag gets no link row and so appears in no tag's list. The update
            // on conflict keeps the existing link and its rowid, so a sound stored again holds its
            // place in the list.
            if (m->tagId &&
                !db.executeUpdate("INSERT INTO " + TableName_Music_source_tag +
                                      "(sourceId,tagId,tagName) VALUES(?,?,?) ON CONFLICT(sourceId,"
                                      "tagId) DO UPDATE SET tagName=excluded.tagName",
                                  {*m->id, *m->tagId, optionalText(m->tagName)}))
                return false;
        }
        return true;
    });
    db.close();
    return ok;
}

bool DbOperator::deleteOneTagAllSource(SqliteDatabase& db, int64_t tagId)
{
    auto lock = db.serialise();
    if (!db.open()) return false;
    // The tag's rows go, and the sounds no other tag holds.
    const bool ok = inTransaction(db, "deleteOneTagAllSource error = ", [&] {
        // The links must go first, as the second statement keeps each sound that still has one. If
        // sound 7 has tags 3 and 5 and sound 8 only tag 3, deleting tag 3 removes 8 and keeps 7.
        // sourceId is NOT NULL, which NOT IN needs: a NULL in the subquery would stop it from
        // matching. Sounds stored without a tag are removed as well.
        return db.executeUpdate("DELETE FROM " + TableName_Music_source_tag + " WHERE tagId = ?",
                                {tagId}) &&
               db.executeStatements("DELETE FROM " + TableName_Music_source +
                                    " WHERE id NOT IN (SELECT sourceId FROM " +
                                    TableName_Music_source_tag + ")");
    });
    db.close();
    return ok;
}

// Starts from the link table, so a sound is found under each of its tags. tagId and tagName are
// taken from the link and not from the sound's own row, which names only its first tag. The rowid
// order lists sounds as their links were added. The id is a 64-bit integer, so it can be put into
// the text as digits.
std::vector<MusicModelPtr> DbOperator::selectMusicSourceByTagId(SqliteDatabase& db, int64_t tagId)
{
    return selectRows<MusicModelPtr>(
        db,
        "SELECT s.id AS id,s.sourceName AS sourceName,s.coverUrl AS coverUrl,s.author AS "
        "author,s.sourceFrom AS sourceFrom,s.musicSourceUrl AS musicSourceUrl,s.haveDownloaded "
        "AS haveDownloaded,s.localFilePath AS localFilePath,s.fileSize AS fileSize,s.duration "
        "AS duration,s.status AS status,s.createTime AS createTime,t.tagId AS tagId,t.tagName "
        "AS tagName FROM " +
            TableName_Music_source_tag + " t JOIN " + TableName_Music_source +
            " s ON s.id = t.sourceId WHERE t.tagId = " + std::to_string(tagId) +
            " ORDER BY t.rowid",
        "selectMusicSourceByTagId error = ", [](const SqliteResultSet& row) {
            auto m = MusicModel::make();
            m->id = row.longLongIntForColumn("id");
            m->sourceName = textColumn(row, "sourceName");
            m->coverUrl = textColumn(row, "coverUrl");
            m->author = textColumn(row, "author");
            m->sourceFrom = textColumn(row, "sourceFrom");
            m->musicSourceUrl = textColumn(row, "musicSourceUrl");
            m->haveDownloaded = row.intForColumn("haveDownloaded") == 1;
            m->localFilePath = textColumn(row, "localFilePath");
            m->fileSize = textColumn(row, "fileSize");
            m->duration = textColumn(row, "duration");
            // A stored number that matches no known status is read as Init, so the record still
            // loads.
            m->status = musicDownloadStatusFromRaw(row.longLongIntForColumn("status"))
                            .value_or(MusicDownloadStatus::Init);
            m->createTime = textColumn(row, "createTime");
            m->tagId = row.longLongIntForColumn("tagId");
            m->tagName = textColumn(row, "tagName");
            // An empty path means there is no local file and stays empty; only a real path is
            // rooted.
            if (!m->localFilePath->empty())
                m->localFilePath = rootedDocumentPath(*m->localFilePath);
            return m;
        });
}
