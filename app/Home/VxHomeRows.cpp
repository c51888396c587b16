// The home screen's recent-projects and media-library rows and their tile actions.
#include "Home/VxHomeViewController.h"

#include "Common/Widgets/VxCommonWidget.h"
#include "Common/Widgets/VxMenuController.h"
#include "Engine/VxAudioPlayer.h"
#include "Home/TitleMoreView.h"
#include "ScreenBase/Navigator.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "audio/device/AudioPlayer.h"
#include "foundation/Dispatch.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Timer.h"
#include "ui/app/DeviceProfile.h"
#include "ui/controllers/NavigationController.h"
#include "ui/dialogs/DocumentPicker.h"
#include "ui/dialogs/StatusHud.h"

#include <cmath>

// Fills the recent-projects row with the first stored projects, up to the row limit, and appends a
// blank project if there is room. With a limit of 4, two stored projects give three tiles and four
// give four, with no blank one.
void VxHomeViewController::setupProjectData()
{
    projectDataArray.clear();
    const size_t limit = size_t(rowLimit());
    // A failed load counts as an empty list, which leaves just the blank tile.
    auto projects = VxCacheManager::shared().loadProjects().value_or(VxProjectModelList{});
    for (const auto& p : projects) {
        if (projectDataArray.size() == limit) break;
        // Null entries are skipped without using up a place in the row.
        if (p) projectDataArray.push_back(p);
    }
    if (projectDataArray.size() < limit)
        projectDataArray.push_back(VxProjectModel::make(ProjectType::blank, ""));
}

// Replaces the project tiles with one for each entry of projectDataArray, so that array has to be
// filled first. Returns the bottom edge of the row, from which a caller can place what follows.
double VxHomeViewController::setupProjectViews(const ui::Rect& titleFrame)
{
    // The scroll view holds the tiles too; clearing the array alone would leave the old ones on
    // screen under the new.
    for (auto& tile : projectViewArray)
        tile->removeFromSuperview();
    projectViewArray.clear();
    // Tiles are squares of side F with gaps of 15: for F = 100 they start at x = 15, 130 and 245.
    const double F = rowTileSize(ui::DeviceProfile::current().screenSize.width);
    const double Y = std::floor(titleFrame.maxY() + 5);
    for (size_t i = 0; i < projectDataArray.size(); ++i) {
        auto tile =
            std::make_shared<VxProjectIconView>(ui::Rect(15 + (F + 15) * double(i), Y, F, F));
        tile->projectModel = projectDataArray[i];
        tile->configView();
        tile->delegate = self();
        scrollView->addSubview(tile);
        projectViewArray.push_back(tile);
    }
    return Y + F;
}

// Loads the library row from the archive. An item without a file path stands for the empty tile,
// whose tap opens the import menu in libraryItemClick.
void VxHomeViewController::setupData()
{
    // An item menu opened on the old rows names no item of the new ones.
    currentCellIndex.reset();
    dataArray.clear();
    auto stored = VxCacheManager::shared().loadFileModels(VxCacheManager::libraryArchivePath());
    if (!stored) {
        // With no readable archive the row still gets its empty tile, so importing stays possible.
        dataArray.push_back(VxFileModel::make());
        return;
    }
    // Paths are rebased before any tile sees them; deleteLibraryItem does the same to the list it
    // gets back.
    for (auto& item : *stored)
        if (item && item->filePath) item->filePath = rootedDocumentPath(*item->filePath);
    // Two stored items give three tiles, the last one empty. From four stored items on, the first
    // three are taken and no empty one is added.
    if (stored->size() < 4) {
        dataArray = *stored;
        dataArray.push_back(VxFileModel::make());
    } else {
        dataArray.assign(stored->begin(), stored->begin() + 3);
    }
}

double VxHomeViewController::setupLibraryViews(const ui::Rect& titleFrame)
{
    for (auto& tile : libraryViewArray)
        tile->removeFromSuperview();
    libraryViewArray.clear();
    const double F = rowTileSize(ui::DeviceProfile::current().screenSize.width);
    const double Y = std::floor(titleFrame.maxY() + 5);
    for (size_t i = 0; i < dataArray.size(); ++i) {
        auto tile =
            std::make_shared<VxLibraryIconView>(ui::Rect(15 + (F + 15) * double(i), Y, F, F));
        tile->fileModel = dataArray[i];
        // The tag is the item's position in dataArray, the numbering that currentItem expects.
        tile->setTag(long(i));
        tile->delegate = self();
        tile->parentController = self();
        tile->configView();
        scrollView->addSubview(tile);
        libraryViewArray.push_back(tile);
    }
    return Y + F;
}

void VxHomeViewController::resetProjectData()
{
    // Data before views: the tiles are built from projectDataArray, so the other order would show
    // the old projects. The title's frame is read when the block runs, not when it is queued.
    later(0, [](VxHomeViewController& s) {
        s.setupProjectData();
        s.setupProjectViews(s.lastProjectTitleView->frame());
    });
}

void VxHomeViewController::reloadLibraryData()
{
    later(0, [](VxHomeViewController& s) {
        s.setupData();
        s.setupLibraryViews(s.mediaListTitleView->frame());
    });
}

// Picks the page by project type: a separator project opens the mix page, a blank one an empty
// editor, and the others an editor loaded with the project. A null project is traced but opens
// nothing.
void VxHomeViewController::projectClick(const VxProjectModelPtr& project)
{
    VxAnalyseTools::eventTrace("home_click_one_project");
    if (!project) return;
    std::shared_ptr<ui::ViewController> page;
    if (project->projectType == ProjectType::separator) {
        page = navigator::open(route::SeparatorMix{project});
    } else {
        page = navigator::open(route::Editor{});
        if (auto* editor = navigator::editorOf(page);
            editor && project->projectType != ProjectType::blank)
            editor->openWithProject(project);
    }
    presentInNavigation(page);
}

void VxHomeViewController::libraryItemClick(const VxFileModelPtr& item)
{
    VxAnalyseTools::eventTrace("home_click_one_library_item");
    // An item with a file needs nothing further here; a null item or one without a path goes on to
    // the import menu.
    if (item && item->filePath) return;
    selectPageType = ImportPageType::import_to_library_at_home;
    presentImportMenu(ImportPageType::import_to_library_at_home);
}

void VxHomeViewController::libraryMoreClick(int64_t index)
{
    fnd::log("libraryMoreClick...");
    // Remembered for the menu's later choice: sharing and deleting find their item through
    // currentItem.
    currentCellIndex = index;
    auto menu = std::make_shared<VxMenuController>();
    menu->type = MenuControlType::Home_Library_Item_More_Menu;
    menu->delegate = self();
    menu->modalPresentationStyle = ui::PresentationStyle::OverCurrentContext;
    present(menu, true);
}

// Resolves the remembered row to its item, or null when no row is remembered or the number lies
// outside the present rows. The negative test comes before the conversion to size_t, which would
// turn -1 into a huge index.
VxFileModelPtr VxHomeViewController::currentItem() const
{
    if (!currentCellIndex || *currentCellIndex < 0 ||
        *currentCellIndex >= int64_t(dataArray.size()))
        return nullptr;
    return dataArray[size_t(*currentCellIndex)];
}

void VxHomeViewController::shareLibraryItem()
{
    auto item = currentItem();
    // Ends quietly for the empty tile and for an item whose file is no longer on disk.
    if (!item || !item->filePath || !fnd::FileManager::exists(*item->filePath)) return;
    // Copied now, so the choice made in the menu still concerns this file if the rows are reloaded
    // meanwhile.
    const std::string path = *item->filePath;
    auto menu = std::make_shared<VxMenuController>();
    menu->type = MenuControlType::ShareTypeMenu;
    menu->modalPresentationStyle = ui::PresentationStyle::OverCurrentContext;
    std::weak_ptr<VxHomeViewController> weak = self();
    menu->shareTypeSelected = [weak, path](ShareType type) {
        auto strong = weak.lock();
        if (!strong) return;
        if (type == ShareType::Share_By) {
            strong->shareFiles(path);
        } else if (type == ShareType::Share_To_Files) {
            auto picker = std::make_shared<ui::DocumentPickerController>(
                ui::DocumentPickerController::exportCopies({path}));
            picker->modalPresentationStyle = ui::PresentationStyle::FormSheet;
            // Marks the picker as an export; onPick shows the success message only while this is
            // set and at least one copy was made.
            strong->isDocumentPickerExport = true;
            std::weak_ptr<VxHomeViewController> home = strong;
            picker->onPick = [home](const std::vector<std::string>& copies) {
                auto h = home.lock();
                if (h && h->isDocumentPickerExport && !copies.empty())
                    ui::StatusHud::showSuccess("Save Successful");
            };
            picker->onCancel = [] { fnd::log("documentPickerWasCancelled"); };
            strong->present(picker, true);
        }
    };
    present(menu, true);
}

void VxHomeViewController::deleteLibraryItem()
{
    // Holds its own reference, as the item is still needed after dataArray is refilled.
    auto removed = currentItem();
    if (!removed) return;
    // The archive first: when it cannot be read or written the rows and the tiles stay as they
    // are, in step. One call, so a change the WiFi transfer makes meanwhile is kept.
    const auto kept = VxCacheManager::shared().changeFileModels(
        VxCacheManager::libraryArchivePath(), [&](VxFileModelList& stored) {
            const size_t before = stored.size();
            // Matches by the item's index value, not by its row, because the archive may have
            // changed since the row was built. Null entries go as well, which lets the loop below
            // use each item unchecked.
            std::erase_if(stored, [&](const VxFileModelPtr& item) {
                return !item || item->index == removed->index;
            });
            for (auto& item : stored)
                if (item->filePath) item->filePath = rootedDocumentPath(*item->filePath);
            // Tells whether anything was erased: false when no entry matched and none was null.
            return stored.size() != before;
        });
    if (!kept) {
        fnd::log("delete library item: the library archive could not be changed");
        return;
    }
    // Playback belongs to the shared player, not to the tile, so removing the tile would not end
    // it. The timer is stopped and dropped along with it.
    if (removed->played) {
        auto& shared = VxAudioPlayer::shared();
        if (shared.player) shared.player->stop();
        if (shared.timer) shared.timer->invalidate();
        shared.timer.reset();
    }
    const size_t limit = size_t(rowLimit());
    // Capped by the list's own size: with a limit of 4 and two items kept, the copy ends after the
    // second instead of running past the end.
    dataArray.assign(kept->begin(), kept->begin() + std::min(kept->size(), limit));
    // The old number would now name a neighbour: after deleting row 1 of A, B, C it would mean C.
    currentCellIndex.reset();
    setupLibraryViews(mediaListTitleView->frame());
    // The Library tab reloads, so its later saves do not bring the item back; this row keeps
    // what the delete showed.
    postingLibraryReload = true;
    // The flag is up only around this one call, so reloads posted at other times find it down.
    fnd::NotificationCenter::defaultCenter().post(reloadLibraryNotification);
    postingLibraryReload = false;
}
