#pragma once

#include "ui/View.h"

#include <optional>
#include <string>

namespace ui {
class ImageView;
class Label;
} // namespace ui

// One tile of the video source menu: icon, title and subtitle on a dark rounded tile.
// Make with ui::make<VideoMenuItemTypeView>(frame, iconName, title, subTitle).
class VideoMenuItemTypeView : public ui::View
{
public:
    VideoMenuItemTypeView(const ui::Rect& frame, std::optional<std::string> iconName,
                          std::optional<std::string> title, std::optional<std::string> subTitle);

    void setupViews() override;

    std::optional<std::string> iconName;
    std::optional<std::string> title;
    std::optional<std::string> subTitle;

    ui::ImageView& iconIv();
    ui::Label& titleLabel();
    ui::Label& subTitleLabel();

private:
    std::shared_ptr<ui::ImageView> icon;
    std::shared_ptr<ui::Label> titleView;
    std::shared_ptr<ui::Label> subTitleView;
};
