/*
 * Tests the media list as a picker and as a tab root: confirming a choice, copying an item for
 * hand-over, search and sort, reloading, and playback. A Library writes sound files and their
 * archive under a temporary home, and open() then shows a list that reads them. Taps and typing go
 * through the harness and are followed by settle(), so the checks see the finished state. Results
 * are read from the list, from what its observer recorded and from the files on disk.
 */
#include "Home/VxMediaListController.h"

#include "Common/VxTools.h"
#include "Common/Widgets/PurperEvent.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxListMediaCell.h"
#include "Export/VxSetRingtoneController.h"
#include "Separator/VxSeparatorController.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/Dispatch.h"
#include "foundation/FileManager.h"
#include "foundation/NotificationCenter.h"
#include "support/TempHome.h"
#include "support/audio/SoundFiles.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Button.h"
#include "ui/Render.h"
#include "ui/controllers/NavigationController.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <fstream>
#include <regex>
#include <thread>

using ui::test::ControllerHarness;

namespace {

std::string documents(const std::string& name)
{
    return VxFilePathManager::documentsDir() + "/" + name;
}

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A library of short sound files in Documents, one per title, stored in that order.
struct Library
{
    // Members are built in this order and destroyed in reverse, so the temporary home outlives the
    // harness and the list.
    TempHome home;
    ControllerHarness ui;
    std::shared_ptr<VxMediaListController> list;
    // Filled by the observer from listen(), one name per post, so a size of 1 also rules out a
    // second post. postedObject keeps only the last payload.
    std::vector<std::string> posted;
    std::any postedObject;

    explicit Library(const std::vector<std::string>& titles = {"Rain", "ABC", "abc song"})
    {
        std::filesystem::create_directories(VxFilePathManager::documentsDir());
        VxFileModelList items;
        int64_t index = 1'700'000'000;
        for (size_t i = 0; i < titles.size(); ++i) {
            const std::string path = documents("s" + std::to_string(i) + ".wav");
            // 8820 samples are 4410 stereo frames, or 0.1 s, the length the hand-over test
            // expects. The level rises by 0.1 per file, so the files differ in their bytes and a
            // copy of the wrong one is noticed.
            audiotest::writeSoundFile(path, std::vector<float>(4410 * 2, 0.1f * float(i + 1)));
            auto item = VxFileModel::make(titles[i], path, "00:00", "1 KB", "", {}, false, false);
            item->index = index + int64_t(i);
            items.push_back(item);
        }
        // The list is handed no items by the test. It reads them from this archive, so the save
        // has to come before open().
        VxCacheManager::shared().saveFileModelArray(items, VxCacheManager::libraryArchivePath());
    }

    // Opens the list the way the openers do; presented in a navigation screen from a root.
    void open(MediaPageType type, std::optional<std::string> name = std::nullopt)
    {
        // A picker needs a screen to be presented from. Manage replaces this root with a
        // navigation screen that has the list at its bottom, so there is nothing to go back to.
        ui.setRoot(std::make_shared<ui::ViewController>());
        list = std::make_shared<VxMediaListController>();
        VxMediaListController::observeLibraryReloads(list);
        list->pageType = type;
        list->notificationName = name;
        if (name) listen(*name);
        if (type == MediaPageType::Manage) {
            ui.setRoot(std::make_shared<ui::NavigationController>(list));
        } else {
            auto nav = std::make_shared<ui::NavigationController>(list);
            ui.top()->present(nav, false);
        }
        ui.settle();
    }
    void listen(const std::string& name)
    {
        fnd::NotificationCenter::defaultCenter().addObserver(name, list,
                                                             [this](const fnd::Notification& n) {
                                                                 posted.push_back(n.name);
                                                                 postedObject = n.object;
                                                             });
    }
    // Null when the row has no VxListMediaCell. check() dereferences the result at once, so
    // callers must pass a row the list is showing.
    VxListMediaCell* cell(int row)
    {
        return dynamic_cast<VxListMediaCell*>(list->tableView->cellForRow({0, row}));
    }
    void check(int row) { ui.tap(*cell(row)->checkBtn), ui.settle(); }
    void search(const std::string& text)
    {
        list->searchField->setText(text);
        ui.settle();
    }
    std::vector<std::string> titles() const
    {
        std::vector<std::string> out;
        for (auto& item : list->dataArray)
            out.push_back(item->title.value_or("?"));
        return out;
    }
    std::vector<std::string> storedTitles() const
    {
        std::vector<std::string> out;
        auto items = VxCacheManager::shared().loadFileModels(VxCacheManager::libraryArchivePath());
        for (auto& item : items.value_or(VxFileModelList{}))
            out.push_back(item->title.value_or("?"));
        return out;
    }
    std::string hint() const
    {
        auto hud = VxCommonHud::hintHud();
        return hud ? hud->detailsLabel().text() : "";
    }
    // The plain root is one entry and a presented picker the second. With Manage the list is the
    // root itself, so this gives false.
    bool listShown() { return ui.presentationStack().size() > 1; }
};

} // namespace

// Each table row gets a new Library, so no choice or post carries over. The outcomes are a
// notification, the closure, a page on top, a hint, or just closing when there is nowhere to send
// the choice.
TEST(MediaListPicker, ConfirmingHandsOverWhatEachPageTypeAsksFor)
{
    enum class Expect
    {
        Posts,
        Closure,
        Page,
        Hint,
        Nothing,
        Closes
    };
    struct Case
    {
        MediaPageType type;
        std::vector<int> checked;
        bool named;
        bool closure;
        Expect expect;
        size_t copies; // items handed over
    } cases[] = {
        {MediaPageType::Select, {0, 2}, true, false, Expect::Posts, 2},
        {MediaPageType::Select, {1}, true, false, Expect::Posts, 1},
        {MediaPageType::Select, {}, true, false, Expect::Hint, 0},
        {MediaPageType::Select, {0}, false, false, Expect::Closes, 0},
        {MediaPageType::Append, {1}, true, false, Expect::Posts, 1},
        {MediaPageType::Append, {1}, true, true, Expect::Closure, 1},
        {MediaPageType::Append, {}, true, false, Expect::Hint, 0},
        {MediaPageType::Append, {0, 0}, true, false, Expect::Hint, 0}, // checked, then unchecked
        {MediaPageType::Separator, {2}, false, false, Expect::Page, 1},
        {MediaPageType::Ringtone, {0}, false, false, Expect::Page, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("page type " + std::to_string(int(c.type)) + ", checked " +
                     std::to_string(c.checked.size()));
        Library lib;
        lib.open(c.type, c.named ? std::optional<std::string>("PickedNotification") : std::nullopt);
        VxFileModelPtr handed;
        // With both a closure and a notification name set, the closure receives the item and
        // nothing is posted.
        if (c.closure) lib.list->audioSelected = [&](const VxFileModelPtr& m) { handed = m; };
        for (int row : c.checked)
            lib.check(row);
        lib.ui.tap(*lib.list->importBtn);
        lib.ui.settle();

        switch (c.expect) {
        case Expect::Posts: {
            ASSERT_EQ(lib.posted.size(), 1u);
            VxFileModelList copies;
            // The payload type is part of the contract: Select posts a list even for one item,
            // Append a single item. any_cast throws on a mismatch, which fails the test.
            if (c.type == MediaPageType::Select)
                copies = std::any_cast<VxFileModelList>(lib.postedObject);
            else
                copies = {std::any_cast<VxFileModelPtr>(lib.postedObject)};
            ASSERT_EQ(copies.size(), c.copies);
            for (const auto& copy : copies)
                EXPECT_EQ(copy->dataSource, VxDataSource::FileSelector);
            // Copies keep the order of the checked rows: with {0, 2}, copy 0 must be Rain and copy
            // 1 must be abc song.
            for (size_t i = 0; i < copies.size(); ++i)
                EXPECT_EQ(*copies[i]->title, *lib.list->dataArray[c.checked[i]]->title);
            EXPECT_FALSE(lib.listShown());
            break;
        }
        case Expect::Closure:
            ASSERT_TRUE(handed);
            EXPECT_EQ(*handed->title, "ABC");
            EXPECT_TRUE(lib.posted.empty());
            EXPECT_FALSE(lib.listShown());
            break;
        case Expect::Page: {
            auto* nav = dynamic_cast<ui::NavigationController*>(lib.ui.top());
            ASSERT_TRUE(nav);
            auto* top = nav->topViewController();
            VxFileModelPtr given;
            if (c.type == MediaPageType::Separator) {
                auto* page = dynamic_cast<VxSeparatorController*>(top);
                ASSERT_TRUE(page);
                given = page->fileModel;
            } else {
                auto* page = dynamic_cast<VxSetRingtoneController*>(top);
                ASSERT_TRUE(page);
                given = page->fileModel;
            }
            ASSERT_TRUE(given);
            EXPECT_EQ(given->title, lib.list->dataArray[c.checked[0]]->title);
            // Same title but another object: the page works on a copy, not on the item the list
            // holds.
            EXPECT_NE(given, lib.list->dataArray[c.checked[0]]);
            // The three are the plain root, the list's navigation screen and the page's own.
            EXPECT_EQ(lib.ui.presentationStack().size(), 3u); // the list stays beneath
            break;
        }
        case Expect::Hint:
            EXPECT_EQ(lib.hint(), VxMediaListController::noChoiceHint);
            EXPECT_TRUE(lib.posted.empty());
            EXPECT_TRUE(lib.listShown());
            break;
        case Expect::Closes:
            EXPECT_TRUE(lib.posted.empty());
            EXPECT_FALSE(lib.listShown());
            break;
        case Expect::Nothing:
            break;
        }
    }
}

TEST(MediaListPicker, ManageHasNoConfirmationAndTheTabRootStaysOnBack)
{
    Library lib;
    lib.open(MediaPageType::Manage);
    EXPECT_FALSE(lib.list->importBtn);
    // Manage has no button to tap, so the action is called directly. Neither call may lose the
    // rows.
    lib.list->importClick();
    lib.list->backAction();
    lib.ui.settle();
    EXPECT_EQ(lib.list->dataArray.size(), 3u);
    EXPECT_EQ(lib.list->tableView->numberOfRows(0), 3);
}

TEST(MediaListPicker, TheImportButtonsWhiteTitleStandsOnADarkButton)
{
    Library lib;
    lib.open(MediaPageType::Select, "AudioMixAppendFileNotification");
    ASSERT_TRUE(lib.list->importBtn);
    cairo_surface_t* s = ui::renderView(*lib.list->importBtn);
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    int light = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are stride bytes apart, which can be more than w * 4. A pixel is light only
            // when its first three bytes all exceed 200; the fourth is not looked at.
            const unsigned char* p = d + y * stride + x * 4;
            light += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    cairo_surface_destroy(s);
    // Only the title's glyphs are white.
    EXPECT_LT(double(light) / (w * h), 0.08);
}

TEST(MediaListHandOver, CopyIsAByteIdenticalMillisecondFileAndLeavesTheLibraryAlone)
{
    Library lib;
    lib.open(MediaPageType::Select);
    const auto& item = *lib.list->dataArray[1];
    const std::string archiveBefore = bytesOf(VxCacheManager::libraryArchivePath());

    // Every name of the next 300 ms is taken: the copy must move on, not fall back.
    const int64_t now = VxTools::nowMillis();
    for (int64_t ms = now; ms < now + 300; ++ms)
        writeText(documents(std::to_string(ms) + ".wav"), "x");

    EXPECT_EQ(item.endTime.value_or(0), 0) << "stored without a length, as imports are";
    // Two copies made back to back can fall in the same millisecond, so the second must also step
    // past the first one's name.
    auto first = VxMediaListController::makeHandOverCopy(item);
    auto second = VxMediaListController::makeHandOverCopy(item);
    const std::regex pattern(R"(\d{13}\.wav)");
    for (const auto& copy : {first, second}) {
        ASSERT_TRUE(copy->filePath);
        const std::string name = std::filesystem::path(*copy->filePath).filename();
        EXPECT_TRUE(std::regex_match(name, pattern)) << name;
        EXPECT_NE(*copy->filePath, *item.filePath);
        EXPECT_EQ(bytesOf(*copy->filePath), bytesOf(*item.filePath));
        EXPECT_EQ(copy->dataSource, VxDataSource::FileSelector);
        EXPECT_EQ(copy->title, item.title);
        // The item itself has no end time, so the copy's value has to come from the sound: 4410
        // frames make 0.1 s.
        EXPECT_NEAR(copy->endTime.value_or(0), 0.1, 1e-3) << "the file's length";
    }
    EXPECT_NE(*first->filePath, *second->filePath);
    EXPECT_EQ(item.dataSource, VxDataSource::dsImport);
    EXPECT_EQ(bytesOf(VxCacheManager::libraryArchivePath()), archiveBefore);

    // A file that cannot be read keeps the library path and data source.
    auto missing = item.deepCopy();
    missing->filePath = documents("gone.wav");
    auto fallback = VxMediaListController::makeHandOverCopy(*missing);
    EXPECT_EQ(*fallback->filePath, documents("gone.wav"));
    EXPECT_EQ(fallback->dataSource, VxDataSource::dsImport);
}

TEST(MediaListSearch, CaseSensitiveInStoredOrderWithTheChoiceKeptAsARowNumber)
{
    Library lib({"Rain", "ABC", "abc song", "rain drop"});
    lib.open(MediaPageType::Append, "PickedNotification");
    using Titles = std::vector<std::string>;
    EXPECT_EQ(lib.titles(), (Titles{"Rain", "ABC", "abc song", "rain drop"}));

    // One tap turns the stored order round. ASC here goes with the last stored item on top.
    lib.ui.tap(*lib.list->sortBtn);
    lib.ui.settle();
    EXPECT_EQ(lib.titles(), (Titles{"rain drop", "abc song", "ABC", "Rain"}));
    EXPECT_EQ(lib.list->sortDirection, SortDirection::ASC);

    // ABC does not match because case counts, which leaves one title of four.
    lib.search("abc");
    EXPECT_EQ(lib.titles(), (Titles{"abc song"}));
    lib.search("a");
    EXPECT_EQ(lib.titles(), (Titles{"Rain", "abc song", "rain drop"})); // stored order again
    lib.search("");
    EXPECT_EQ(lib.titles(), (Titles{"Rain", "ABC", "abc song", "rain drop"}));

    // Row 2 chosen, then a search: row 2 now names another item, and that one is handed over.
    lib.check(2);
    lib.search("ain");
    lib.search("a");
    lib.ui.tap(*lib.list->importBtn);
    lib.ui.settle();
    ASSERT_EQ(lib.posted.size(), 1u);
    EXPECT_EQ(*std::any_cast<VxFileModelPtr>(lib.postedObject)->title, "rain drop");
}

TEST(MediaListReload, APostFromABackgroundQueueReloadsOnTheMainThreadAndAClosedListIsNotCalled)
{
    Library lib;
    lib.open(MediaPageType::Manage);
    lib.search("Rain");
    auto items = *VxCacheManager::shared().loadFileModels(VxCacheManager::libraryArchivePath());
    items.pop_back();
    VxCacheManager::shared().saveFileModelArray(items, VxCacheManager::libraryArchivePath());

    // join() lets the post return before the next check, so unchanged titles mean the reload was
    // put off to the main thread, not that it was still to be asked for.
    std::thread([] {
        fnd::NotificationCenter::defaultCenter().post(
            VxMediaListController::reloadLibraryNotification);
    }).join();
    EXPECT_EQ(lib.titles(), (std::vector<std::string>{"Rain"})); // untouched off the main thread
    lib.ui.runClock(0.2);
    // The reload shows the whole stored library. Rain stays in the search field but no longer
    // filters, so ABC appears too.
    EXPECT_EQ(lib.titles(), (std::vector<std::string>{"Rain", "ABC"}));
    EXPECT_EQ(lib.list->searchField->text(), "Rain");

    // Expiry shows that the reload observer does not own the list: once the root is replaced and
    // the fixture lets go, nothing may keep it alive. The last post must then pass without
    // reaching it.
    std::weak_ptr<VxMediaListController> weak = lib.list;
    lib.ui.setRoot(std::make_shared<ui::ViewController>());
    lib.list.reset();
    lib.ui.settle();
    EXPECT_TRUE(weak.expired());
    fnd::NotificationCenter::defaultCenter().post(VxMediaListController::reloadLibraryNotification);
}

TEST(MediaListPlayback, OneRowPlaysAtATimeAndRowsOutsideTheListAreIgnored)
{
    Library lib;
    lib.open(MediaPageType::Manage);
    lib.ui.tap(*lib.cell(0)->playBtn);
    lib.ui.settle();
    EXPECT_TRUE(lib.list->dataArray[0]->played);
    lib.ui.tap(*lib.cell(1)->playBtn);
    lib.ui.settle();
    EXPECT_FALSE(lib.list->dataArray[0]->played);
    // The model and the button must both be switched off, or the screen would show two rows
    // playing.
    EXPECT_FALSE(lib.cell(0)->playBtn->isSelected());
    EXPECT_TRUE(lib.list->dataArray[1]->played);
    EXPECT_EQ(lib.list->playCellIndex, 1);
    EXPECT_EQ(lib.list->basePlayAudioName(), "ABC");

    lib.list->basePlayNextTrack();
    EXPECT_FALSE(lib.list->dataArray[1]->played);
    lib.list->basePlayPreviousTrack();
    EXPECT_TRUE(lib.list->dataArray[1]->played);

    // Valid rows are 0 to 2, so -1 and 3 lie just outside the ends and 99 far outside. Play, the
    // row menu and import are each tried with them.
    for (int64_t row : {-1, 3, 99}) {
        lib.list->transfer(PurperEvent::withState(PurperEvent::Case::PlayAudio, true, row));
        lib.list->transfer(PurperEvent::withRow(PurperEvent::Case::showActions, row));
        lib.list->selectIndex = row;
        lib.list->importClick();
    }
    lib.list->currentCellIndex = 7;
    lib.list->playerFinished();
    // 删除 (delete) asks with an alert when the row exists, so the absence of one shows that row 7
    // was turned down first.
    lib.list->menuItemSelected(2, "删除");
    lib.ui.settle();
    EXPECT_FALSE(lib.ui.alert());
    EXPECT_EQ(lib.list->dataArray.size(), 3u);
}
