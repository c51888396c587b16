#pragma once

#include "Common/Widgets/BottomMenuView.h"
#include "Common/Widgets/VxBaseTableViewCell.h"
#include "Engine/VxPlayerDelegate.h"
#include "Home/QueryTextField.h"
#include "Model/VxFileModel.h"
#include "ScreenBase/MediaPageType.h"
#include "ScreenBase/VxBaseViewController.h"

#include "ui/scroll/TableView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
class Label;
class PhotoPickerController;
} // namespace ui
class VxListMediaCell;

// The library list ("VxLibraryPath.archive") with a name search, a reversible order and row
// playback. In `Manage` it is the Library tab's manager (import menu, per-row action menu);
// the other page types make it a picker that hands back copies of the chosen items, each with
// its own duplicate of the media file. Main thread only.
class VxMediaListController : public VxBaseViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public VxCellDelegate,
                              public VxPlayerDelegate,
                              public VxTextFieldDelegate,
                              public VxMenuDelegate
{
public:
    static constexpr const char* reloadLibraryNotification = "VxReloadLibraryNotification";
    static constexpr const char* noChoiceHint = "请先选择媒体文件";
    static constexpr double rowHeight = 81;

    VxMediaListController();
    ~VxMediaListController() override;

    // What every opener does before showing the list: observe "VxReloadLibraryNotification"
    // with `setupData`. The observer is held for the list's life only; a post from another
    // thread reloads on the main queue 0.1 s later.
    static void observeLibraryReloads(const std::shared_ptr<VxMediaListController>& list);

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // Reloads both lists from the archive, in stored order.
    virtual void setupData();
    void sortClick();
    // Confirms the choice of a picker page type.
    virtual void importClick();
    void backAction() override;
    void rightAction() override;
    void hiddenMenuView();
    // Filters by case-sensitive containment in the title; absent or empty text shows all.
    void searchMedia(const std::optional<std::string>& text);
    // Empties the lists and drops the menus once the list has left.
    void tearDown();

    // A copy of the item whose media file is duplicated into Documents under the current
    // milliseconds; it keeps the library's file when the duplicate cannot be written. An item
    // stored without a length gets the file's.
    static VxFileModelPtr makeHandOverCopy(const VxFileModel& item);
    // The per-row action menu: hidden, with the list as listener.
    static std::shared_ptr<BottomMenuView>
    makeItemMoreMenuForMediaList(const std::shared_ptr<VxMediaListController>& list,
                                 bool belowNavigationBar);

    // Row playback through the shared VxAudioPlayer.
    void playRow(int64_t row);
    void pauseRowPlayback();
    void stopRowPlayback();
    void playCurrentRow();
    void stopAllPlayback();

    // Management mode.
    virtual void showItemActions(int64_t row);
    // Whether a row's more button opens its menu.
    virtual bool showsRowMenus() const { return pageType == MediaPageType::Manage; }
    void convertFormat(const VxFileModelPtr& item, const std::string& format);
    void deleteItem(const VxFileModelPtr& item);
    void renameItem(const VxFileModelPtr& item, const std::string& title);
    // Imports: the sound of a picked film, a picked audio file.
    void albumVideoPicked(const std::string& path);
    void documentsPicked(const std::vector<std::string>& paths);
    // Title rules of the two imports.
    static std::string videoImportTitle(const std::string& fileName);
    static std::string documentImportTitle(const std::string& fileName);

    // Table.
    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, const ui::IndexPath&) override;
    // The archive the rows come from and changes go to: the library's.
    virtual std::string listArchivePath() const { return localResourceFilePath; }
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return rowHeight; }

    // Listeners.
    void transfer(const std::any& event) override;
    void playerFinished() override;
    void playPause() override;
    void textFieldChanged(TextFieldEvent event, const std::optional<std::string>& text) override;
    void menuItemSelected(int64_t code, const std::string& title) override;

    std::string localResourceFilePath;
    SortDirection sortDirection = SortDirection::DESC;
    VxFileModelList dataArray;
    VxFileModelList allDataArray;
    std::shared_ptr<BottomMenuView> bottomMenu;
    std::optional<int64_t> currentCellIndex;
    std::optional<int64_t> playCellIndex;
    int64_t selectIndex = -1;
    MediaPageType pageType = MediaPageType::Manage;
    std::optional<std::string> notificationName;
    // The last photo picker opened from the import menu.
    std::shared_ptr<ui::PhotoPickerController> picker;
    std::shared_ptr<BottomMenuView> itemBottomMenu;
    std::function<void(const VxFileModelPtr&)> audioSelected;
    // After each import from the import menu (the Library tab counts them).
    std::function<void()> onImported;

    std::shared_ptr<QueryTextField> searchField;
    std::shared_ptr<ui::Label> titleTextLabel;
    std::shared_ptr<ui::Button> sortBtn;
    std::shared_ptr<ui::Button> importBtn;
    std::shared_ptr<ui::TableView> tableView;
    std::shared_ptr<ui::Button> menuBackBtnView;

protected:
    std::shared_ptr<VxMediaListController> self();
    virtual void setupNavigationBar();
    virtual void setupViews();
    void setupPlayBarHooks();
    void reloadTable();
    void reloadRow(int64_t row);
    bool isRow(std::optional<int64_t> row) const;
    VxListMediaCell* visibleCell(int64_t row) const;
    virtual void choose(bool checked, int64_t row);
    void close();
    void presentInNavigation(const std::shared_ptr<ui::ViewController>& page);
    // What a row menu's code does to the item (edit, delete, rename, ringtone, share, WiFi
    // transfer, sound effects, format conversion).
    void runItemCode(int64_t code, const std::string& title, const VxFileModelPtr& item);
    // Places a row menu at the bottom of the list's view and shows it for the row's item.
    void showRowMenu(BottomMenuView& menu, int64_t row);

private:
    void setupImportMenu();
    void openPhotoPicker();
    void openDocumentPicker();
    void addImported(const VxFileModelPtr& item);
};
