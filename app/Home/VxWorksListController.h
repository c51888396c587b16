#pragma once

#include "Home/ProductPageType.h"
#include "Home/VxMediaListController.h"

// The works list: the older works archive "VxMyProductePath.archive", with the media list's
// search, reversal, row playback and row menu. As a picker (`Select`, `Separator`) it copies
// the checked work into the library and posts it, or opens the separation page with it.
// The choice is a row number. Main thread only.
class VxWorksListController : public VxMediaListController
{
public:
    explicit VxWorksListController(ProductPageType pageType);

    std::string productFilePath;
    // Hides the media list's page type: this list is opened with its own.
    ProductPageType pageType = ProductPageType::Manage;

    std::string listArchivePath() const override { return productFilePath; }
    void setupData() override;
    void importClick() override;
    void showItemActions(int64_t row) override;
    void menuItemSelected(int64_t code, const std::string& title) override;
    bool showsRowMenus() const override { return true; }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, const ui::IndexPath&) override;

    // The row menu's entries, in order.
    static BtnDataList itemMenuRows();

protected:
    void setupNavigationBar() override;
    void setupViews() override;
    // Keeps the import button and the list above the tab bar, on any screen.
    void viewDidLayoutSubviews() override;
    void choose(bool checked, int64_t row) override;
};
