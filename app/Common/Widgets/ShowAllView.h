#pragma once

#include "ui/View.h"

namespace ui {
class ImageView;
class Label;
} // namespace ui

// "全部显示" with a right arrow, at the end of a section title row.
class ShowAllView : public ui::View
{
public:
    using View::View;

    void setupViews() override;
    // Recolours the label for the current theme.
    void updateMode();

    ui::Label& showAllLabel();
    ui::ImageView& rightIcon();

private:
    std::shared_ptr<ui::Label> label;
    std::shared_ptr<ui::ImageView> icon;
};
