/*
 * Checks what the library holds after seedLibrary: two sample songs where no readable library
 * exists, otherwise what the user already had. An empty library counts as readable and stays
 * empty, a corrupt one is moved aside first, and items found in the older archives are migrated
 * and make the samples unnecessary. Seeding reports new samples through a reload notification,
 * which the tests count or wait for. The results are read back through loadFileModels, so they are
 * checked as stored on disk.
 */
#include "Storage/VxCacheManager.h"

#include "Common/VxTools.h"
#include "Engine/VxMediaDuration.h"
#include "Storage/VxFilePathManager.h"
#include "foundation/Date.h"
#include "foundation/NotificationCenter.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Counts "VxReloadLibraryNotification" while alive.
struct ReloadCounter
{
    // The observer holds a pointer to this object, so the destructor has to remove it before the
    // counter goes away. The counter is atomic because a post may arrive on another thread.
    ReloadCounter()
    {
        token = fnd::NotificationCenter::defaultCenter().addObserver(
            "VxReloadLibraryNotification", [this](const fnd::Notification&) { ++posts; });
    }
    ~ReloadCounter() { fnd::NotificationCenter::defaultCenter().removeObserver(token); }
    std::atomic<int> posts{0};
    fnd::NotificationCenter::Token token = 0;
};

} // namespace

TEST(Seeding, FreshInstallationGetsTheTwoSamples)
{
    TempHome home;
    ReloadCounter reloads;
    // Read before the seeding, so it is a lower bound for the indexes, which are taken from the
    // clock.
    const int64_t now = VxTools::nowSeconds();
    VxCacheManager::shared().seedLibrary(VxMediaDuration::of);
    auto library = VxCacheManager::shared().loadFileModels(VxCacheManager::libraryArchivePath());
    ASSERT_TRUE(library);
    ASSERT_EQ(library->size(), 2u);
    const std::string docs = VxFilePathManager::documentsDir();
    const auto& music = *(*library)[0];
    const auto& song = *(*library)[1];
    EXPECT_EQ(music.title, "music");
    EXPECT_EQ(song.title, "song");
    EXPECT_EQ(music.filePath, docs + "/music.mp3");
    EXPECT_TRUE(fs::exists(docs + "/song.mp3"));
    EXPECT_EQ(*song.index, *music.index + 1);
    EXPECT_GE(*music.index, now);
    EXPECT_EQ(music.dataSource, VxDataSource::dsImport);
    EXPECT_EQ(music.artist, ""); // none was set
    // The end time is the length measured by the function passed in, and the duration text is made
    // from that same number.
    EXPECT_GT(*music.endTime, 1.0);
    EXPECT_EQ(music.duration, VxAESUtils::audioDurationString(*music.endTime));
    EXPECT_EQ(reloads.posts, 1);

    VxCacheManager::shared().seedLibrary(VxMediaDuration::of); // the library is readable now
    EXPECT_EQ(reloads.posts, 1);
}

TEST(Seeding, SampleIndexesAreConsecutiveEvenWhenTheClockTicksBetweenThem)
{
    TempHome home;
    // Every reading of the wall clock finds it 0.7 s later.
    static std::atomic<int> readings{0};
    // Being static, the counter can be used by the clock function without a capture, but it also
    // outlives the test, so it is reset first.
    readings = 0;
    // Successive readings end in 0.0, 0.7, 1.4 and 2.1, or 0, 0, 1 and 2 in whole seconds. Indexes
    // taken from separate readings could therefore not be relied on to differ by exactly one.
    fnd::setWallClock([] { return 1700000000.0 + 0.7 * readings++; });
    VxCacheManager::shared().seedLibrary(VxMediaDuration::of);
    // The clock is shared by the whole process, so the replacement has to go before other tests
    // run.
    fnd::setWallClock(nullptr);
    auto library = VxCacheManager::shared().loadFileModels(VxCacheManager::libraryArchivePath());
    ASSERT_TRUE(library && library->size() == 2u);
    EXPECT_EQ(*(*library)[1]->index, *(*library)[0]->index + 1);
}

TEST(Seeding, AnEmptyLibraryStaysEmpty)
{
    TempHome home;
    ReloadCounter reloads;
    // Writes a readable archive without items, as left by a user who deleted everything. It must
    // not be treated like a missing one.
    VxCacheManager::shared().saveFileModelArray({}, VxCacheManager::libraryArchivePath());
    VxCacheManager::shared().seedLibrary(VxMediaDuration::of);
    EXPECT_TRUE(
        VxCacheManager::shared().loadFileModels(VxCacheManager::libraryArchivePath())->empty());
    EXPECT_FALSE(fs::exists(VxFilePathManager::documentsDir() + "/music.mp3"));
    EXPECT_EQ(reloads.posts, 0);
}

TEST(Seeding, ACorruptLibraryIsKeptAndReplacedByTheSamples)
{
    TempHome home;
    const std::string docs = VxFilePathManager::documentsDir();
    std::ofstream(VxCacheManager::libraryArchivePath()) << "corrupt";
    // A file with a sample's name is already there, and seeding must leave its content alone.
    std::ofstream(docs + "/music.mp3") << "the user's own file";
    VxCacheManager::shared().seedLibrary(VxMediaDuration::of);
    auto library = VxCacheManager::shared().loadFileModels(VxCacheManager::libraryArchivePath());
    ASSERT_TRUE(library);
    EXPECT_EQ(library->size(), 2u);
    int kept = 0;
    // rfind with position 0 tests for a prefix, and the true or false result is added as 1 or 0.
    for (const auto& e : fs::directory_iterator(docs))
        kept += e.path().filename().string().rfind("VxLibraryPath-unreadable-", 0) == 0;
    EXPECT_EQ(kept, 1);
    std::ifstream in(docs + "/music.mp3");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's own file");
}

TEST(Seeding, MigratedLegacyItemsTakeThePlaceOfTheSamples)
{
    TempHome home;
    // The "Rec-" at the start of the title is what makes the migrated item a recording.
    auto legacy = VxFileModel::make("Rec-7", "/old/Rec-7.m4a", {}, {}, {}, {}, false, false);
    VxCacheManager::shared().saveFileModelArray({legacy},
                                                VxCacheManager::localResourceArchivePath());
    VxCacheManager::shared().seedLibrary(VxMediaDuration::of);
    auto lib = VxCacheManager::shared().loadFileModels(VxCacheManager::libraryArchivePath());
    ASSERT_TRUE(lib);
    ASSERT_EQ(lib->size(), 1u);
    EXPECT_EQ((*lib)[0]->title, "Rec-7");
    EXPECT_EQ((*lib)[0]->dataSource, VxDataSource::Recorded);
}

TEST(Seeding, RunsOnABackgroundQueueAndPostsFromThere)
{
    TempHome home;
    std::mutex mutex;
    std::condition_variable posted;
    // Stays empty until the notification arrives. It is written on the posting thread and read
    // here, so the mutex guards it.
    std::optional<std::thread::id> poster;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        "VxReloadLibraryNotification", [&](const fnd::Notification&) {
            std::lock_guard lock(mutex);
            poster = std::this_thread::get_id();
            posted.notify_all();
        });
    VxCacheManager::shared().seedLibraryAsync(VxMediaDuration::of);
    {
        std::unique_lock lock(mutex);
        // The condition covers a post that came before the wait began as well as a spurious
        // wakeup. The time limit turns a missing post into a failed test instead of a hang.
        posted.wait_for(lock, std::chrono::seconds(30), [&] { return poster.has_value(); });
    }
    // The observer refers to local variables, so it is removed before an assertion can leave the
    // function.
    fnd::NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_TRUE(poster);
    EXPECT_NE(*poster, std::this_thread::get_id());
    // Both samples are already stored once the notification has been seen.
    EXPECT_EQ(VxCacheManager::shared().loadFileModels(VxCacheManager::libraryArchivePath())->size(),
              2u);
}
