#pragma once

#include "Common/Widgets/BottomMenuView.h"
#include "Common/Widgets/VxBaseTableViewCell.h"
#include "Home/QueryTextField.h"
#include "Model/VxProjectModel.h"
#include "ScreenBase/MediaPageType.h"
#include "ScreenBase/VxBaseViewController.h"
#include "Storage/VxCacheManager.h"

#include "foundation/NotificationCenter.h"
#include "ui/scroll/TableView.h"

#include <optional>
#include <string>

namespace ui {
class Button;
class Label;
} // namespace ui

// The saved projects ("VxLocalProjectPath.archive") with a name search and a reversible
// order; a row opens the project in the editor, or a separator project in the stems mixer;
// its menu renames or deletes it. Reloads on "VxReloadProjectNotification". Main thread only.
class VxProjectListController : public VxBaseViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public VxCellDelegate,
                                public VxTextFieldDelegate,
                                public VxMenuDelegate
{
public:
    static constexpr const char* reloadProjectNotification = "VxReloadProjectNotification";
    static constexpr double rowHeight = 81;

    ~VxProjectListController() override;

    void viewDidLoad() override;
    void backAction() override;

    // Reloads both lists from the archive, in stored order.
    void setupData();
    void sortClick();
    // Filters by case-sensitive containment in the name; absent or empty text shows all.
    void searchData(const std::optional<std::string>& text);
    void openProject(int64_t row);
    void renameProject(const std::string& name, const VxProjectModelPtr& project);
    void deleteCurrentProject();

    // Table.
    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, const ui::IndexPath&) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return rowHeight; }
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;

    // Listeners.
    void transfer(const std::any& event) override;
    void textFieldChanged(TextFieldEvent event, const std::optional<std::string>& text) override;
    void menuItemSelected(int64_t code, const std::string& title) override;

    SortDirection sortDirection = SortDirection::DESC;
    VxProjectModelList dataArray;
    VxProjectModelList allDataArray;
    std::shared_ptr<BottomMenuView> itemBottomMenu;
    std::optional<int64_t> currentCellIndex;
    std::shared_ptr<ui::Label> titleTextLabel;
    std::shared_ptr<ui::Button> sortBtn;
    std::shared_ptr<ui::TableView> tableView;

private:
    std::shared_ptr<VxProjectListController> self();
    void setupViews();
    void makeItemBottomMenu();
    bool isRow(std::optional<int64_t> row) const;
    void reloadTable();
    fnd::NotificationCenter::Token observer{};
    bool observing = false;
};
