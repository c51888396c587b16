#pragma once

#include "Common/Widgets/VxBaseTableViewCell.h"
#include "Model/VxPlayListModel.h"

#include <memory>

namespace ui {
class Button;
class Label;
} // namespace ui

// A playlist row: its name, its song count and a more button, which reports
// PurperEvent::showActions with the row. Main thread only.
class VxPlayListCell : public VxBaseTableViewCell
{
public:
    static constexpr const char* reuseIdentifier = "VxPlayListCell";

    void setupViews() override;
    void layoutSubviews() override;
    // Shows a VxPlayListModelPtr; any other data leaves the row as it was.
    void setCellData(const std::any& data, const ui::IndexPath& indexPath) override;
    void tapMore();

    VxPlayListModelPtr playList;
    int64_t row = 0;
    std::shared_ptr<ui::View> bgView;
    std::shared_ptr<ui::Label> nameLabel;
    std::shared_ptr<ui::Label> countLabel;
    std::shared_ptr<ui::Button> moreBtn;
};
