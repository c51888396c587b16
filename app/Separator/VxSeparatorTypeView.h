#pragma once

#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class ImageView;
class Label;
} // namespace ui

// One tappable split row of the separation page: an icon, the stem count ("6 Stems"), the list
// of stems and an arrow. Its tag is its stem count. Make with ui::make. Main thread only.
class VxSeparatorTypeView : public ui::View
{
public:
    VxSeparatorTypeView(const ui::Rect& frame, int trackNum, std::string title);
    void setupViews() override;

    std::optional<int> trackNum;
    std::optional<std::string> title;

    ui::View& bgView();
    ui::ImageView& leftMusicImageView();
    ui::Label& numLabel();
    ui::Label& titleLabel();
    ui::ImageView& rightArrowImageView();

private:
    std::shared_ptr<ui::View> background;
    std::shared_ptr<ui::ImageView> icon;
    std::shared_ptr<ui::Label> count;
    std::shared_ptr<ui::Label> stems;
    std::shared_ptr<ui::ImageView> arrow;
};
