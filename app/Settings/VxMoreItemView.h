#pragma once

#include "Settings/MoreItemType.h"

#include "ui/ImageView.h"
#include "ui/Label.h"

#include <memory>
#include <optional>
#include <string>

// One row of the More page: icon, title (and a subtitle under it when there is one) and an
// arrow; its tag is its type's raw value. The sibling applications' icons keep their own size.
// Make with ui::make<VxMoreItemView>(title, subTitle, imageName, type, frame).
class VxMoreItemView : public ui::View
{
public:
    VxMoreItemView(std::string title, std::string subTitle, std::string imageName,
                   MoreItemType type, const ui::Rect& frame);
    void setupViews() override;

    std::optional<std::string> title;
    std::optional<std::string> subTitle;
    std::optional<std::string> imageName;
    std::optional<MoreItemType> type;

    ui::ImageView& iconIv();
    ui::Label& titleLabel();
    ui::Label& subTitleLabel();

private:
    std::shared_ptr<ui::ImageView> icon;
    std::shared_ptr<ui::Label> label, subLabel;
};
