/*
 * Runs the SQLite side of storage against a real database file: the folder table, the sound tags
 * and the sounds listed under them. A Start builds a DbManager, which creates or extends the
 * tables and logs the statements that fail, and keeps that log so a test can search it. The rows
 * are then written and read through op(), which takes the connection from db(). Building a second
 * Start in the same TempHome plays the next launch over the same file, which is how the tests tell
 * first-time work from repeated work. TempHome has to be declared before the Start, because the
 * database lands in the Documents folder.
 */
#include "Storage/DbManager.h"

#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace {

// The search resumes one character after the last hit, so overlapping hits count too: "aa" in
// "aaa" gives 2.
size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Puts a real file of the given size into the current Documents but gives the item a path in
// another container. A row made from it then shows whether the path was rebuilt and whether the
// size came from the file on disk.
VxFileModelPtr libraryItem(const std::string& title, const std::string& file, int64_t index,
                           size_t bytes)
{
    const std::string path = VxFilePathManager::documentsDir() + "/" + file;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything measures it.
    std::ofstream(path) << std::string(bytes, 'x');
    auto m =
        VxFileModel::make(title, "/old/container/Documents/" + file, {}, {}, {}, {}, false, false);
    m->index = index;
    return m;
}

// One start of the app: the database made and its tables created, the console kept.
struct Start
{
    // The capture has to surround the constructor, because the tables are created and their errors
    // printed while the manager is being built.
    Start()
    {
        testing::internal::CaptureStderr();
        manager = std::make_unique<DbManager>();
        console = testing::internal::GetCapturedStderr();
    }
    // Both accessors lend out objects the manager owns, so the references end with this Start.
    SqliteDatabase& db() { return *manager->db; }
    DbOperator& op() { return *manager->dbOperator; }
    std::unique_ptr<DbManager> manager;
    std::string console;
};

// The arguments are optional so that a test can leave columns unset and see what is stored and
// read back for them.
VxFolderModel folder(std::optional<int64_t> id, std::optional<std::string> name,
                     std::optional<std::string> path, std::optional<std::string> local,
                     std::optional<uint64_t> size)
{
    VxFolderModel f;
    f.id = id;
    f.name = std::move(name);
    f.path = std::move(path);
    f.localFilePath = std::move(local);
    f.size = size;
    return f;
}

// The tag name follows from the tag id, so 7 gives "tag7", and a sound without a tag has neither.
MusicModelPtr sound(int64_t id, std::optional<int64_t> tagId)
{
    auto m = MusicModel::make(id, "name" + std::to_string(id), {}, "author", {}, "http://x/y",
                              "1MB", "00:30", false);
    m->tagId = tagId;
    m->tagName = tagId ? "tag" + std::to_string(*tagId) : std::optional<std::string>();
    return m;
}

// A missing id becomes -1, so a comparison of lists fails visibly instead of throwing on an empty
// optional.
std::vector<int64_t> ids(const std::vector<MusicModelPtr>& sounds)
{
    std::vector<int64_t> out;
    for (const auto& m : sounds)
        out.push_back(m->id.value_or(-1));
    return out;
}

// Unlike the selects, updates and deletes in these tests, insertFolderModel is called between an
// explicit open and close. The close must balance the open, or the connection would still count as
// open when a test checks isOpen().
bool insert(Start& s, const VxFolderModel& f)
{
    s.db().open();
    const bool ok = s.op().insertFolderModel(s.db(), f);
    s.db().close();
    return ok;
}

} // namespace

TEST(FolderTable, FilledFromTheLibraryOnceWhileEmpty)
{
    TempHome home;
    const std::string docs = VxFilePathManager::documentsDir();
    {
        // The inner scope ends this manager before the library is saved, so the next Start meets a
        // database whose folder table exists but is empty.
        Start first; // a new installation has no library yet
        EXPECT_NE(first.console.find(docs + "/Tembrix.db"), std::string::npos);
        EXPECT_NE(first.console.find("获取data数据失败: "), std::string::npos);
        EXPECT_TRUE(first.op().selectAllFolderModel(first.db()).empty());
    }
    // Saved between two starts: the table is still empty, so the second start fills it from these
    // three items.
    VxCacheManager::shared().saveFileModelArray({libraryItem("One", "one.m4a", 11, 10),
                                                 libraryItem("Two", "two.mp3", 12, 20),
                                                 libraryItem("Three", "three.wav", 13, 30)},
                                                VxCacheManager::libraryArchivePath());
    {
        Start second;
        EXPECT_EQ(count(second.console, "insertFolderModel id="), 3u);
        // The index made by the first start is still in the database file, so making it again
        // fails. That failure is logged and the start goes on to fill the table.
        EXPECT_NE(second.console.find("createFolderTable CREATE INDEX id Error: "),
                  std::string::npos);
        auto rows = second.op().selectAllFolderModel(second.db());
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0]->id, 11);
        // The name joins the item's title and the file's extension, "One" and ".m4a", while the
        // path is a slash and the title alone.
        EXPECT_EQ(rows[0]->name, "One.m4a");
        EXPECT_EQ(rows[0]->path, "/One");
        EXPECT_EQ(rows[0]->localFilePath, docs + "/one.m4a");
        EXPECT_EQ(rows[0]->size, 10u);
        EXPECT_EQ(rows[2]->name, "Three.wav");
        EXPECT_EQ(rows[2]->size, 30u);
    }
    // With three rows counted the library is not read again, so the items are not inserted twice.
    Start third;
    EXPECT_EQ(count(third.console, "insertFolderModel id="), 0u);
    EXPECT_NE(third.console.find("getFolderCount = 3"), std::string::npos);
    EXPECT_NE(third.console.find("createFolderTable CREATE INDEX path Error: "), std::string::npos);
    EXPECT_EQ(third.op().selectAllFolderModel(third.db()).size(), 3u);
}

TEST(FolderTable, RowsChangeByIdAndByPath)
{
    TempHome home;
    Start s;
    const std::string docs = VxFilePathManager::documentsDir();
    // Row 1 has a path from another container, rows 2 and 3 share one path, and the fourth has
    // nothing but a path. The later steps need these differences.
    EXPECT_TRUE(insert(s, folder(1, "a.mp3", "/a", "/old/Documents/a.mp3", 5)));
    EXPECT_TRUE(insert(s, folder(2, "b.mp3", "/dup", docs + "/b.mp3", 6)));
    EXPECT_TRUE(insert(s, folder(3, "c.mp3", "/dup", docs + "/c.mp3", 7)));
    EXPECT_TRUE(
        insert(s, folder(std::nullopt, std::nullopt, "/folder", std::nullopt, std::nullopt)));

    auto rows = s.op().selectAllFolderModel(s.db());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]->localFilePath, docs + "/a.mp3"); // rebuilt in the current Documents
    // An unset id is read back as 0, not as an empty value.
    EXPECT_EQ(rows[3]->id, 0);
    EXPECT_EQ(rows[3]->name, ""); // stored as "null", read as the empty text
    EXPECT_EQ(rows[3]->localFilePath, "");
    EXPECT_EQ(rows[3]->size, 0u);

    // The last argument picks the rows by their old path, so one call changes both rows stored
    // under "/dup".
    EXPECT_TRUE(s.op().updateFolderModel(s.db(), folder({}, "d.mp3", "/moved", {}, {}), "/dup"));
    // Just the result can be checked here, since the next call gives row 1 another name.
    EXPECT_TRUE(s.op().updateFolderNameById(s.db(), "renamed.mp3", 1));
    EXPECT_TRUE(s.op().updateLocalFilePathModel(s.db(), docs + "/n.m4a", "n.m4a", 99, 1));
    rows = s.op().selectAllFolderModel(s.db());
    EXPECT_EQ(rows[0]->name, "n.m4a");
    EXPECT_EQ(rows[0]->localFilePath, docs + "/n.m4a");
    EXPECT_EQ(rows[0]->size, 99u);
    EXPECT_EQ(rows[1]->path, "/moved");
    EXPECT_EQ(rows[2]->path, "/moved");
    EXPECT_EQ(rows[2]->name, "d.mp3");

    // Removes rows 2 and 3 together, as both were moved to this path. With row 1 gone as well, the
    // row without an id is left.
    EXPECT_TRUE(s.op().deleteFolderModelByPath(s.db(), "/moved"));
    EXPECT_TRUE(s.op().deleteFolderModelById(s.db(), 1));
    rows = s.op().selectAllFolderModel(s.db());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->path, "/folder");
    // The operations were called on a closed connection and leave it closed again.
    EXPECT_FALSE(s.db().isOpen());
}

TEST(FolderTable, OutsideTextsAreOnlyValues)
{
    TempHome home;
    Start s;
    // Pasted into the text of a statement, the quotes would turn the condition into one that holds
    // for each row. Bound as a value it is a path that no row has, so the delete below succeeds
    // and removes nothing.
    const std::string hostile = "x' OR '1'='1";
    // The last component alone is taken from a stored path, so the ".." steps lead nowhere and the
    // result is "passwd" directly in Documents.
    EXPECT_TRUE(insert(s, folder(1, hostile, "/a", "/a/b/../../etc/passwd", 1)));
    EXPECT_TRUE(insert(s, folder(2, "b", "/b", "/x/..", 1)));
    EXPECT_TRUE(s.op().deleteFolderModelByPath(s.db(), hostile));
    auto rows = s.op().selectAllFolderModel(s.db());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->name, hostile);
    EXPECT_EQ(rows[0]->localFilePath, VxFilePathManager::documentsDir() + "/passwd");
    EXPECT_EQ(rows[1]->localFilePath, ""); // ".." names no file
}

TEST(FolderTable, InsertFileModelAddsTheItemsRow)
{
    TempHome home;
    Start s;
    auto item = libraryItem("Take", "take.m4a", 1700000000, 12);
    // The helper's path points to another container, so the item gets its real one here before its
    // row is made. The item without a file path further down is refused.
    item->filePath = VxFilePathManager::documentsDir() + "/take.m4a";
    EXPECT_TRUE(s.manager->insertFileModel(*item));
    auto noFile = VxFileModel::make("x", {}, {}, {}, {}, {}, false, false);
    EXPECT_FALSE(s.manager->insertFileModel(*noFile));
    auto rows = s.op().selectAllFolderModel(s.db());
    ASSERT_EQ(rows.size(), 1u);
    // The item's index serves as the row's id, and the size is that of the 12-byte file on disk.
    EXPECT_EQ(rows[0]->id, 1700000000);
    EXPECT_EQ(rows[0]->name, "Take.m4a");
    EXPECT_EQ(rows[0]->path, "/Take");
    EXPECT_EQ(rows[0]->size, 12u);
}

TEST(FolderTable, SharedByThreadsWithoutLosingRows)
{
    TempHome home;
    Start s;
    // Four threads add to this, hence the atomic. It is read after the joins.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // Thread t uses the ids from t * 100 to t * 100 + 49, so no two threads insert the
                // same id and a failure can't be blamed on a duplicate.
                if (!insert(s, folder(t * 100 + i, "n", "/p" + std::to_string(t), "", 1)))
                    ++failures;
                s.op().selectAllFolderModel(s.db());
                // Runs at i = 9, 19, 29, 39 and 49, so each thread deletes 5 of its 50 rows. That
                // leaves 4 * 45 = 180 in the table.
                if (i % 10 == 9 && !s.op().deleteFolderModelById(s.db(), t * 100 + i)) ++failures;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(s.op().selectAllFolderModel(s.db()).size(), 180u);
}

TEST(SoundLibraryCache, TagsStopAtTheFirstFailedInsert)
{
    TempHome home;
    Start s;
    // Even the first start logs that these two columns could not be added, and the table is usable
    // all the same: the tags below keep both values.
    EXPECT_NE(s.console.find("createMusicTagTable ADD COLUMN coverImageName Error: "),
              std::string::npos);
    EXPECT_NE(s.console.find("createMusicTagTable ADD COLUMN itemCount Error: "),
              std::string::npos);
    auto tag = [](int64_t id, const char* name, std::optional<std::string> cover) {
        auto t = MusicTagModel::make();
        t->id = id;
        t->tagName = name;
        t->coverImageName = std::move(cover);
        t->itemCount = id * 10;
        return t;
    };
    // The second tag repeats id 1 and is refused, so "Rock" is not tried. "Pop" stays, because the
    // list is not undone as a whole, unlike a page of sounds in insertMusicSource.
    EXPECT_FALSE(s.op().insertTags(
        s.db(), {tag(1, "Pop", std::nullopt), tag(1, "Dup", "x"), tag(2, "Rock", "r")}));
    auto tags = s.op().selectAllMusicTag(s.db());
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0]->tagName, "Pop");
    // A tag without a cover gets one named after its id, here "cover_" and 1.
    EXPECT_EQ(tags[0]->coverImageName, "cover_1");
    EXPECT_EQ(tags[0]->itemCount, 10);
    // An empty list has nothing that can fail and counts as success.
    EXPECT_TRUE(s.op().insertTags(s.db(), {}));
    EXPECT_TRUE(s.op().deleteAllTags(s.db()));
    EXPECT_TRUE(s.op().selectAllMusicTag(s.db()).empty());
}

TEST(SoundLibraryCache, SourcesPerTag)
{
    TempHome home;
    Start s;
    // The tag id is a parameter so that the same sound can be listed under two tags. The download
    // flag and status are set to show that they survive the round trip.
    auto source = [](int64_t id, int64_t tagId, std::optional<std::string> local) {
        auto m = MusicModel::make(id, "name" + std::to_string(id), {}, "author", {}, "http://x/y",
                                  "1MB", "00:30", true);
        m->tagId = tagId;
        m->tagName = "tag";
        m->localFilePath = std::move(local);
        m->status = MusicDownloadStatus::Downloaded;
        return m;
    };
    // Sound 1 goes in under tag 7 and again under tag 8. The second insert must add a listing
    // without taking the sound away from tag 7.
    EXPECT_TRUE(s.op().insertMusicSource(
        s.db(), {source(1, 7, "/old/Documents/a.mp3"), source(2, 7, std::nullopt)}));
    EXPECT_TRUE(
        s.op().insertMusicSource(s.db(), {source(3, 8, {}), source(1, 8, "/old/Documents/a.mp3")}));
    auto seven = s.op().selectMusicSourceByTagId(s.db(), 7);
    ASSERT_EQ(seven.size(), 2u);
    EXPECT_EQ(seven[0]->localFilePath, VxFilePathManager::documentsDir() + "/a.mp3");
    // A sound without a local file reads back with an empty text, not with the bare Documents
    // folder.
    EXPECT_EQ(seven[1]->localFilePath, "");
    EXPECT_EQ(seven[0]->coverUrl, "");
    EXPECT_TRUE(seven[0]->haveDownloaded);
    EXPECT_EQ(seven[0]->status, MusicDownloadStatus::Downloaded);
    EXPECT_EQ(seven[0]->duration, "00:30");
    EXPECT_EQ(seven[0]->tagId, 7);
    // The order is that of the inserted page, 3 before 1, not the order of the ids.
    EXPECT_EQ(ids(s.op().selectMusicSourceByTagId(s.db(), 8)), (std::vector<int64_t>{3, 1}));
    EXPECT_TRUE(s.op().deleteOneTagAllSource(s.db(), 7));
    EXPECT_TRUE(s.op().selectMusicSourceByTagId(s.db(), 7).empty());
    EXPECT_EQ(ids(s.op().selectMusicSourceByTagId(s.db(), 8)), (std::vector<int64_t>{3, 1}))
        << "a sound stays while another tag lists it";

    Start again; // the index statements fail from the second start on
    EXPECT_NE(again.console.find("createMusicSourceTable CREATE INDEX tagId Error: "),
              std::string::npos);
    EXPECT_NE(again.console.find("createMusicSourceTable CREATE INDEX status Error: "),
              std::string::npos);
}

TEST(SoundLibraryCache, APageGoesInWholeOrNotAtAll)
{
    TempHome home;
    Start s;
    // Gives sound 1 a listing under tag 7, which the failed page below must leave untouched.
    ASSERT_TRUE(s.op().insertMusicSource(s.db(), {sound(1, 7)}));
    // A row the database refuses in the middle of the next page.
    ASSERT_TRUE(s.db().open());
    // The trigger makes SQLite refuse id 99 alone. In the next page sounds 2 and 1 come before it
    // and 3 after it, so the failure strikes when part of the page has already been written.
    ASSERT_TRUE(s.db().executeStatements(
        "CREATE TRIGGER refuse BEFORE INSERT ON music_source WHEN NEW.id = 99 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    s.db().close();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(
        s.op().insertMusicSource(s.db(), {sound(2, 8), sound(1, 8), sound(99, 8), sound(3, 8)}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("insertMusicSource error = refused"),
              std::string::npos);
    // Sounds 2 and 1 were accepted before the refusal, so an empty tag 8 shows that the page was
    // rolled back.
    EXPECT_TRUE(s.op().selectMusicSourceByTagId(s.db(), 8).empty());
    EXPECT_EQ(ids(s.op().selectMusicSourceByTagId(s.db(), 7)), std::vector<int64_t>{1});
    // A sound listed twice in a page is one row.
    EXPECT_TRUE(s.op().insertMusicSource(s.db(), {sound(4, 9), sound(5, 9), sound(4, 9)}));
    // The repeated sound 4 keeps its first place in the order.
    EXPECT_EQ(ids(s.op().selectMusicSourceByTagId(s.db(), 9)), (std::vector<int64_t>{4, 5}));
}

TEST(SoundLibraryCache, ADatabaseOfTheEarlierShapeKeepsItsSoundsUnderTheirTags)
{
    TempHome home;
    {
        // Builds the file by hand before a DbManager sees it. Here the tag sits in the sound's own
        // row, so a sound can belong to one tag at most, and sound 3 has none.
        SqliteDatabase old(VxFilePathManager::documentsDir() + "/Tembrix.db");
        ASSERT_TRUE(old.open());
        ASSERT_TRUE(old.executeStatements(
            "CREATE TABLE music_source ('id' INTEGER NOT NULL PRIMARY KEY,'sourceName' TEXT,"
            "'coverUrl' TEXT,'author' TEXT,'sourceFrom' TEXT,'musicSourceUrl' TEXT,"
            "'haveDownloaded' INTEGER,'localFilePath' TEXT,'fileSize' TEXT,'duration' TEXT,"
            "'status' INTEGER,'createTime' TEXT,'tagId' INTEGER,'tagName' TEXT);"
            "INSERT INTO music_source(id,sourceName,tagId,tagName) VALUES"
            "(1,'a',7,'Pop'),(2,'b',7,'Pop'),(3,'c',NULL,NULL);"));
        old.close();
    }
    {
        Start s;
        // The start has turned the tag columns of the old rows into listings, so sounds 1 and 2
        // are found under tag 7.
        auto seven = s.op().selectMusicSourceByTagId(s.db(), 7);
        EXPECT_EQ(ids(seven), (std::vector<int64_t>{1, 2}));
        ASSERT_FALSE(seven.empty());
        EXPECT_EQ(seven[1]->sourceName, "b");
        EXPECT_EQ(seven[0]->tagName, "Pop");
        ASSERT_TRUE(s.op().insertMusicSource(s.db(), {sound(1, 8)}));
        // Tag 7 is emptied after the old rows were taken over. If the next start took them over
        // again, its sounds could come back.
        ASSERT_TRUE(s.op().deleteOneTagAllSource(s.db(), 7));
    }
    Start again; // what was taken from the earlier rows is taken once
    EXPECT_TRUE(again.op().selectMusicSourceByTagId(again.db(), 7).empty());
    EXPECT_EQ(ids(again.op().selectMusicSourceByTagId(again.db(), 8)), std::vector<int64_t>{1});
}
