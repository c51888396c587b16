/*
 * Shows a saved archive of works as a table, with a search field, a sort button and, outside
 * Manage, an import button. setupData fills the lists, cellForRow draws from dataArray, and choose
 * keeps a single checked row in selectIndex, which importClick reads later. A row's menu works
 * through currentCellIndex: showItemActions stores the row, and menuItemSelected uses it when the
 * menu reports a code.
 */
#include "Home/VxWorksListController.h"

#include "Common/VxTools.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/PurperEvent.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxMenuController.h"
#include "Home/VxAudioCell.h"
#include "ScreenBase/Navigator.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/controllers/NavigationController.h"

#include <algorithm>

VxWorksListController::VxWorksListController(ProductPageType type)
    : productFilePath(VxCacheManager::myProductArchivePath()), pageType(type)
{
}

BtnDataList VxWorksListController::itemMenuRows()
{
    // The library item menu without the WiFi transfer row.
    BtnDataList rows;
    // Both codes are filtered out here; the remaining rows keep the library menu's order.
    for (const auto& row : VxMenuController::itemMoreMenuRows())
        if (row->code != 49 && row->code != 99) rows.push_back(row);
    return rows;
}

void VxWorksListController::setupNavigationBar()
{
    setTitle("作品集");
    setBackButton(ui::Image::named("cm_back"));
    auto f = titleLabel->frame();
    titleLabel->setFrame(ui::Rect(0, 0, screenWidth(), f.height()));
}

void VxWorksListController::setupViews()
{
    const double W = screenWidth();
    const double H = screenHeight();
    const double T = tabBarHeight();
    const double B = bottomSafeHeight();

    searchField = ui::make<QueryTextField>(ui::Rect(pageMargin, 15, W - 30, 50));
    searchField->setPlaceholder(localizedString("按名称搜索"));
    searchField->delegate = self();
    view().addSubview(searchField);

    titleTextLabel = ui::make<ui::Label>(ui::Rect(pageMargin, 75, 120, 50));
    titleTextLabel->setText("作品列表");
    titleTextLabel->setTextAlignment(ui::TextAlignment::Left);
    titleTextLabel->setFont(ui::Font::named("PingFangSC-Regular", 16));
    titleTextLabel->setTextColor(
        colorFromHex(VxDarkUtils::shared().isDark() ? "#FEFEFE" : "#222222"));
    view().addSubview(titleTextLabel);

    // The buttons belong to views this controller owns, so their handlers hold it weakly and do
    // nothing once it is gone.
    std::weak_ptr<VxWorksListController> weak =
        std::static_pointer_cast<VxWorksListController>(self());
    sortBtn = ui::make<ui::Button>(ui::Rect(W - 65, 75, 50, 50));
    sortBtn->setImage(ui::Image::named("sort_desc"));
    sortBtn->setImage(ui::Image::named("sort_desc"), ui::StateSelected);
    sortBtn->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto list = weak.lock()) list->sortClick();
    });
    view().addSubview(sortBtn);

    // The table starts at 135, 10 below the heading row that ends at 75 + 50 = 125. This height is
    // a first estimate; viewDidLayoutSubviews replaces it from the visible bottom.
    double tableHeight = H - T - B - 135;
    if (pageType != ProductPageType::Manage) {
        importBtn = ui::make<ui::Button>(ui::Rect(pageMargin, H - T - 80, W - 30, 50));
        importBtn->setTitle("导入");
        importBtn->setTitleColor(colorFromHex("#FFFFFF"));
        importBtn->titleLabel().setFont(ui::Font::system(15));
        importBtn->setBackgroundColor(colorFromHex("#414141"));
        importBtn->layer().setCornerRadius(8);
        importBtn->setClipsToBounds(true);
        importBtn->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            if (auto list = weak.lock()) list->importClick();
        });
        view().addSubview(importBtn);
        tableHeight -= 50;
    }

    tableView = ui::make<ui::TableView>(ui::Rect(pageMargin, 135, W - 30, tableHeight));
    tableView->separatorStyle = ui::SeparatorStyle::None;
    tableView->rowHeight = rowHeight;
    tableView->setBackgroundColor(ui::Color::clear());
    tableView->setClipsToBounds(true);
    tableView->allowsSelection = false;
    tableView->registerCell<VxAudioCell>(VxAudioCell::reuseIdentifier);
    tableView->setDataSource(self());
    tableView->setDelegate(self());
    view().addSubview(tableView);
    setupPlayBarHooks();
}

void VxWorksListController::viewDidLayoutSubviews()
{
    VxMediaListController::viewDidLayoutSubviews();
    // A layout pass can come before setupViews has made the table, and there is nothing to place
    // then.
    if (!tableView) return;
    const double bottom = visibleBottom();
    double listBottom = bottom;
    if (importBtn) {
        ui::Rect f = importBtn->frame();
        // The button is 50 high, so 30 stay free beneath it. With a visible bottom of 700 it sits
        // at 620 and the table, starting at 135, becomes 485 high; without the button the table
        // gets 565.
        f.origin.y = bottom - 80;
        if (f != importBtn->frame()) importBtn->setFrame(f);
        listBottom = f.minY();
    }
    ui::Rect t = tableView->frame();
    t.size.height = std::max(0.0, listBottom - t.minY());
    // The frame is assigned only when it differs, so a pass that changes nothing does not set off
    // further layout work.
    if (t != tableView->frame()) tableView->setFrame(t);
}

void VxWorksListController::setupData()
{
    auto works = VxCacheManager::shared().loadFileModels(productFilePath);
    if (!works) {
        dataArray.clear();
        reloadTable();
        return;
    }
    // The archive may hold null entries, and they are erased only after this loop, so the test on
    // work is needed here.
    for (auto& work : *works)
        if (work && work->filePath) work->filePath = rootedDocumentPath(*work->filePath);
    std::erase(*works, nullptr);
    // The copy must come before the move, which empties the loaded list. Both lists then refer to
    // the same models, so a change to a work shows in either one.
    allDataArray = *works;
    dataArray = std::move(*works);
    reloadTable();
}

std::shared_ptr<ui::TableViewCell> VxWorksListController::cellForRow(ui::TableView& table,
                                                                     const ui::IndexPath& path)
{
    auto cell =
        std::static_pointer_cast<VxAudioCell>(table.dequeueReusableCell(VxAudioCell::reuseIdentifier));
    cell->pageType = int(pageType);
    // A row outside dataArray gets a cell without new data rather than an out-of-range read.
    if (isRow(path.row)) cell->setCellData(dataArray[path.row], path);
    cell->delegate = self();
    cell->selectionStyle = ui::TableViewCell::SelectionStyle::None;
    cell->contentView().setBackgroundColor(colorFromHex("#1F1F1F"));
    // The check follows the list's choice, also for a reused cell.
    cell->checkBtn->setSelected(pageType != ProductPageType::Manage && path.row == selectIndex);
    return cell;
}

// Keeps at most one row checked. Unchecking sets -1, which importClick reads as no choice. If row
// 2 is chosen and row 5 gets checked, row 2's button is cleared and selectIndex becomes 5. A
// previous row that is off screen has no cell to update; cellForRow sets its button from
// selectIndex when it comes back.
void VxWorksListController::choose(bool checked, int64_t row)
{
    if (!checked) {
        selectIndex = -1;
        return;
    }
    if (selectIndex >= 0 && selectIndex != row)
        if (auto* cell = visibleCell(selectIndex)) cell->checkBtn->setSelected(false);
    selectIndex = row;
}

void VxWorksListController::showItemActions(int64_t row)
{
    if (!isRow(row)) return;
    // The menu reports a code and a title but no row, so the row has to be remembered until
    // menuItemSelected runs.
    currentCellIndex = row;
    // The menu is built on first use and then kept. It starts hidden, and showRowMenu is what
    // brings it up for the row.
    if (!itemBottomMenu) {
        itemBottomMenu = ui::make<BottomMenuView>(itemMenuRows(), true);
        itemBottomMenu->setHidden(true);
        itemBottomMenu->delegate = self();
        view().addSubview(itemBottomMenu);
    }
    showRowMenu(*itemBottomMenu, row);
}

void VxWorksListController::menuItemSelected(int64_t code, const std::string& title)
{
    if (itemBottomMenu) itemBottomMenu->setHidden(true);
    // The list may have changed while the menu was open, so the stored row is checked again before
    // it is dereferenced.
    if (!isRow(currentCellIndex)) return;
    const auto& work = dataArray[*currentCellIndex];
    switch (code) {
    case 1: {
        auto editor = navigator::open(route::Editor{});
        // Without a navigation controller the new editor is neither shown nor given the work.
        // Otherwise it is pushed first and receives the file afterwards.
        if (auto* nav = navigationController()) {
            nav->pushViewController(editor, true);
            if (auto* e = navigator::editorOf(editor)) e->openWithFile(work);
        }
        return;
    }
    default:
        runItemCode(code, title, work);
    }
}

void VxWorksListController::importClick()
{
    if (pageType == ProductPageType::Manage) return;
    // No choice brings a hint, while a chosen row that is no longer in the list is ignored
    // silently by the next test.
    if (selectIndex == -1) return VxCommonHud::showTipsHint(noChoiceHint);
    if (!isRow(selectIndex)) return;
    const auto& work = dataArray[selectIndex];
    auto* nav = navigationController();
    // The separation page receives the listed work itself; nothing is saved to the library on this
    // path.
    if (pageType == ProductPageType::Separator) {
        auto page = navigator::open(route::Separator{work});
        if (nav) nav->pushViewController(page, true);
        return;
    }
    // The copy gets its own index, the current time in seconds, so the work in this list keeps the
    // index it had. The copy is what gets saved, while the notification carries the listed work.
    auto copy = work->deepCopy();
    copy->index = VxTools::nowSeconds();
    VxCacheManager::shared().saveItem(copy, localResourceFilePath);
    if (notificationName) fnd::NotificationCenter::defaultCenter().post(*notificationName, work);
    if (nav) nav->popViewController(false);
}
