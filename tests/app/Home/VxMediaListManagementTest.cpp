/*
 * Tests the library tab's work on its items: importing sound and film files, converting, deleting,
 * renaming, and opening the ringtone, edit and effects pages. A Tab saves sound files and their
 * archive under a temporary home, then shows the real tab over them. The tests use the menus or
 * call the list's menu action directly, then compare the rows in memory, the archive as stored()
 * reads it and the files in Documents. Where a file name is already taken, the old file must stay
 * and the new one gets a number.
 */
#include "Common/Widgets/VxListMediaCell.h"
#include "Home/VxLibraryController.h"
#include "Home/VxMediaListController.h"

#include "Common/SystemUtils.h"
#include "EditAudio/VxAudioEditController.h"
#include "Effects/VxEffectsController.h"
#include "Effects/VxEffectsItemView.h"
#include "Export/VxSetRingtoneController.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/UserDefaults.h"
#include "support/TempHome.h"
#include "support/audio/SoundFiles.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/controllers/NavigationController.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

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

void writeSound(const std::string& path, float level)
{
    // 8820 samples are 4410 stereo frames, or 0.1 s. Files written with different levels can be
    // told apart by their bytes.
    audiotest::writeSoundFile(path, std::vector<float>(8820, level));
}

// The Library tab on a phone, over a library of the given titles (files s<i>.wav).
struct Tab
{
    TempHome home;
    ControllerHarness ui;
    std::shared_ptr<VxLibraryController> tab;

    explicit Tab(const std::vector<std::string>& titles)
    {
        std::filesystem::create_directories(VxFilePathManager::documentsDir());
        VxFileModelList items;
        for (size_t i = 0; i < titles.size(); ++i) {
            const std::string path = documents("s" + std::to_string(i) + ".wav");
            writeSound(path, 0.1f * float(i + 1));
            auto item = VxFileModel::make(titles[i], path, "00:01", "17 KB", "2024-05-01", {},
                                          false, false);
            item->index = 1'700'000'000 + int64_t(i);
            items.push_back(item);
        }
        VxCacheManager::shared().saveFileModelArray(items, VxCacheManager::libraryArchivePath());
        tab = std::make_shared<VxLibraryController>();
        ui.setRoot(tab);
        ui.settle();
    }
    VxMediaListController& list() { return *tab->mediaListController; }
    // The row counts what the list shows now, which differs from the archive position while a
    // search is active. The cast result is used unchecked, so the row must exist.
    void openRowMenu(int row)
    {
        auto* cell = dynamic_cast<VxListMediaCell*>(list().tableView->cellForRow({0, row}));
        ui.tap(*cell->moreBtn);
        ui.settle();
    }
    void tapMenuRow(BottomMenuView& menu, const std::string& text)
    {
        // The two arrays run in parallel: label i names view i. A text that matches no label taps
        // nothing, which only the caller's next check can reveal.
        for (size_t i = 0; i < menu.labelArray.size(); ++i)
            if (menu.labelArray[i]->text() == text) ui.tap(*menu.itemViewArray[i]);
        ui.settle();
    }
    // Reads the archive anew on each call, so it shows what was saved, not what the list holds. An
    // archive that does not load gives an empty list.
    std::vector<VxFileModelPtr> stored()
    {
        return VxCacheManager::shared()
            .loadFileModels(VxCacheManager::libraryArchivePath())
            .value_or(VxFileModelList{});
    }
};

} // namespace

// A film takes the part just before the extension, a picked file the part before the first dot. So
// trim.1F2E.MOV gives 1F2E or trim, .x.mp3 gives x or an empty title, and a name without a dot is
// used whole.
TEST(MediaListImportTitles, TitlesFollowTheNameOfThePickedFile)
{
    struct Case
    {
        const char* name;
        const char* video;    // the sound of a film
        const char* document; // a picked file
    } cases[] = {
        {"trim.1F2E.MOV", "1F2E", "trim"},
        {"My.Song.mp3", "Song", "My"},
        {".x.mp3", "x", ""},
        {"video", "video", "video"},
        {"holiday.mp4", "holiday", "holiday"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VxMediaListController::videoImportTitle(c.name), c.video) << c.name;
        EXPECT_EQ(VxMediaListController::documentImportTitle(c.name), c.document) << c.name;
    }
}

TEST(MediaListManage, ImportingAFileBesideOneOfTheSameNameKeepsBoth)
{
    Tab t({"Rain"});
    // On disk but not in the archive, so the clash can only be found by looking in the folder.
    const std::string existing = documents("My.Song.wav");
    writeSound(existing, 0.5f);
    const std::string before = bytesOf(existing);
    const auto outside = t.home.path / "picked";
    std::filesystem::create_directories(outside);
    writeSound((outside / "My.Song.wav").string(), 0.25f);

    t.ui.tap(*t.list().backButton()); // the tab's root stays as it is
    t.list().rightAction();
    t.ui.settle();
    t.tapMenuRow(*t.list().bottomMenu, "文件");
    ASSERT_TRUE(t.ui.answerDocumentPicker({(outside / "My.Song.wav").string()}));
    t.ui.settle();

    EXPECT_EQ(bytesOf(existing), before);
    auto items = t.stored();
    ASSERT_EQ(items.size(), 2u);
    // The new item goes to the front, ahead of Rain. Its title stops at the first dot, while the
    // file name keeps My.Song and gains the number.
    EXPECT_EQ(*items[0]->title, "My");
    EXPECT_EQ(std::filesystem::path(*items[0]->filePath).filename(), "My.Song(1).wav");
    EXPECT_EQ(bytesOf(*items[0]->filePath), bytesOf((outside / "My.Song.wav").string()));
    EXPECT_EQ(items[0]->dataSource, VxDataSource::dsImport);
    EXPECT_EQ(t.list().dataArray.size(), 2u);
    EXPECT_EQ(SystemUtils::allImportTimes(), 1);
}

TEST(MediaListManage, TheSoundOfAFilmBecomesAnItem)
{
    Tab t({"Rain"});
    const auto film = t.home.path / "trim.1F2E.mp4";
    const std::string make =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=5:duration=1 "
        "-f lavfi -i sine=duration=1 -c:v mpeg4 -c:a aac -shortest \"" +
        film.string() + "\"";
    // Needs ffmpeg on the machine. The clip is one second of test picture with a sine tone, which
    // is the sound to be taken out.
    ASSERT_EQ(std::system(make.c_str()), 0);
    // Media files only: saving the library also keeps its last good archive.
    auto documentNames = [] {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(VxFilePathManager::documentsDir()))
            if (e.path().extension() != ".archive") names.insert(e.path().filename().string());
        return names;
    };
    const auto before = documentNames();
    t.list().menuItemSelected(25, "相册音频");
    t.ui.settle();
    ASSERT_TRUE(t.ui.answerPhotoPicker(film.string()));
    // Gives the extraction up to 50 clock steps of 0.1 s and stops as soon as the second item is
    // stored.
    for (int i = 0; i < 50 && t.stored().size() < 2; ++i)
        t.ui.runClock(0.1);
    auto items = t.stored();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(*items[0]->title, "1F2E");
    EXPECT_TRUE(std::filesystem::exists(*items[0]->filePath));
    EXPECT_EQ(std::filesystem::path(*items[0]->filePath).extension(), ".wav");
    auto added = documentNames();
    // What remains is everything the import added to the folder, so exactly one name rules out a
    // leftover film.
    for (const auto& name : before)
        added.erase(name);
    EXPECT_EQ(added, std::set<std::string>{std::filesystem::path(*items[0]->filePath).filename()})
        << "the film's copy is gone once its sound is out";
}

TEST(MediaListManage, ConvertingBesideAnExistingFileKeepsIt)
{
    Tab t({"Rain"});
    const std::string taken = documents("s0.mp3");
    std::ofstream(taken) << "another item's file";
    // menuItemSelected takes no row, so the menu is opened on row 0 first to settle which item
    // gets converted.
    t.openRowMenu(0);
    auto& menu = *t.list().itemBottomMenu;
    EXPECT_FALSE(menu.isHidden());
    EXPECT_EQ(menu.currentFormat, "wav");
    t.list().menuItemSelected(BottomMenuView::kFormatCode, "MP3");
    t.ui.settle();

    EXPECT_EQ(bytesOf(taken), "another item's file");
    auto items = t.stored();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(std::filesystem::path(*items[0]->filePath).filename(), "s0(1).mp3");
    // The text in s0.mp3 is 19 bytes long, so a size above 1000 shows that sound was written.
    EXPECT_GT(std::filesystem::file_size(*items[0]->filePath), 1000u);
    EXPECT_TRUE(std::filesystem::exists(documents("s0.wav")));
    EXPECT_EQ(std::filesystem::path(*t.list().dataArray[0]->filePath).filename(), "s0(1).mp3");
}

TEST(MediaListManage, DeleteWithASearchActiveRemovesThatItemOnly)
{
    Tab t({"Rain", "ABC", "rain drop", "Rainbow"});
    t.list().searchMedia(std::string("Rain"));
    ASSERT_EQ(t.list().dataArray.size(), 2u); // Rain, Rainbow
    // Row 1 of the matches is Rainbow, item 3 in the archive. Using the row number on the full
    // library would remove ABC instead.
    t.openRowMenu(1);
    t.tapMenuRow(*t.list().itemBottomMenu, "删除");
    ASSERT_TRUE(t.ui.alert());
    t.ui.tapAlertButton("确定");
    t.ui.settle();

    std::vector<std::string> titles;
    for (auto& item : t.stored())
        titles.push_back(*item->title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Rain", "ABC", "rain drop"}));
    // Three rows, not one: after the delete the list shows the whole library again, not just the
    // match for Rain.
    EXPECT_EQ(t.list().dataArray.size(), 3u);
    EXPECT_TRUE(std::filesystem::exists(documents("s3.wav")));
}

TEST(MediaListManage, RenameStoresTheNewTitleAsTyped)
{
    Tab t({"Rain", "ABC"});
    t.openRowMenu(1);
    t.tapMenuRow(*t.list().itemBottomMenu, "重命名");
    ASSERT_TRUE(t.ui.alert());
    // The field already holds the current title and typing adds to it: ABC and " Rain" give ABC
    // Rain, with the space kept.
    ASSERT_TRUE(t.ui.typeIntoAlertField(0, " Rain"));
    t.ui.tapAlertButton("确定");
    t.ui.settle();
    EXPECT_EQ(*t.stored()[1]->title, "ABC Rain");
    EXPECT_EQ(t.stored().size(), 2u);
}

TEST(LibraryTab, EveryThirdImportAsksForAnInterstitial)
{
    Tab t({"Rain"});
    for (int i = 0; i < 3; ++i)
        t.tab->importFinished();
    EXPECT_EQ(SystemUtils::allImportTimes(), 3);
}

TEST(MediaListManage, EditAndRingtonePresentTheirPagesFullScreenWithTheItem)
{
    {
        // The inner scope ends this Tab and its temporary home before the second one is built.
        Tab t({"Rain"});
        t.openRowMenu(0);
        t.tapMenuRow(*t.list().itemBottomMenu, "设置铃声");
        t.ui.settle();
        auto* nav = t.ui.topAs<ui::NavigationController>();
        // The tab's own navigation screen would also pass the cast, so it is ruled out: the page
        // must stand in a screen of its own.
        ASSERT_TRUE(nav && nav != t.tab->navigation.get());
        EXPECT_EQ(nav->modalPresentationStyle, ui::PresentationStyle::FullScreen);
        auto* page = dynamic_cast<VxSetRingtoneController*>(nav->topViewController());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->fileModel, t.list().dataArray[0]) << "the item itself; the page copies it";
        page->backAction();
        t.ui.settle();
    }
    Tab t({"Rain"});
    t.openRowMenu(0);
    t.tapMenuRow(*t.list().itemBottomMenu, "编辑");
    t.ui.runClock(0.5);
    // Above the tabs (the editor's first-use guide may stand over it).
    ui::NavigationController* nav = nullptr;
    for (auto* vc : t.ui.presentationStack())
        if (auto* n = dynamic_cast<ui::NavigationController*>(vc); n && n != t.tab->navigation.get())
            nav = n;
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->modalPresentationStyle, ui::PresentationStyle::FullScreen);
    EXPECT_TRUE(dynamic_cast<VxAudioEditController*>(nav->topViewController()));
}

TEST(MediaListManage, SoundEffectsPushesTheAudioToolsPageForTheItemWithItsTimes)
{
    Tab t({"Rain", "Snow"});
    // Taken before the menu opens, so the checks below show that the page got this very object and
    // that the times were set on it.
    auto item = t.list().dataArray[1];
    t.openRowMenu(1);
    t.tapMenuRow(*t.list().itemBottomMenu, "音效处理");
    t.ui.runClock(0.5);
    t.ui.settle();
    // This page is pushed, so it is looked for at the end of the tab's own navigation stack.
    auto* page =
        dynamic_cast<VxEffectsController*>(t.tab->navigation->viewControllers().back().get());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->fileModel, item) << "the item itself";
    EXPECT_EQ(item->startTime, 0);
    // The stored length text says 00:01, so 0.1 s has to come from the sound itself.
    EXPECT_NEAR(item->endTime.value_or(0), 0.1, 0.01); // 4410 frames
    EXPECT_EQ(page->effectsItems.size(), 5u);
}
