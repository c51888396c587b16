/*
 * Opens the import menu inside a navigation controller over a host screen, taps rows by their tag
 * and checks where each tap leads. On the tool pages a row closes the menu and reports its code to
 * the host, while on the home page some rows open a picker or the recorder instead. The last test
 * follows a home import through to the library archive, the database row, the posted notifications
 * and the import counter. Fixture objects are built anew for each tapped row, because a tap can
 * close the menu.
 */
#include "ImportFiles/ImportMenuController.h"

#include "Common/SystemUtils.h"
#include "Common/VxTools.h"
#include "Common/Widgets/VxMenuController.h"
#include "Storage/DbManager.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "support/TempHome.h"
#include "support/media/FakeUser.h"
#include "support/media/MediaFixtures.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Button.h"

#include <gtest/gtest.h>

using ui::test::ControllerHarness;

namespace {

// Acts as both the presenting screen and the menu's delegate, which lets it look at its own
// presented controller at the very moment a code arrives.
class Host : public ui::ViewController, public VxMenuDelegate
{
public:
    void menuItemSelected(int64_t code, const std::string& title) override
    {
        reported.emplace_back(code, title);
        // Sampled inside the callback, because a check made after settling could not tell a report
        // sent before the menu closed from one sent after.
        menuStillUp = presentedViewController() != nullptr;
    }
    std::vector<std::pair<int64_t, std::string>> reported;
    bool menuStillUp = false;
};

// Members are built top to bottom and destroyed in reverse, so the temporary home exists before
// the screens and outlasts them.
struct Menu
{
    TempHome home;
    fixtures::FakeUser user{home.path / "user"};
    ControllerHarness ui;
    std::shared_ptr<Host> host = std::make_shared<Host>();
    std::shared_ptr<ImportMenuController> menu = std::make_shared<ImportMenuController>();

    explicit Menu(ImportPageType type)
    {
        std::filesystem::create_directories(VxFilePathManager::documentsDir());
        ui.setRoot(host);
        ui.settle();
        // The page type and delegate are set before the menu is presented, so they are in place
        // when its rows are first shown.
        menu->pageType = type;
        menu->menuDelegate = host;
        auto nav = std::make_shared<ui::NavigationController>(menu);
        nav->modalPresentationStyle = ui::PresentationStyle::FullScreen;
        host->present(nav, true);
        ui.settle();
    }
    // Lists tags in the order of the rows vector and skips rows that are hidden or were not added
    // to a view, so a comparison checks both the choice of rows and their order.
    std::vector<int64_t> shownCodes()
    {
        std::vector<int64_t> codes;
        for (const auto& row : menu->rows)
            if (row->superview() && !row->isHidden()) codes.push_back(row->tag());
        return codes;
    }
    // A code without a matching row taps nothing, and the caller's later checks then fail.
    void tapRow(int64_t code)
    {
        for (const auto& row : menu->rows)
            if (row->tag() == code) ui.tap(*row);
        ui.settle();
    }
};

} // namespace

TEST(ImportMenuControllerTest, ToolPagesShowTheirRowsAndReportEachCodeAfterClosing)
{
    const std::pair<ImportPageType, std::vector<int64_t>> pages[] = {
        {ImportPageType::select_for_edit, {33, 32, 34, 30, 46, 44, 45}},
        {ImportPageType::select_for_separator, {33, 32, 34, 30, 44, 45}},
        {ImportPageType::select_for_ringtone, {33, 32, 34, 30, 46, 44, 45}},
    };
    for (const auto& [type, codes] : pages) {
        // Taps each listed code on a fresh menu. The edit page has seven rows and the separator
        // page six, lacking 46, which makes twenty menus over the three pages.
        for (int64_t code : codes) {
            SCOPED_TRACE(std::to_string(int(type)) + " code " + std::to_string(code));
            Menu m(type);
            EXPECT_EQ(m.shownCodes(), codes);
            m.tapRow(code);
            ASSERT_EQ(m.host->reported.size(), 1u);
            EXPECT_EQ(m.host->reported.front(), std::make_pair(code, std::string()));
            EXPECT_FALSE(m.host->menuStillUp);
            EXPECT_EQ(m.ui.top(), m.host.get());
        }
    }
}

TEST(ImportMenuControllerTest, HomePageReportsOnlyTheCloudDriveAndTheClipboardLink)
{
    {
        Menu m(ImportPageType::import_to_library_at_home);
        EXPECT_EQ(m.shownCodes(), (std::vector<int64_t>{33, 32, 34, 46, 44, 45}));
    }
    // These two codes behave as on the tool pages: the menu closes and the host gets the code.
    for (int64_t code : {44, 45}) {
        Menu m(ImportPageType::import_to_library_at_home);
        m.tapRow(code);
        ASSERT_EQ(m.host->reported.size(), 1u);
        EXPECT_EQ(m.host->reported.front().first, code);
        EXPECT_EQ(m.ui.top(), m.host.get());
    }
    {
        // Code 46 is reported on the edit and ringtone pages, but here it opens another menu of
        // the recording type and the host hears nothing.
        Menu m(ImportPageType::import_to_library_at_home);
        m.tapRow(46);
        auto* recorder = m.ui.topAs<VxMenuController>();
        ASSERT_TRUE(recorder);
        EXPECT_EQ(recorder->type, MenuControlType::Simple_Record_To_Media);
        EXPECT_TRUE(m.host->reported.empty());
    }
    // The numbers are row tags, and the names serve only as trace text; the expected picker class
    // is chosen by the code checks below.
    const std::pair<int64_t, const char*> pickers[] = {
        {34, "document"}, {32, "photo"}, {33, "music"}};
    for (const auto& [code, kind] : pickers) {
        SCOPED_TRACE(kind);
        Menu m(ImportPageType::import_to_library_at_home);
        m.tapRow(code);
        EXPECT_TRUE(m.host->reported.empty());
        auto* top = m.ui.top();
        if (code == 34) { EXPECT_TRUE(dynamic_cast<ui::DocumentPickerController*>(top)); }
        if (code == 32) { EXPECT_TRUE(dynamic_cast<ui::PhotoPickerController*>(top)); }
        if (code == 33) { EXPECT_TRUE(dynamic_cast<ui::MusicPickerController*>(top)); }
        EXPECT_TRUE(m.ui.cancelPicker());
        m.ui.settle();
    }
}

TEST(ImportMenuControllerTest, HomeImportMakesALibraryItemWithItsRowAndShowsTheLibrary)
{
    Menu m(ImportPageType::import_to_library_at_home);
    // The shared database follows this test's Documents folder.
    auto& db = DbManager::shared();
    // The shared manager lives longer than one test, so its database is replaced and its tables
    // created before the import writes a row.
    db.db = DbManager::makeDatabase();
    db.dbOperator->createTables(*db.db);

    const std::string song = (m.home.path / "My song.mp3").string();
    ASSERT_TRUE(fixtures::tone(song, 1));
    auto& defaults = fnd::UserDefaults::standard();
    // Starts from a known non-zero count, so the 5 expected at the end proves one increment rather
    // than a reset.
    defaults.setInteger("allImportTimes", 4);
    // A stored item whose index is now: the import takes another.
    auto older = VxFileModel::make("older", song, "00:01", "1 KB", "2024-01-01", {}, false, false);
    older->index = int64_t(std::time(nullptr));
    VxCacheManager::shared().saveItem(older, VxCacheManager::libraryArchivePath());

    std::vector<std::string> posted;
    std::vector<fnd::NotificationCenter::Token> tokens;
    auto& center = fnd::NotificationCenter::defaultCenter();
    for (const char* name :
         {"VxReloadLibraryNotification", "VxChangeMainTabSelectedIndexNotification",
          "VxChangeLibraryTabIndexNotification", "ShowAdViewNotification"})
        tokens.push_back(center.addObserver(name, [&posted, name](const fnd::Notification& n) {
            std::string entry = name;
            // Appends whichever index the notification carries, giving entries such as
            // "VxChangeLibraryTabIndexNotification=0". A value that is not an integer shows as -1.
            for (const char* key : {"selectedIndex", "tabIndex"})
                if (auto it = n.userInfo.find(key); it != n.userInfo.end())
                    entry += "=" + std::to_string(it->second.asInteger().value_or(-1));
            posted.push_back(entry);
        }));

    // The date is read on both sides of the import, so a run that passes midnight in between still
    // matches one of the two.
    const std::string dayBefore = VxTools::dateText();
    m.tapRow(34);
    ASSERT_TRUE(m.ui.answerDocumentPicker({song}));
    m.ui.settle();
    const std::string dayAfter = VxTools::dateText();
    // The observers capture the local vector by reference, so they must be gone before this test
    // returns.
    for (auto t : tokens)
        center.removeObserver(t);

    auto stored = VxCacheManager::shared()
                      .loadFileModels(VxCacheManager::libraryArchivePath())
                      .value_or(VxFileModelList{});
    ASSERT_EQ(stored.size(), 2u);
    // Two items are stored, and the new one is expected ahead of the older one.
    const auto& item = *stored.front();
    EXPECT_EQ(item.title, "My song");
    EXPECT_EQ(item.dataSource, VxDataSource::dsImport);
    EXPECT_NE(item.index, older->index);
    EXPECT_TRUE(item.createTime == dayBefore || item.createTime == dayAfter) // across midnight
        << item.createTime.value_or("(none)");
    ASSERT_TRUE(item.filePath);
    EXPECT_EQ(std::filesystem::path(*item.filePath).parent_path(),
              std::filesystem::path(VxFilePathManager::documentsDir()));

    ASSERT_TRUE(db.db->open());
    auto rows = db.dbOperator->selectAllFolderModel(*db.db);
    db.db->close();
    // The older item was saved to the archive alone, so the single row has to belong to the
    // import. Its id equals the item's index, which ties the two stores together.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front()->localFilePath, *item.filePath);
    EXPECT_EQ(rows.front()->id, item.index);

    // Comparing the whole vector fixes the order as well as the set: reload first, then the main
    // tab, the library tab and finally the ad.
    EXPECT_EQ(posted, (std::vector<std::string>{"VxReloadLibraryNotification",
                                                "VxChangeMainTabSelectedIndexNotification=1",
                                                "VxChangeLibraryTabIndexNotification=0",
                                                "ShowAdViewNotification"}));
    EXPECT_EQ(SystemUtils::allImportTimes(), 5);
    EXPECT_EQ(m.ui.top(), m.host.get());
}
