#pragma once

#include "Common/Widgets/PurperEvent.h"
#include "Common/Widgets/VxBaseTableViewCell.h"

#include "ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class GestureRecognizer;
}

// One row of the add menu.
struct AddMenuItem
{
    Add_Menu_Code type = Add_Menu_Code::Music;
    std::string title;
    std::string iconName;
};

// The editor's add menu: a faint full-screen layer with a panel of source tiles at the bottom.
// A tile tap hides the menu and reports PurperEvent::addMenuClick with the tile's code through
// the delegate's transfer; a tap outside the panel only hides it. Main thread only.
class AddMenuView : public ui::View
{
public:
    static constexpr double kPanelHeight = 160;

    using View::View;

    // Builds the panel once; the owner fills dataArray first.
    void setupViews() override;
    // One tile per row of dataArray.
    virtual void setupItems();
    virtual void tapSelf(ui::GestureRecognizer& recognizer);
    ui::View& bgView();

    std::vector<AddMenuItem> dataArray;
    std::weak_ptr<VxCellDelegate> delegate;

private:
    void itemTapped(Add_Menu_Code code);
    std::shared_ptr<ui::View> panel;
    std::vector<std::shared_ptr<ui::View>> tiles;
};
