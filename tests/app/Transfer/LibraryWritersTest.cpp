// The screens on the main thread and the WiFi transfer on its threads change the library
// archive; neither loses what the other wrote between its read and its write.
#include "Home/VxHomeViewController.h"
#include "Home/VxLibraryController.h"
#include "Home/VxMediaListController.h"
#include "Transfer/WiFiTransferServer.h"

#include "app/Transfer/PageRequests.h"

#include "Storage/DbManager.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "support/TempHome.h"
#include "support/audio/SoundFiles.h"
#include "support/ui/ControllerHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using ui::test::ControllerHarness;

namespace {

constexpr int64_t firstIndex = 1'700'000'000;

// A library of items "A" to "D" (indexes firstIndex + 0 to 3), a running transfer server with
// a paired page, and the Library tab or the home screen.
struct Writers
{
    TempHome home;
    ControllerHarness ui;
    std::shared_ptr<WiFiTransferServer> server = WiFiTransferServer::make();
    std::string cookie;
    std::shared_ptr<VxLibraryController> tab;
    std::shared_ptr<VxHomeViewController> homeScreen;

    explicit Writers(bool onHome)
    {
        std::filesystem::create_directories(VxFilePathManager::documentsDir());
        auto& db = DbManager::shared();
        db.db = DbManager::makeDatabase();
        db.dbOperator->createTables(*db.db);
        VxFileModelList items;
        for (int i = 0; i < 4; ++i) {
            const std::string title(1, char('A' + i));
            const std::string path = VxFilePathManager::documentsDir() + "/" + title + ".wav";
            audiotest::writeSoundFile(path, std::vector<float>(4410, 0.1f));
            auto item = VxFileModel::make(title, path, "00:00", "1 KB", "", {}, false, false);
            item->index = firstIndex + i;
            items.push_back(item);
        }
        EXPECT_TRUE(VxCacheManager::shared().saveFileModelArray(
            items, VxCacheManager::libraryArchivePath()));
        EXPECT_TRUE(server->start("127.0.0.1"));
        cookie = transfertest::sessionCookie(
            server->respond(transfertest::pairRequest(*server, server->pairingCode())));
        EXPECT_FALSE(cookie.empty());
        if (onHome) {
            homeScreen = std::make_shared<VxHomeViewController>();
            ui.setRoot(homeScreen);
        } else {
            tab = std::make_shared<VxLibraryController>();
            ui.setRoot(tab);
        }
        ui.settle();
    }
    ~Writers()
    {
        server->stop();
        ui.settle();
    }

    // A POST from the paired page, handled in process.
    net::ServerRequest request(const std::string& path) const
    {
        return transfertest::pageRequest(*server, cookie, "POST", path);
    }
    int transferDelete(int64_t index)
    {
        auto r = request("/delete");
        r.form["id"] = std::to_string(index);
        return server->respond(r).status;
    }
    int transferRename(int64_t index, const std::string& title)
    {
        auto r = request("/move");
        r.form["id"] = std::to_string(index);
        r.form["newPath"] = "/" + title + ".wav";
        return server->respond(r).status;
    }
    VxFileModelPtr shown(int64_t index) const
    {
        for (const auto& item : tab->mediaListController->dataArray)
            if (item->index == index) return item;
        return nullptr;
    }
    void homeDelete(int64_t index)
    {
        const auto& rows = homeScreen->dataArray;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->index == index) homeScreen->currentCellIndex = int64_t(i);
        homeScreen->deleteLibraryItem();
    }
    std::vector<std::string> stored() const
    {
        std::vector<std::string> titles;
        for (const auto& item : VxCacheManager::shared()
                                    .loadFileModels(VxCacheManager::libraryArchivePath())
                                    .value_or(VxFileModelList{}))
            titles.push_back(item->title.value_or("?"));
        return titles;
    }
};

// Holds the first library change made on the paused writer's thread between its read and its
// write, until the other writer has finished or waits for the archive.
class PauseBetweenReadAndWrite
{
public:
    PauseBetweenReadAndWrite()
    {
        VxCacheManager::setWriterSeam({[this] { held(); }, [this] { otherWaits(); }});
    }
    ~PauseBetweenReadAndWrite() { VxCacheManager::setWriterSeam({}); }

    // The paused writer runs on the thread that calls this; `startOther` starts the other
    // writer while it is held, and may be left empty when the test runs it.
    void pauseThisThread(std::function<void()> startOther = {})
    {
        std::lock_guard lock(mutex);
        pausedThread = std::this_thread::get_id();
        start = std::move(startOther);
    }
    void setOtherThread(std::thread::id id)
    {
        std::lock_guard lock(mutex);
        otherThread = id;
    }
    // False when the paused writer has not reached its write within half a minute.
    bool waitUntilHeld()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kBound, [&] { return isHeld; });
    }
    void otherFinished()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }

private:
    void held()
    {
        std::function<void()> startOther;
        {
            std::lock_guard lock(mutex);
            if (std::this_thread::get_id() != pausedThread || isHeld) return;
            isHeld = true;
            changed.notify_all();
            startOther = std::move(start);
        }
        if (startOther) startOther();
        std::unique_lock lock(mutex);
        // The writer goes on after the bound, so that the test ends with the failure.
        if (!changed.wait_for(lock, kBound, [&] { return released; }))
            ADD_FAILURE() << "the other writer neither finished nor waited for the archive";
    }
    void otherWaits()
    {
        std::lock_guard lock(mutex);
        if (std::this_thread::get_id() != otherThread) return;
        released = true;
        changed.notify_all();
    }

    static constexpr std::chrono::seconds kBound{30};

    std::mutex mutex;
    std::condition_variable changed;
    std::thread::id pausedThread;
    std::thread::id otherThread;
    std::function<void()> start;
    bool isHeld = false;
    bool released = false;
};

// The transfer's change is held between its read and its write while a screen writes on the
// main thread.
void transferHeldWhileScreenWrites(const std::function<int()>& transfer,
                                   const std::function<void()>& screen)
{
    PauseBetweenReadAndWrite pause;
    pause.setOtherThread(std::this_thread::get_id());
    int status = 0;
    std::thread transferThread([&] {
        pause.pauseThisThread();
        status = transfer();
    });
    EXPECT_TRUE(pause.waitUntilHeld()) << "the transfer did not reach its write";
    screen();
    pause.otherFinished();
    transferThread.join();
    EXPECT_EQ(status, 200);
}

// A screen's change is held between its read and its write while the transfer writes.
void screenHeldWhileTransferWrites(const std::function<void()>& screen,
                                   const std::function<int()>& transfer)
{
    PauseBetweenReadAndWrite pause;
    int status = 0;
    std::thread transferThread;
    pause.pauseThisThread([&] {
        transferThread = std::thread([&] {
            pause.setOtherThread(std::this_thread::get_id());
            status = transfer();
            pause.otherFinished();
        });
    });
    screen();
    ASSERT_TRUE(transferThread.joinable()) << "the screen did not reach its write";
    transferThread.join();
    EXPECT_EQ(status, 200);
}

} // namespace

TEST(LibraryWriters, TheLibraryTabAndTheTransferKeepEachOthersChanges)
{
    {
        SCOPED_TRACE("the transfer deletes A while the tab deletes B");
        Writers w(false);
        transferHeldWhileScreenWrites(
            [&] { return w.transferDelete(firstIndex); },
            [&] { w.tab->mediaListController->deleteItem(w.shown(firstIndex + 1)); });
        EXPECT_EQ(w.stored(), (std::vector<std::string>{"C", "D"}));
    }
    {
        SCOPED_TRACE("the tab deletes A while the transfer renames B");
        Writers w(false);
        screenHeldWhileTransferWrites(
            [&] { w.tab->mediaListController->deleteItem(w.shown(firstIndex)); },
            [&] { return w.transferRename(firstIndex + 1, "Renamed"); });
        EXPECT_EQ(w.stored(), (std::vector<std::string>{"Renamed", "C", "D"}));
    }
    {
        SCOPED_TRACE("the transfer renames A while the tab renames B");
        Writers w(false);
        transferHeldWhileScreenWrites(
            [&] { return w.transferRename(firstIndex, "Moved"); },
            [&] { w.tab->mediaListController->renameItem(w.shown(firstIndex + 1), "Typed"); });
        EXPECT_EQ(w.stored(), (std::vector<std::string>{"Moved", "Typed", "C", "D"}));
    }
}

TEST(LibraryWriters, TheHomeScreenAndTheTransferKeepEachOthersChanges)
{
    {
        SCOPED_TRACE("the transfer deletes A while the home screen deletes B");
        Writers w(true);
        transferHeldWhileScreenWrites([&] { return w.transferDelete(firstIndex); },
                                      [&] { w.homeDelete(firstIndex + 1); });
        EXPECT_EQ(w.stored(), (std::vector<std::string>{"C", "D"}));
    }
    {
        SCOPED_TRACE("the home screen deletes A while the transfer deletes B");
        Writers w(true);
        screenHeldWhileTransferWrites([&] { w.homeDelete(firstIndex); },
                                      [&] { return w.transferDelete(firstIndex + 1); });
        EXPECT_EQ(w.stored(), (std::vector<std::string>{"C", "D"}));
    }
}
