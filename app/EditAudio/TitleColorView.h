#pragma once

#include "ui/View.h"

#include <memory>
#include <string>

namespace ui {
class Label;
}

// A small colour swatch with a title beside it, as a legend entry. Make with
// ui::make<TitleColorView>(title, colourHex, frame). Main thread only.
class TitleColorView : public ui::View
{
public:
    TitleColorView(std::string title, std::string colorHex, const ui::Rect& frame);
    void setupViews() override;

    std::shared_ptr<ui::View> colorView;
    std::shared_ptr<ui::Label> titleLabel;

private:
    std::string title;
    std::string colorHex;
};
