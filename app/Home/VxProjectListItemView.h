#pragma once

#include "Common/Widgets/VxBaseTableViewCell.h"
#include "Model/VxProjectModel.h"

#include <optional>

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

// A project list row: the project's picture (or "p_audio") in 80 by 60, its name, and a more
// button that reports `showActions` with the row. Main thread only.
class VxProjectListItemView : public VxBaseTableViewCell
{
public:
    static constexpr const char* reuseIdentifier = "VxProjectListItemView";

    void setupViews() override;
    void layoutSubviews() override;
    // Shows a VxProjectModelPtr; any other data leaves the row as it was.
    void setCellData(const std::any& data, const ui::IndexPath& indexPath) override;
    void tapMore();

    std::optional<ui::IndexPath> indexPath;
    std::shared_ptr<ui::View> bgView;
    std::shared_ptr<ui::ImageView> iconView;
    std::shared_ptr<ui::Label> nameLabel;
    std::shared_ptr<ui::Button> moreBtn;
};
