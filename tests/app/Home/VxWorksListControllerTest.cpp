/*
 * Exercises the works list in its three page types: managing works, picking one for the library
 * and picking one for the separator. The Works fixture writes sound files and the works archive,
 * then open() pushes the list above a root screen and, if given a name, records what is posted
 * under it. Tests act through transfer(), importClick() and the menu methods, then compare the
 * controller's rows with a fresh load of the works or library archive. The last test builds its
 * own screens, to check the layout under a tab bar and real taps.
 */
#include "Home/VxWorksListController.h"

#include "Common/Widgets/PurperEvent.h"
#include "Home/VxAudioCell.h"
#include "Separator/VxSeparatorController.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/NotificationCenter.h"
#include "support/TempHome.h"
#include "support/audio/SoundFiles.h"
#include "support/media/MediaFixtures.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/controllers/NavigationController.h"
#include "ui/controllers/TabBarController.h"

#include <gtest/gtest.h>

using ui::test::ControllerHarness;

namespace {

std::string documents(const std::string& name)
{
    return VxFilePathManager::documentsDir() + "/" + name;
}

// Works in the works archive, one short sound file each, stored in this order.
struct Works
{
    // Declared first and so destroyed last: the screens and the list go before the home they read
    // from.
    TempHome home;
    ControllerHarness ui;
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<VxWorksListController> list;
    // The object of each notification received, in order of arrival; it stays empty when open()
    // gets no name.
    std::vector<std::any> posted;

    explicit Works(const std::vector<std::string>& titles = {"Rain", "ABC", "abc song"},
                   const std::string& ext = "wav")
    {
        std::filesystem::create_directories(VxFilePathManager::documentsDir());
        VxFileModelList works;
        for (size_t i = 0; i < titles.size(); ++i) {
            // Files are named by position, not by title: the second work, "ABC", lies in w1.wav.
            const std::string path = documents("w" + std::to_string(i) + "." + ext);
            audiotest::writeSoundFile(path, std::vector<float>(4410 * 2, 0.1f));
            auto work = VxFileModel::make(titles[i], path, "00:00", "1 KB", "", {}, false, false);
            work->index = 1'600'000'000 + int64_t(i);
            works.push_back(work);
        }
        VxCacheManager::shared().saveFileModelArray(works, VxCacheManager::myProductArchivePath());
    }

    // Pushed on a navigation screen above a root, as the media list's works entry does.
    void open(ProductPageType type, std::optional<std::string> name = std::nullopt)
    {
        // The plain controller below the list gives the navigation screen something to go back to
        // when an import closes the list.
        nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        ui.setRoot(nav);
        ui.settle();
        list = std::make_shared<VxWorksListController>(type);
        // The name is set and the observer registered before the push, so a post made while the
        // list appears would be recorded too. The handler holds this, so the fixture must stay in
        // place while the list can post.
        list->notificationName = name;
        if (name)
            fnd::NotificationCenter::defaultCenter().addObserver(
                *name, list, [this](const fnd::Notification& n) { posted.push_back(n.object); });
        nav->pushViewController(list, false);
        ui.settle();
    }
    VxAudioCell* cell(int row)
    {
        // Gives null when the row has no cell or a cell of another type.
        return dynamic_cast<VxAudioCell*>(list->tableView->cellForRow(ui::IndexPath{0, row}));
    }
    std::vector<std::string> titles(const VxFileModelList& items)
    {
        std::vector<std::string> out;
        for (const auto& i : items)
            out.push_back(i->title.value_or(""));
        return out;
    }
    VxFileModelList stored(const std::string& archive)
    {
        return VxCacheManager::shared().loadFileModels(archive).value_or(VxFileModelList{});
    }
};

} // namespace

TEST(VxWorksListControllerTest, RowsShowTheWorksWithTheirPicturesAndButtons)
{
    // Four works, because the play pictures repeat after three: rows 0 to 3 expect play_1, play_2,
    // play_3 and play_1 again.
    Works w({"Rain", "Snow", "Hail", "Fog"}, "m4a");
    w.open(ProductPageType::Manage);
    EXPECT_EQ(w.list->titleLabel->text(), "作品集");
    ASSERT_EQ(w.list->dataArray.size(), 4u);
    // The label joins the title and the file's extension in capitals, so the m4a path matters here
    // although the title is plain "Rain".
    EXPECT_EQ(w.ui.labelText(*w.cell(0)->titleLabel), "Rain-M4A");
    for (int row = 0; row < 4; ++row) {
        auto* c = w.cell(row);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->playBtn->image(ui::StateNormal),
                  ui::Image::named("play_" + std::to_string(row % 3 + 1)))
            << row;
        EXPECT_FALSE(c->moreBtn->isHidden());
        EXPECT_TRUE(c->checkBtn->isHidden());
    }
    // The managing page has no import button at all, while a picking page swaps the more button
    // for a check box and does have one.
    EXPECT_EQ(w.list->importBtn, nullptr);
    EXPECT_EQ(VxWorksListController::itemMenuRows().size(), 7u);

    Works picker({"Rain"}, "mp3");
    picker.open(ProductPageType::Select);
    EXPECT_EQ(picker.ui.labelText(*picker.cell(0)->titleLabel), "Rain-MP3");
    EXPECT_TRUE(picker.cell(0)->moreBtn->isHidden());
    EXPECT_FALSE(picker.cell(0)->checkBtn->isHidden());
    ASSERT_NE(picker.list->importBtn, nullptr);
}

TEST(VxWorksListControllerTest, SelectCopiesTheWorkAtTheChosenRowIntoTheLibraryAndPostsIt)
{
    Works w;
    w.open(ProductPageType::Select, "VxReloadLibraryNotification");
    // No choice: a hint, the list stays.
    w.list->importClick();
    w.ui.settle();
    EXPECT_EQ(w.nav->topViewController(), w.list.get());
    EXPECT_TRUE(w.stored(VxCacheManager::libraryArchivePath()).empty());

    // Choosing row 0 then row 2 keeps one choice; a reload shows only row 2 checked.
    w.list->transfer(PurperEvent::withState(PurperEvent::Case::select, true, 0));
    w.list->transfer(PurperEvent::withState(PurperEvent::Case::select, true, 2));
    EXPECT_EQ(w.list->selectIndex, 2);
    // Rebuilds the rows from the controller's state, so a check mark left on row 0 by the first
    // choice would show up.
    w.list->tableView->reloadData();
    w.ui.settle();
    EXPECT_FALSE(w.cell(0)->checkBtn->isSelected());
    EXPECT_TRUE(w.cell(2)->checkBtn->isSelected());
    // The choice lives in selectIndex alone; the work's own selected flag stays false.
    EXPECT_FALSE(w.list->dataArray[2]->selected);

    // Kept from before the import, to compare with both the library's copy and the posted object.
    auto chosen = w.list->dataArray[2];
    w.list->importClick();
    w.ui.settle();
    auto library = w.stored(VxCacheManager::libraryArchivePath());
    ASSERT_EQ(library.size(), 1u);
    EXPECT_EQ(library[0]->title, "abc song");
    // The copy has an index of its own, so it is a separate entry and not the same work listed
    // twice.
    EXPECT_NE(library[0]->index, chosen->index);
    ASSERT_EQ(w.posted.size(), 1u);
    // The posted object is the list's own work, not the copy in the library. The cast needs
    // exactly VxFileModelPtr and throws for another type.
    EXPECT_EQ(std::any_cast<VxFileModelPtr>(w.posted[0]), chosen);
    EXPECT_EQ(w.stored(VxCacheManager::myProductArchivePath()).size(), 3u);
    EXPECT_NE(w.nav->topViewController(), w.list.get());

    // Unchecking any row clears the choice.
    Works again;
    again.open(ProductPageType::Separator);
    again.list->transfer(PurperEvent::withState(PurperEvent::Case::select, true, 1));
    // Row 0 was not the chosen one, yet unchecking it still drops the choice of row 1; -1 stands
    // for no choice.
    again.list->transfer(PurperEvent::withState(PurperEvent::Case::select, false, 0));
    EXPECT_EQ(again.list->selectIndex, -1);
    again.list->transfer(PurperEvent::withState(PurperEvent::Case::select, true, 1));
    again.list->importClick();
    again.ui.settle();
    // On the separator page the same import button opens the separator screen with the chosen
    // work, here row 1.
    auto* page = dynamic_cast<VxSeparatorController*>(again.nav->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->fileModel->title, "ABC");
}

TEST(VxWorksListControllerTest, SearchReversalRenameAndDeleteWorkOnTheWorksArchive)
{
    Works w;
    w.open(ProductPageType::Manage);
    // The match is case-sensitive, so "ABC" is left out.
    w.list->searchMedia(std::string("abc"));
    EXPECT_EQ(w.titles(w.list->dataArray), (std::vector<std::string>{"abc song"}));
    // An empty search text brings all rows back, and two reversals cancel out, which gives the
    // stored order below.
    w.list->searchMedia(std::string());
    w.list->sortClick();
    w.ui.runClock(0.1);
    w.list->sortClick();
    w.ui.runClock(0.1);
    EXPECT_EQ(w.titles(w.list->dataArray), (std::vector<std::string>{"Rain", "ABC", "abc song"}));

    // Delete with a search active removes that work only, and shows all works again.
    w.list->searchMedia(std::string("ABC"));
    // Row 0 of the search result is the second work in the archive. A delete by row number would
    // remove "Rain" instead.
    w.list->currentCellIndex = 0;
    w.list->deleteItem(w.list->dataArray[0]);
    EXPECT_EQ(w.titles(w.stored(VxCacheManager::myProductArchivePath())),
              (std::vector<std::string>{"Rain", "abc song"}));
    EXPECT_EQ(w.titles(w.list->dataArray), (std::vector<std::string>{"Rain", "abc song"}));
    EXPECT_TRUE(std::filesystem::exists(documents("w1.wav")));

    // Rename to a title another work has: accepted, the file keeps its name.
    w.list->renameItem(w.list->dataArray[1], "Rain");
    EXPECT_EQ(w.titles(w.stored(VxCacheManager::myProductArchivePath())),
              (std::vector<std::string>{"Rain", "Rain"}));
    // The works page edits its own archive and leaves the library's alone.
    EXPECT_TRUE(w.stored(VxCacheManager::libraryArchivePath()).empty());

    // Row numbers that are not rows do nothing.
    w.list->currentCellIndex = 7;
    w.list->menuItemSelected(2, "删除");
    w.list->transfer(PurperEvent::withRow(PurperEvent::Case::showActions, 9));
    // Set directly to a row past the end; the import has to ignore it as it ignores a missing
    // choice.
    w.list->selectIndex = 5;
    w.list->importClick();
    EXPECT_EQ(w.stored(VxCacheManager::myProductArchivePath()).size(), 2u);
}

TEST(VxWorksListControllerTest, ConversionWritesAFreeNameAndUpdatesTheArchive)
{
    Works w({"song"});
    // The work's file is song.wav, and a song.mp3 of someone else lies beside it.
    const std::string wav = documents("song.wav");
    ASSERT_TRUE(fixtures::tone(wav, 1));
    // The fixture named the file w0.wav, so the archive is rewritten to point at song.wav before
    // the list opens and loads it.
    auto works = w.stored(VxCacheManager::myProductArchivePath());
    works[0]->filePath = wav;
    VxCacheManager::shared().saveFileModelArray(works, VxCacheManager::myProductArchivePath());
    audiotest::writeSoundFile(documents("song.mp3"), std::vector<float>(100, 0.f));
    // The size is noted so that an overwrite of the file already lying there would be seen.
    const auto before = std::filesystem::file_size(documents("song.mp3"));
    int reloads = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        "VxReloadLibraryNotification", [&](const fnd::Notification&) { ++reloads; });

    w.open(ProductPageType::Manage);
    w.list->currentCellIndex = 0;
    w.list->menuItemSelected(56, "MP3");
    // song.mp3 is taken, so the conversion goes to the next free name. The file is looked for
    // straight after the menu call, without settling, so the work must be done when that call
    // returns.
    const std::string converted = documents("song(1).mp3");
    ASSERT_TRUE(std::filesystem::exists(converted));
    EXPECT_EQ(std::filesystem::file_size(documents("song.mp3")), before);
    EXPECT_TRUE(std::filesystem::exists(wav));
    const std::string probe = fixtures::ffprobe(converted);
    EXPECT_NE(probe.find("mp3"), std::string::npos) << probe;
    EXPECT_NE(probe.find("44100"), std::string::npos) << probe;
    // The archive entry now points to the converted file, while the old wav stays on disk.
    EXPECT_EQ(w.stored(VxCacheManager::myProductArchivePath())[0]->filePath, converted);
    EXPECT_EQ(reloads, 1);
    // The handler refers to the local counter, so it is removed before the counter goes out of
    // scope.
    fnd::NotificationCenter::defaultCenter().removeObserver(token);
}

// Pushed on the library tab as the app pushes it, on a phone and a tablet: the import button
// lies above the tab bar, and the user's taps copy the checked work into the library.
TEST(VxWorksListControllerTest, ImportIsAboveTheTabBarAndCopiesTheCheckedWork)
{
    // Each pass has its own home, harness and archive, so the tablet pass starts with an empty
    // library.
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        TempHome home;
        ControllerHarness ui(pad ? ui::DeviceProfile::tablet() : ui::DeviceProfile::notchedPhone());
        std::filesystem::create_directories(VxFilePathManager::documentsDir());
        const std::string path = documents("w.wav");
        audiotest::writeSoundFile(path, std::vector<float>(4410 * 2, 0.1f));
        auto work = VxFileModel::make("Rain", path, "00:00", "1 KB", "", {}, false, false);
        work->index = 1'600'000'000;
        VxCacheManager::shared().saveFileModelArray({work}, VxCacheManager::myProductArchivePath());

        auto tabs = std::make_shared<ui::TabBarController>();
        auto library =
            std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        tabs->setViewControllers({std::make_shared<ui::ViewController>(), library});
        // The library is the second tab; it is selected before the push so that the list is laid
        // out on screen.
        tabs->setSelectedIndex(1);
        ui.setRoot(tabs);
        ui.settle();
        auto list = std::make_shared<VxWorksListController>(ProductPageType::Select);
        library->pushViewController(list, false);
        ui.settle();

        // The rectangles come from different parents. Converting them all with the same null
        // target makes their edges comparable.
        const ui::Rect bar = tabs->tabBar().convertRectTo(tabs->tabBar().bounds(), nullptr);
        const ui::Rect button = list->importBtn->convertRectTo(list->importBtn->bounds(), nullptr);
        // Y grows downwards, so from top to bottom the order must be rows, import button, tab bar;
        // touching edges are allowed.
        EXPECT_LE(button.maxY(), bar.minY());
        const ui::Rect rows = list->tableView->convertRectTo(list->tableView->bounds(), nullptr);
        EXPECT_LE(rows.maxY(), button.minY());

        auto* cell = dynamic_cast<VxAudioCell*>(list->tableView->cellForRow(ui::IndexPath{0, 0}));
        ASSERT_NE(cell, nullptr);
        // Taps on the real controls also prove that the check box and the button can be reached,
        // which calling transfer() and importClick() would not.
        ui.tap(*cell->checkBtn);
        ui.tap(*list->importBtn);
        ui.settle();
        EXPECT_EQ(tabs->selectedIndex(), 1u);
        auto copied = VxCacheManager::shared().loadFileModels(VxCacheManager::libraryArchivePath());
        ASSERT_TRUE(copied && copied->size() == 1);
        EXPECT_EQ((*copied)[0]->title, "Rain");
    }
}
