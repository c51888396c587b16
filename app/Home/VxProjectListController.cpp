/*
 * Lists the stored projects and opens, renames, deletes and searches them. `allDataArray` holds
 * the loaded projects and `dataArray` the rows on show; row numbers, including the one remembered
 * for the menu, refer to `dataArray`. A rename or delete writes to the archive first and then
 * posts the reload notification, whose observer calls setupData() to read everything back. Both
 * lists share the same project objects, so a project found in one can be looked up by pointer in
 * the other.
 */
#include "Home/VxProjectListController.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/PurperEvent.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxCommonWidget.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Home/VxListRows.h"
#include "Home/VxProjectListItemView.h"
#include "ScreenBase/Navigator.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/controllers/NavigationController.h"

#include <algorithm>

namespace {

std::shared_ptr<BtnData> menuRow(const char* name, const char* icon, int64_t code)
{
    auto b = std::make_shared<BtnData>();
    b->name = name;
    b->icon = icon;
    b->code = code;
    return b;
}

void postProjectReload()
{
    fnd::NotificationCenter::defaultCenter().post(VxProjectListController::reloadProjectNotification);
}

// Whether a separator project can feed the stems mixer: a song and a track of stems.
bool feedsMixer(const VxProjectModel& project)
{
    // Expects the song first in track 0 and at least one stem in track 1. A single track, an empty
    // one or a null song makes the answer false.
    const auto& tracks = project.trackDataArray;
    return tracks.size() >= 2 && !tracks[0].empty() && tracks[0][0] && !tracks[1].empty();
}

} // namespace

VxProjectListController::~VxProjectListController()
{
    // backAction() may already have removed the observer and cleared the flag, so it is tested to
    // avoid a second removal.
    if (observing) fnd::NotificationCenter::defaultCenter().removeObserver(observer);
}

std::shared_ptr<VxProjectListController> VxProjectListController::self()
{
    // shared_from_this() needs an object already owned by a shared_ptr, so this must not be called
    // from a constructor or the destructor.
    return std::static_pointer_cast<VxProjectListController>(shared_from_this());
}

void VxProjectListController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    setTitle("项目");
    setBackButton(ui::Image::named("icon_close"));
    auto f = titleLabel->frame();
    titleLabel->setFrame(ui::Rect(80, 0, screenWidth() - 160, f.height()));
    view().setBackgroundColor(colorFromHex("#1F1F1F"));
    // The data is loaded before the table exists. reloadTable() allows for that, and the new table
    // then finds its rows ready.
    setupData();
    setupViews();
    std::weak_ptr<VxProjectListController> weak = self();
    observer = fnd::NotificationCenter::defaultCenter().addObserver(
        reloadProjectNotification, weak, [weak](const fnd::Notification&) {
            // A reload puts all projects back in `dataArray`, so a search in effect is dropped.
            if (auto list = weak.lock()) list->setupData();
        });
    observing = true;
}

void VxProjectListController::setupViews()
{
    const double W = screenWidth();
    const double H = screenHeight();
    std::weak_ptr<VxProjectListController> weak = self();

    auto search = ui::make<QueryTextField>(ui::Rect(pageMargin, 15, W - 30, 50));
    search->setPlaceholder(localizedString("按名称搜索"));
    search->delegate = weak;
    view().addSubview(search);

    titleTextLabel = ui::make<ui::Label>(ui::Rect(pageMargin, 75, W - 80, 50));
    titleTextLabel->setText("项目列表");
    titleTextLabel->setTextAlignment(ui::TextAlignment::Left);
    titleTextLabel->setFont(ui::Font::named("PingFangSC-Regular", 16));
    titleTextLabel->setTextColor(
        colorFromHex(VxDarkUtils::shared().isDark() ? "#FEFEFE" : "#222222"));
    view().addSubview(titleTextLabel);

    sortBtn = ui::make<ui::Button>(ui::Rect(W - 15 - 50, 75, 50, 50));
    sortBtn->setImage(ui::Image::named("sort_desc"));
    sortBtn->setImage(ui::Image::named("sort_desc"), ui::StateSelected);
    sortBtn->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto list = weak.lock()) list->sortClick();
    });
    view().addSubview(sortBtn);

    // The height leaves out the 135 above the table and the bars below it. With a screen of 800, a
    // tab bar of 49 and a bottom inset of 34 it is 582, so the table ends at 717.
    tableView = ui::make<ui::TableView>(
        ui::Rect(pageMargin, 135, W - 30, H - tabBarHeight() - bottomSafeHeight() - 135));
    tableView->separatorStyle = ui::SeparatorStyle::None;
    tableView->rowHeight = rowHeight;
    tableView->setBackgroundColor(ui::Color::clear());
    tableView->setClipsToBounds(true);
    tableView->registerCell<VxProjectListItemView>(VxProjectListItemView::reuseIdentifier);
    tableView->setDataSource(self());
    tableView->setDelegate(self());
    view().addSubview(tableView);
}

void VxProjectListController::setupData()
{
    auto projects = VxCacheManager::shared().loadProjects();
    if (!projects) {
        // Without a readable archive no project is stored: a later delete must not write back
        // projects that are gone.
        dataArray.clear();
        allDataArray.clear();
    } else {
        // Null entries are removed here so that the rest of the class can use a listed project
        // without testing it.
        std::erase(*projects, nullptr);
        // Only the pointers are copied, so a change made to a project through one list is seen in
        // the other.
        allDataArray = *projects;
        dataArray = std::move(*projects);
    }
    reloadTable();
}

void VxProjectListController::reloadTable()
{
    if (tableView) tableView->reloadData();
}

bool VxProjectListController::isRow(std::optional<int64_t> row) const
{
    return row && *row >= 0 && size_t(*row) < dataArray.size();
}

void VxProjectListController::sortClick()
{
    vxlist::flipOrder<VxProjectListController>(*this, self(),
                                               &VxProjectListController::reloadTable);
}

void VxProjectListController::textFieldChanged(TextFieldEvent event,
                                               const std::optional<std::string>& text)
{
    vxlist::searchOnChange<VxProjectListController>(
        "VxProjectListController", self(), &VxProjectListController::searchData, event, text);
}

void VxProjectListController::searchData(const std::optional<std::string>& text)
{
    // The search starts from the full list each time and not from the rows on show, so shortening
    // the text brings rows back. The accessor returns a reference to avoid copying every name.
    dataArray = vxlist::rowsMatching(
        allDataArray, text, [](const auto& project) -> const auto& { return project.name; });
    reloadTable();
}

int VxProjectListController::numberOfRows(ui::TableView&, int)
{
    return int(dataArray.size());
}

std::shared_ptr<ui::TableViewCell> VxProjectListController::cellForRow(ui::TableView& table,
                                                                       const ui::IndexPath& path)
{
    auto cell = std::static_pointer_cast<VxProjectListItemView>(
        table.dequeueReusableCell(VxProjectListItemView::reuseIdentifier));
    // Cells are reused, so a path outside the rows leaves the cell with its former content instead
    // of reading past the end.
    if (isRow(path.row)) cell->setCellData(dataArray[path.row], path);
    cell->delegate = self();
    cell->contentView().setBackgroundColor(colorFromHex("#1F1F1F"));
    return cell;
}

void VxProjectListController::didSelectRow(ui::TableView&, const ui::IndexPath& path)
{
    openProject(path.row);
}

void VxProjectListController::openProject(int64_t row)
{
    if (!isRow(row)) return;
    auto* nav = navigationController();
    if (!nav) return;
    const auto& project = dataArray[row];
    // A separator project without its song or stems is only noted in the log here; it then passes
    // the next test and opens in the editor.
    if (project->projectType == ProjectType::separator && !feedsMixer(*project))
        fnd::log("VxProjectListController: separator project without its song and stems, "
                 "opened in the editor");
    if (project->projectType == ProjectType::separator && feedsMixer(*project)) {
        nav->pushViewController(navigator::open(route::SeparatorMix{project}), true);
        return;
    }
    auto editor = navigator::open(route::Editor{});
    nav->pushViewController(editor, true);
    if (auto* e = navigator::editorOf(editor)) e->openWithProject(project);
}

void VxProjectListController::transfer(const std::any& event)
{
    // The pointer form of any_cast gives null for another type instead of throwing, so unrelated
    // events are ignored.
    const auto* e = std::any_cast<PurperEvent>(&event);
    if (!e || e->kind != PurperEvent::Case::showActions) return;
    currentCellIndex = e->row;
    // The menu is built once, on first use. The row is stored before it is shown because
    // menuItemSelected() receives only the code.
    if (!itemBottomMenu) makeItemBottomMenu();
    itemBottomMenu->setHidden(false);
}

void VxProjectListController::makeItemBottomMenu()
{
    itemBottomMenu = ui::make<BottomMenuView>(
        BtnDataList{menuRow("重命名", "menu_rename", 3), menuRow("删除", "menu_delete", 2),
                    menuRow("取消", "icon_close", 99)},
        true);
    itemBottomMenu->setHidden(true);
    itemBottomMenu->delegate = self();
    view().addSubview(itemBottomMenu);
}

void VxProjectListController::menuItemSelected(int64_t code, const std::string&)
{
    if (itemBottomMenu) itemBottomMenu->setHidden(true);
    // The row may have gone since the menu was opened, for example after a reload. Code 99 has no
    // branch below, so it only hides the menu.
    if (!isRow(currentCellIndex)) return;
    auto project = dataArray[*currentCellIndex];
    std::weak_ptr<VxProjectListController> weak = self();
    if (code == 2) {
        // Confirming calls deleteCurrentProject(), which checks the remembered row again at that
        // moment. The rename below carries the project itself instead.
        present(VxCommonWidget::makeOkCancelAlert(
                    "确定删除", "",
                    [weak](const ui::AlertAction&) {
                        if (auto list = weak.lock()) list->deleteCurrentProject();
                    },
                    [](const ui::AlertAction&) {}),
                true);
    } else if (code == 3) {
        const std::string name = project->name.value_or("");
        present(VxCommonWidget::makeTextInputAlert(
                    "重命名", name, name,
                    [weak, project](const std::string& text) {
                        if (auto list = weak.lock()) list->renameProject(text, project);
                    },
                    [](const ui::AlertAction&) {}),
                true);
    }
}

void VxProjectListController::renameProject(const std::string& name,
                                            const VxProjectModelPtr& project)
{
    if (!project || name.empty()) return;
    project->name = name;
    if (isRow(currentCellIndex)) dataArray[*currentCellIndex] = project;
    // The save must come before the notification: setupData() reads the archive again, and with
    // the old contents the former name would return.
    VxCacheManager::shared().saveProject(project);
    postProjectReload();
}

void VxProjectListController::deleteCurrentProject()
{
    if (!isRow(currentCellIndex)) return;
    auto project = dataArray[*currentCellIndex];
    dataArray.erase(dataArray.begin() + *currentCellIndex);
    // After a search the row number does not fit the full list, so the project is found there by
    // pointer.
    if (auto it = std::find(allDataArray.begin(), allDataArray.end(), project);
        it != allDataArray.end())
        allDataArray.erase(it);
    // The full list is written, not the rows on show. If a search shows two of five projects and
    // one is deleted, four are stored and the hidden ones survive.
    VxCacheManager::shared().saveProjectArray(allDataArray,
                                              VxCacheManager::localProjectArchivePath());
    postProjectReload();
}

void VxProjectListController::backAction()
{
    // With more than one controller on the stack there is a screen to go back to. As the only one,
    // or without a navigation screen, the list is dismissed instead.
    if (auto* nav = navigationController(); nav && nav->viewControllers().size() > 1) {
        nav->popViewController(true);
        return;
    }
    std::weak_ptr<VxProjectListController> weak = self();
    dismiss(true, [weak] {
        auto list = weak.lock();
        if (!list) return;
        // The rows are emptied only once the dismissal has finished. The observer goes too, so a
        // later notification does not fill them again, and clearing the flag keeps the destructor
        // from removing it twice.
        list->dataArray.clear();
        list->allDataArray.clear();
        if (list->observing) fnd::NotificationCenter::defaultCenter().removeObserver(list->observer);
        list->observing = false;
        list->reloadTable();
    });
}
