/*
 * Checks how VxCacheManager stores items, projects, play lists, messages and settings as archive
 * files in Documents. Most tests save through the shared manager, load again and compare titles
 * and order, and some inspect the file itself with a Python script. A save reads the stored list,
 * replaces the record with the same identity or puts the new one in front, and writes the list
 * back. The damage tests cover the two safeguards around that: a copy of the previous good
 * archive, and moving an unreadable file aside before a new one is written. TempHome comes first
 * in each test because the archive paths depend on it.
 */
#include "Storage/VxCacheManager.h"

#include "Common/VxTools.h"
#include "Engine/VxMediaDuration.h"
#include "Storage/VxFilePathManager.h"
#include "foundation/FileManager.h"

#include "support/TempHome.h"
#include "support/foundation/NoFileDescriptors.h"
#include "support/model/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The manager is one shared object for the whole process, so what separates the tests is the
// Documents folder each of them works in.
VxCacheManager& cache()
{
    return VxCacheManager::shared();
}

// No file is created at this path, since these tests store just the description of a clip. The
// index is optional because items without one take a path of their own through saveItem.
VxFileModelPtr item(const std::string& title, std::optional<int64_t> index)
{
    auto m = VxFileModel::make(title, VxFilePathManager::documentsDir() + "/" + title + ".m4a",
                               "00:01", "1.00 KB", "2024-01-02", {}, false, false);
    m->index = index;
    return m;
}

// An archive that can't be read gives the same empty list as an empty one, so tests that care
// about the difference check the optional as well.
std::vector<std::string> titles(const std::optional<VxFileModelList>& items)
{
    std::vector<std::string> out;
    if (items)
        for (const auto& m : *items)
            out.push_back(m->title.value_or("<none>"));
    return out;
}

// The temporary stream closes at the end of the statement, so the bytes are on disk for the next
// call.
void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The files kept aside next to an archive after it could not be read.
std::vector<std::string> keptAside(const std::string& stem)
{
    std::vector<std::string> out;
    // Matching the prefix up to "-unreadable-" leaves out the archive itself and its "-lastgood"
    // copy.
    for (const auto& e : fs::directory_iterator(VxFilePathManager::documentsDir()))
        if (e.path().filename().string().rfind(stem + "-unreadable-", 0) == 0)
            out.push_back(e.path().string());
    return out;
}

// A file that can't be opened reads as an empty text, so comparing with a known non-empty text
// also proves that the file exists.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(Archives, LibraryArchiveIsAKeyedArchiveOtherReadersOpen)
{
    TempHome home;
    auto clip = item("Song", 1700000000);
    // Chosen so that the script can find it: the nested rate object is stored as the plain number
    // 1.5 under "rateEffect".
    clip->rateEffectItem->rate = 1.5;
    cache().saveFileModelArray({clip}, VxCacheManager::libraryArchivePath());
    // Python's own plist reader opens the archive, so the format is judged independently of the
    // app's reader. The script follows the references from "$top" to the root array and its first
    // record. The index may be stored in place or behind a reference, and both are accepted.
    const char* script = R"PY(
import plistlib, sys
p = plistlib.load(open(sys.argv[1], "rb"))
objs = p["$objects"]
root = objs[p["$top"]["root"].data]
first = objs[root["NS.objects"][0].data]
cls = objs[first["$class"].data]
name = objs[first["name"].data]
print(p["$archiver"], cls["$classname"], name, first["rateEffect"], first["index"] if not isinstance(first["index"], plistlib.UID) else objs[first["index"].data], sorted(k for k in ("fadeEffect","volumeEffect","trackNum","equalizerValues","dataSource") if k in first))
)PY";
    EXPECT_EQ(runPython(script, VxCacheManager::libraryArchivePath()),
              "NSKeyedArchiver VxFileModel Song 1.5 1700000000 ['dataSource', 'equalizerValues', "
              "'fadeEffect', 'trackNum', 'volumeEffect']");
}

TEST(Archives, EveryArchiveCarriesTheKeysOfItsRecords)
{
    TempHome home;
    auto clip = item("c", 1);
    auto project = VxProjectModel::make(ProjectType::draft, "P");
    project->trackDataArray = {{clip}};
    // The command gets a first state, a list of clips and a parent index so that these fields have
    // something to store. delParent, newParent, muteList and soloList are not set here, yet their
    // keys are expected as well.
    auto cmd = VxEditCmd::make(EditCmdType::fade, clip);
    cmd->initFileModel = clip->deepCopy();
    cmd->appendFileModel(*clip);
    cmd->parentIndex = 0;
    project->cmdQueue->pushCmd(cmd);
    // Three arbitrary bytes will do, as the test looks at the class name of the stored image and
    // not at a picture.
    project->image = VxImage::withData({1, 2, 3});
    project->index = 5;
    cache().saveTempProject(project);
    auto message = VxMessageModel::make("t", "c", true);
    cache().saveMessage(message);
    auto list = VxPlayListModel::make();
    list->name = "n";
    list->desc = "d";
    list->index = 3;
    cache().savePlayList(list);
    cache().saveSystemSetting(SystemSettingModel());

    // Prints the class and sorted keys of the archive's root (or of its first element), and of
    // the first command of a project's queue.
    const char* script = R"PY(
import plistlib, sys
p = plistlib.load(open(sys.argv[1], "rb"))
o = p["$objects"]
def obj(u): return o[u.data]
def keys(d): return sorted(k for k in d if k != "$class")
root = obj(p["$top"]["root"])
if "NS.objects" in root: root = obj(root["NS.objects"][0])
out = [obj(root["$class"])["$classname"]] + keys(root)
if "cmdQueue" in root:
    q = obj(root["cmdQueue"])
    c = obj(obj(q["cmdArray"])["NS.objects"][0])
    out += ["|"] + keys(q) + ["|"] + keys(c) + ["|", obj(obj(root["image"])["$class"])["$classname"]]
print(" ".join(out))
)PY";
    // One script serves the four archives. Where the root is an array it looks at the first
    // element, which is why one record per archive is enough.
    struct Case
    {
        std::string path;
        const char* expected;
    };
    // The keys are compared as a whole sorted line, so a missing key fails the test and so does an
    // additional one. Renaming a field's key shows up here before it makes existing archives
    // unreadable.
    const Case cases[] = {
        {VxCacheManager::tempProjectArchivePath(),
         "VxProjectModel cmdQueue image index name projectType sampleRate trackDataArray | "
         "cmdArray curIndex | cmdType delParent fileModel fileModelArray initFileModel muteList "
         "newParent parentIndex soloList | UIImage"},
        {VxCacheManager::messageArchivePath(),
         "VxMessageModel content direction id insertTime isReaded serverId title"},
        {VxCacheManager::playListArchivePath(), "VxPlayListModel desc index name songCount"},
        {VxCacheManager::systemSettingArchivePath(),
         "SystemSettingModel haveSepSuccess showSideBar stopAfterPlayMinutes trackHeight"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runPython(script, c.path), c.expected) << c.path;
}

TEST(Archives, SaveItemInsertsOrReplacesTheSameRecord)
{
    TempHome home;
    const std::string path = VxCacheManager::libraryArchivePath();

    // The 5 is given up: without an archive the item gets an index from the clock, which the check
    // below compares with the time read just before.
    auto first = item("A", 5);
    const int64_t before = VxTools::nowSeconds();
    cache().saveItem(first, path); // no file: a new archive and a fresh index
    EXPECT_GE(*first->index, before);
    EXPECT_EQ(titles(cache().loadFileModels(path)), std::vector<std::string>{"A"});

    // The index is what identifies an item. "Y2" carries 2 and takes the place of "Y", in the same
    // position.
    cache().saveFileModelArray({item("X", 1), item("Y", 2), item("Z", 3)}, path);
    cache().saveItem(item("Y2", 2), path);
    EXPECT_EQ(titles(cache().loadFileModels(path)), (std::vector<std::string>{"X", "Y2", "Z"}));
    // No stored item has index 9, so this one goes in front. The item without an index follows and
    // goes in front of that.
    cache().saveItem(item("New", 9), path);
    cache().saveItem(item("NoIndex", std::nullopt), path);
    auto stored = cache().loadFileModels(path);
    EXPECT_EQ(titles(stored), (std::vector<std::string>{"NoIndex", "New", "X", "Y2", "Z"}));
    // 0 counts as no index at all and is replaced by the time.
    auto zero = item("Zero", 0);
    cache().saveItem(zero, path);
    EXPECT_GE(*zero->index, before);

    // Compare with the start of the test: the file now exists and is readable, though empty, so
    // the item keeps its index 4.
    cache().saveFileModelArray({}, path); // an empty array is readable
    cache().saveItem(item("Only", 4), path);
    auto only = cache().loadFileModels(path);
    ASSERT_TRUE(only);
    EXPECT_EQ((*only)[0]->index, 4);
}

// A new item never replaces a stored one: it takes the next index no stored item has.
TEST(Archives, AddItemInsertsUnderAFreeIndex)
{
    TempHome home;
    const std::string path = VxCacheManager::libraryArchivePath();
    auto first = item("A", 7);
    ASSERT_TRUE(cache().addItem(first, path)); // no file: a new archive, the index as it was
    EXPECT_EQ(first->index, 7);
    // 7 and 8 are taken and 9 is free, so the added item gets 9. It stops at the first gap and
    // doesn't go past the 10.
    cache().saveFileModelArray({item("X", 7), item("Y", 8), item("Z", 10)}, path);
    auto added = item("New", 7);
    ASSERT_TRUE(cache().addItem(added, path));
    EXPECT_EQ(added->index, 9);
    const int64_t before = VxTools::nowSeconds();
    // An index of 0 is replaced by the current time before a free one is looked for.
    auto unnamed = item("Now", 0);
    ASSERT_TRUE(cache().addItem(unnamed, path));
    EXPECT_GE(*unnamed->index, before);
    EXPECT_EQ(titles(cache().loadFileModels(path)),
              (std::vector<std::string>{"Now", "New", "X", "Y", "Z"}));
}

// One call reads, changes and writes; what cannot be read is left as it is.
TEST(Archives, ChangeFileModelsWritesOnlyWhatChanged)
{
    TempHome home;
    const std::string path = VxCacheManager::libraryArchivePath();
    // The callback's result decides whether the list is written, so false leaves the disk alone
    // even where no archive exists yet.
    auto unchanged = cache().changeFileModels(path, [](VxFileModelList&) { return false; });
    ASSERT_TRUE(unchanged) << "a missing archive reads as empty";
    EXPECT_TRUE(unchanged->empty());
    EXPECT_FALSE(fs::exists(path)) << "nothing was written";

    cache().saveFileModelArray({item("X", 1), item("Y", 2)}, path);
    // The callback edits the loaded list in place, and the same list is both written and returned.
    auto changed = cache().changeFileModels(path, [](VxFileModelList& items) {
        items.front()->title = "X2";
        items.pop_back();
        return true;
    });
    EXPECT_EQ(titles(changed), std::vector<std::string>{"X2"});
    EXPECT_EQ(titles(cache().loadFileModels(path)), std::vector<std::string>{"X2"});

    fs::remove(path);
    // The last good copy has to go too, or the damaged archive would be read from it and the call
    // would succeed.
    fs::remove(VxFilePathManager::documentsDir() + "/VxLibraryPath-lastgood.archive");
    writeBytes(path, "bplist00 this is not an archive");
    bool called = false;
    // The assignment records that the callback ran and returns true with it. It must not run here,
    // because an edit based on an empty list would replace data that might still be recovered.
    EXPECT_FALSE(cache().changeFileModels(path, [&](VxFileModelList&) { return called = true; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(fileText(path), "bplist00 this is not an archive");
    EXPECT_TRUE(keptAside("VxLibraryPath").empty());
}

TEST(Archives, AnUnreadableArchiveIsKeptAsideBeforeANewOneStarts)
{
    TempHome home;
    const std::string path = VxCacheManager::libraryArchivePath();
    // Starts like a binary property list but has no valid content, so the failure comes from
    // parsing and not from a missing file.
    writeBytes(path, "bplist00 this is not an archive");
    EXPECT_FALSE(cache().loadFileModels(path));
    testing::internal::CaptureStderr();
    cache().saveItem(item("Next", 7), path);
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_EQ(titles(cache().loadFileModels(path)), std::vector<std::string>{"Next"});
    auto aside = keptAside("VxLibraryPath");
    // Asserted, not expected, because the next lines index into the list.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fileText(aside[0]), "bplist00 this is not an archive");
    EXPECT_NE(console.find("unreadable archive kept as " + aside[0]), std::string::npos);

    // A wrong root (one record where an array belongs) counts as unreadable too.
    cache().saveSystemSetting(SystemSettingModel());
    // The settings archive is well formed but holds a single record, while play lists are loaded
    // from an array.
    fs::copy_file(VxCacheManager::systemSettingArchivePath(),
                  VxCacheManager::playListArchivePath());
    auto list = VxPlayListModel::make();
    list->index = 1;
    cache().savePlayList(list);
    EXPECT_EQ(keptAside("VxPlayListPath").size(), 1u);
    // The new archive starts with just the saved list, as nothing could be taken over from the
    // wrong root.
    EXPECT_EQ(cache().loadPlayLists()->size(), 1u);
}

TEST(Archives, ATextThatIsNotUtf8FailsTheSaveAndTheLibraryStaysReadable)
{
    TempHome home;
    const std::string path = VxCacheManager::libraryArchivePath();
    ASSERT_TRUE(cache().saveFileModelArray({item("A", 1), item("B", 2)}, path));
    const std::string stored = fileText(path);

    // The byte 0xE9 is an accented e in Latin-1 but can't stand alone in UTF-8. The helper puts
    // the title into the path too, so the next item keeps a plain title and has the byte in its
    // path alone.
    auto latin1Title = item("caf\xe9", 3);
    auto latin1Path = item("take", 4);
    latin1Path->filePath = VxFilePathManager::documentsDir() + "/caf\xe9 take.wav";
    // The length is given because a plain literal would end at the zero byte and the title would
    // be just "a".
    auto nul = item(std::string("a\0b", 3), 5);
    for (const auto& bad : {latin1Title, latin1Path, nul}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(cache().saveItem(bad, path));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("模型转data失败: "),
                  std::string::npos);
        // Encoding fails before the file is touched, so its bytes are the same as before.
        EXPECT_EQ(fileText(path), stored); // nothing replaced
    }
    auto project = VxProjectModel::make(ProjectType::draft, "P");
    // The bad text sits two levels down, in a clip on a track, and still fails the whole project
    // without leaving a file.
    project->trackDataArray = {{latin1Path}};
    EXPECT_FALSE(cache().saveTempProject(project));
    EXPECT_FALSE(fs::exists(VxCacheManager::tempProjectArchivePath()));

    // The same word in proper UTF-8 is accepted, which shows that accents as such are not the
    // problem.
    EXPECT_TRUE(cache().saveItem(item("café take", 6), path));
    auto reopened = cache().loadFileModels(path);
    EXPECT_EQ(titles(reopened), (std::vector<std::string>{"café take", "A", "B"}));
    EXPECT_EQ((*reopened)[0]->filePath, VxFilePathManager::documentsDir() + "/café take.m4a");
}

TEST(Archives, ALibraryWithALatin1TitleOpensAndIsSavedAgainWithANewItem)
{
    TempHome home;
    const std::string path = VxCacheManager::libraryArchivePath();
    // As another writer stores it: the title's bytes are Latin-1.
    ASSERT_TRUE(cache().saveFileModelArray({item("Cafe del Mar", 1)}, path));
    std::string bytes = fileText(path);
    // Swaps one byte for another, the "e" at offset 3, so the length stays the same and the
    // offsets inside the file remain valid. The path contains the title too and is patched by the
    // same loop. A patched spot no longer matches, so the search moves on.
    for (auto at = bytes.find("Cafe del Mar"); at != std::string::npos;
         at = bytes.find("Cafe del Mar", at))
        bytes[at + 3] = '\xe9';
    writeBytes(path, bytes);

    // The byte is taken as Latin-1 and comes back as UTF-8, so the item can be saved again without
    // the failure that a raw 0xE9 causes.
    EXPECT_EQ(titles(cache().loadFileModels(path)), std::vector<std::string>{"Café del Mar"});
    EXPECT_TRUE(cache().saveItem(item("New", 2), path));
    EXPECT_EQ(titles(cache().loadFileModels(path)),
              (std::vector<std::string>{"New", "Café del Mar"}));
    EXPECT_TRUE(keptAside("VxLibraryPath").empty());
}

TEST(Archives, AFileThatCannotBeReadNowIsNotTakenForDamaged)
{
    TempHome home;
    const std::string path = VxCacheManager::libraryArchivePath();
    ASSERT_TRUE(cache().saveFileModelArray({item("A", 1), item("B", 2), item("C", 3)}, path));
    // The list of file names is compared afterwards, which reveals a file moved aside as well as a
    // new one.
    const auto before = *fnd::FileManager::contentsOfDirectory(VxFilePathManager::documentsDir());
    {
        // In this block files can't be opened, though the archive on disk is intact. Treating that
        // as damage would move a good library aside and start a new one. The block ends before the
        // checks, which need to read files themselves.
        NoFileDescriptors none;
        EXPECT_FALSE(cache().saveItem(item("D", 4), path));
        // Refused as well, although it would replace the whole array and doesn't need the old
        // items.
        EXPECT_FALSE(cache().saveFileModelArray({item("E", 5)}, path));
        auto project = VxProjectModel::make(ProjectType::draft, "P");
        cache().saveProject(project);
        // Seeding must not take the failed read for a missing library and put the samples in its
        // place.
        cache().seedLibrary(VxMediaDuration::of);
    }
    EXPECT_EQ(titles(cache().loadFileModels(path)), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(*fnd::FileManager::contentsOfDirectory(VxFilePathManager::documentsDir()), before);
    EXPECT_TRUE(cache().saveItem(item("D", 4), path));
    EXPECT_EQ(cache().loadFileModels(path)->size(), 4u);
}

TEST(Archives, ADamagedArchiveReadsAsItsLastGoodCopy)
{
    TempHome home;
    const std::string path = VxCacheManager::libraryArchivePath();
    const std::string copy = VxFilePathManager::documentsDir() + "/VxLibraryPath-lastgood.archive";
    ASSERT_TRUE(cache().saveFileModelArray({item("A", 1)}, path));
    EXPECT_FALSE(fs::exists(copy)); // nothing was there before
    // Before each replacement the previous archive is kept as the copy. After this save the copy
    // holds A, and after the next one it holds B and A while the archive has C, B and A.
    ASSERT_TRUE(cache().saveItem(item("B", 2), path));
    ASSERT_TRUE(cache().saveItem(item("C", 3), path));
    EXPECT_EQ(titles(cache().loadFileModels(copy)), (std::vector<std::string>{"B", "A"}));

    writeBytes(path, "damaged");
    testing::internal::CaptureStderr();
    // The copy is one save behind, so C is missing but the older items are there.
    EXPECT_EQ(titles(cache().loadFileModels(path)), (std::vector<std::string>{"B", "A"}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("read its last good copy"),
              std::string::npos);
    // The new item is added to the list read from the copy, and the damaged file is moved aside
    // before the result is written.
    ASSERT_TRUE(cache().saveItem(item("D", 4), path));
    EXPECT_EQ(titles(cache().loadFileModels(path)), (std::vector<std::string>{"D", "B", "A"}));
    ASSERT_EQ(keptAside("VxLibraryPath").size(), 1u);
    EXPECT_EQ(fileText(keptAside("VxLibraryPath")[0]), "damaged");

    // A deleted autosave takes its copy along, so a later damaged one cannot bring it back.
    auto autosave = VxProjectModel::make(ProjectType::draft, "autosave");
    // Saved twice because a copy appears only when there is an earlier archive to keep.
    ASSERT_TRUE(cache().saveTempProject(autosave));
    ASSERT_TRUE(cache().saveTempProject(autosave));
    cache().deleteTempProject();
    writeBytes(VxCacheManager::tempProjectArchivePath(), "damaged");
    EXPECT_FALSE(cache().loadTempProject());
}

TEST(Archives, ProjectsReplaceEverySameRecordAndRebuildClipPaths)
{
    TempHome home;
    auto p = VxProjectModel::make(ProjectType::draft, "P");
    EXPECT_FALSE(p->index);
    cache().saveProject(p); // no archive yet
    ASSERT_TRUE(p->index);

    // One clip comes from another container and one has an empty path. The first gets the current
    // Documents folder, and the second must stay empty instead of turning into the folder itself.
    auto clip = item("c", 1);
    clip->filePath = "/old/container/Documents/a.m4a";
    auto noPath = item("d", 2);
    noPath->filePath = "";
    auto twinA = VxProjectModel::make(ProjectType::draft, "twinA");
    twinA->index = 77;
    twinA->trackDataArray = {{clip, noPath}};
    auto twinB = VxProjectModel::make(ProjectType::draft, "twinB");
    twinB->index = 77;
    auto other = VxProjectModel::make(ProjectType::draft, "other");
    other->index = 78;
    // Saving the whole array stores it as given, which is how two projects with index 77 get into
    // the archive.
    cache().saveProjectArray({twinA, other, twinB}, VxCacheManager::localProjectArchivePath());

    auto loaded = cache().loadProjects();
    ASSERT_TRUE(loaded);
    const auto& clips = (*loaded)[0]->trackDataArray[0];
    EXPECT_EQ(clips[0]->filePath, VxFilePathManager::documentsDir() + "/a.m4a");
    EXPECT_EQ(clips[1]->filePath, "");

    auto saved = VxProjectModel::make(ProjectType::draft, "saved");
    saved->index = 77;
    // Both entries with index 77 are replaced, each in its place. The count stays 3 and "other"
    // stays in the middle.
    cache().saveProject(saved);
    loaded = cache().loadProjects();
    ASSERT_EQ(loaded->size(), 3u);
    EXPECT_EQ((*loaded)[0]->name, "saved");
    EXPECT_EQ((*loaded)[1]->name, "other");
    EXPECT_EQ((*loaded)[2]->name, "saved");

    // As with items, 0 means that no index was given. The project gets a new one and goes in
    // front.
    auto fresh = VxProjectModel::make(ProjectType::draft, "fresh");
    fresh->index = 0;
    cache().saveProject(fresh);
    EXPECT_GT(*fresh->index, 0);
    EXPECT_EQ(cache().loadProjects()->front()->name, "fresh");
}

TEST(Archives, TempProjectRoundTripAndDelete)
{
    TempHome home;
    EXPECT_FALSE(cache().loadTempProject());
    auto p = VxProjectModel::make(ProjectType::draft, "autosave");
    auto clip = item("c", 1);
    clip->filePath = "/elsewhere/c.m4a";
    p->trackDataArray = {{clip}};
    // The first command pushed puts curIndex at 0, and that position is stored with the queue.
    p->cmdQueue->pushCmd(VxEditCmd::make(EditCmdType::move, clip));
    cache().saveTempProject(p);
    EXPECT_FALSE(p->index); // no index is assigned
    auto back = cache().loadTempProject();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "autosave");
    EXPECT_EQ(back->trackDataArray[0][0]->filePath, VxFilePathManager::documentsDir() + "/c.m4a");
    EXPECT_EQ(back->cmdQueue->curIndex, 0);
    cache().deleteTempProject();
    EXPECT_FALSE(fs::exists(VxCacheManager::tempProjectArchivePath()));
    // The file is already gone, so the second delete can't succeed. It logs that and returns
    // normally.
    testing::internal::CaptureStderr();
    cache().deleteTempProject();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("删除data数据失败: "), std::string::npos);
}

TEST(Archives, PlayListsAndMessagesInsertOrReplace)
{
    TempHome home;
    auto a = VxPlayListModel::make();
    a->index = 1;
    a->name = "a";
    auto b = VxPlayListModel::make();
    b->index = 2;
    cache().savePlayList(a);
    // New lists go in front, so the order is now b, a.
    cache().savePlayList(b);
    auto a2 = VxPlayListModel::make();
    a2->index = 1;
    a2->name = "a2";
    // Replaces a in second place by its index, leaving b, a2.
    cache().savePlayList(a2);
    auto noIndex = VxPlayListModel::make();
    // Goes in front without an index, so the order becomes noIndex, b, a2. That is why a2 is found
    // at position 2.
    cache().savePlayList(noIndex);
    EXPECT_FALSE(noIndex->index); // never assigned
    auto lists = cache().loadPlayLists();
    ASSERT_EQ(lists->size(), 3u);
    EXPECT_EQ((*lists)[0]->index, 0); // read back with index 0
    EXPECT_EQ((*lists)[2]->name, "a2");
    EXPECT_EQ(VxCacheManager::playListItemsArchivePath(1700000000),
              VxFilePathManager::documentsDir() + "/VxPlayListPath_1700000000.archive");

    // Covers the case without a file, which logs an error and gives 0. After an empty array has
    // been written the result is the same 0, but the file is readable and nothing is logged.
    testing::internal::CaptureStderr();
    EXPECT_EQ(cache().readLastMessageServerId(), 0); // no file
    cache().saveMessageArray({}, VxCacheManager::messageArchivePath());
    const std::string before = testing::internal::GetCapturedStderr();
    EXPECT_NE(before.find("获取message data数据失败: "), std::string::npos);
    testing::internal::CaptureStderr();
    EXPECT_EQ(cache().readLastMessageServerId(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    auto m1 = VxMessageModel::make("", "one", true);
    m1->id = 10;
    m1->serverId = 5;
    auto m2 = VxMessageModel::make("", "two", false);
    m2->id = 11;
    cache().saveMessage(m1);
    // m2 has no server id. It is new and goes in front of m1.
    cache().saveMessage(m2);
    auto m1b = VxMessageModel::make("", "one again", true);
    m1b->id = 10;
    m1b->serverId = 5;
    // Both the id 10 and the server id 5 match m1, so the text changes and the position stays.
    cache().saveMessage(m1b);
    auto messages = cache().loadMessages();
    ASSERT_EQ(messages->size(), 2u);
    EXPECT_EQ((*messages)[0]->content, "two");
    EXPECT_EQ((*messages)[1]->content, "one again");

    // A shared id alone does not make the same record: only the one with its server id changes.
    auto sharing = VxMessageModel::make("", "shares the id", false);
    sharing->id = 10;
    sharing->serverId = 6;
    cache().saveMessage(sharing);
    messages = cache().loadMessages();
    ASSERT_EQ(messages->size(), 3u);
    EXPECT_EQ((*messages)[0]->content, "shares the id");
    EXPECT_EQ((*messages)[2]->content, "one again");
    // Leaves "two", which has no server id, in front of "one again", which has 5. The answer is 0,
    // so it comes from the first message and not from the largest id. With m1 in front, as saved
    // below, it is 5.
    cache().saveMessageArray({(*messages)[1], (*messages)[2]},
                             VxCacheManager::messageArchivePath());
    EXPECT_EQ(cache().readLastMessageServerId(), 0);
    cache().saveMessageArray({m1, m2}, VxCacheManager::messageArchivePath());
    EXPECT_EQ(cache().readLastMessageServerId(), 5);
}

TEST(Archives, SettingsAlwaysComeBack)
{
    TempHome home;
    const std::string path = VxCacheManager::systemSettingArchivePath();
    // Without a file the defaults are returned, so a caller gets settings even at the first
    // launch.
    auto first = cache().loadSystemSetting();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->stopAfterPlayMinutes, 10);
    EXPECT_FALSE(fs::exists(path)); // first launch writes nothing

    first->stopAfterPlayMinutes = 30;
    cache().saveSystemSetting(*first);
    EXPECT_EQ(cache().loadSystemSetting()->stopAfterPlayMinutes, 30);

    // There was one save before this, so no last good copy exists and the defaults are the only
    // way back. The 30 minutes are lost, but the damaged file is kept aside.
    writeBytes(path, "garbage");
    auto reset = cache().loadSystemSetting();
    EXPECT_EQ(reset->stopAfterPlayMinutes, 10);
    EXPECT_EQ(cache().loadSystemSetting()->stopAfterPlayMinutes, 10); // rewritten with defaults
    ASSERT_EQ(keptAside("VxSystemSettingPath").size(), 1u);
    EXPECT_EQ(fileText(keptAside("VxSystemSettingPath")[0]), "garbage");
}

TEST(Migration, LegacyItemsMoveIntoTheLibraryWithTheirSources)
{
    TempHome home;
    // The title's prefix decides the source. "Rec-" gives Recorded, while "Eff-" and "Edit-" give
    // Edited. Case matters, so "rec-4" counts as an import, and so does the empty title.
    cache().saveFileModelArray({item("Rec-001", 3), item("Eff-2", std::nullopt)},
                               VxCacheManager::localResourceArchivePath());
    cache().saveFileModelArray({item("Edit-3", 1), item("rec-4", 2), item("", 5)},
                               VxCacheManager::myProductArchivePath());
    const int64_t now = VxTools::nowSeconds();
    cache().migrateLegacyArchives();
    auto library = cache().loadFileModels(VxCacheManager::libraryArchivePath());
    ASSERT_TRUE(library);
    // Items from the local resource archive come first, then those from the other one, each in its
    // stored order.
    EXPECT_EQ(titles(library),
              (std::vector<std::string>{"Rec-001", "Eff-2", "Edit-3", "rec-4", ""}));
    const VxDataSource expected[] = {VxDataSource::Recorded, VxDataSource::Edited,
                                     VxDataSource::Edited, VxDataSource::dsImport,
                                     VxDataSource::dsImport};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ((*library)[i]->dataSource, expected[i]) << i;
    // The old index 3 is added to the current time, which lifts small old indexes into the range
    // of the clock-based ones.
    EXPECT_GE(*(*library)[0]->index, now + 3);
    EXPECT_LE(*(*library)[1]->index, VxTools::nowSeconds()); // stored without index: now
    // The old archives are emptied but stay readable. That is what makes a second migration find
    // nothing, so the items are not added twice.
    EXPECT_TRUE(cache().loadFileModels(VxCacheManager::localResourceArchivePath())->empty());
    EXPECT_TRUE(cache().loadFileModels(VxCacheManager::myProductArchivePath())->empty());

    cache().migrateLegacyArchives(); // nothing left to move
    EXPECT_EQ(cache().loadFileModels(VxCacheManager::libraryArchivePath())->size(), 5u);
}

TEST(Migration, MergesIntoALibraryThatAlreadyHasItems)
{
    TempHome home;
    cache().saveFileModelArray({item("Mine", 100), item("Also mine", 101)},
                               VxCacheManager::libraryArchivePath());
    cache().saveFileModelArray({item("Edit-Work", 7)}, VxCacheManager::myProductArchivePath());
    cache().migrateLegacyArchives();
    // Migrated items go in front of those already in the library, which keep their order.
    EXPECT_EQ(titles(cache().loadFileModels(VxCacheManager::libraryArchivePath())),
              (std::vector<std::string>{"Edit-Work", "Mine", "Also mine"}));
}

TEST(Migration, ACorruptLibraryIsKeptAsideNotOverwritten)
{
    TempHome home;
    // A damaged library can't be merged into, and there is no earlier copy to read. It is moved
    // aside, and the new library starts with the migrated item alone.
    writeBytes(VxCacheManager::libraryArchivePath(), "damaged");
    cache().saveFileModelArray({item("Rec-1", 1)}, VxCacheManager::localResourceArchivePath());
    cache().migrateLegacyArchives();
    EXPECT_EQ(titles(cache().loadFileModels(VxCacheManager::libraryArchivePath())),
              std::vector<std::string>{"Rec-1"});
    ASSERT_EQ(keptAside("VxLibraryPath").size(), 1u);
    EXPECT_EQ(fileText(keptAside("VxLibraryPath")[0]), "damaged");
}
