#pragma once

#include "ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
class Label;
class ViewController;
} // namespace ui

// Title bar of modally presented pages: back button on the left, centred title, optional
// bottom divider (hidden at first). Make with ui::make<VxTitleView>(frame, title, screen).
class VxTitleView : public ui::View
{
public:
    VxTitleView(const ui::Rect& frame, std::optional<std::string> title,
                std::weak_ptr<ui::ViewController> parentController);

    void setupViews() override;
    // backClicked when set, else dismisses the parent screen (animated).
    virtual void backAction();

    std::weak_ptr<ui::ViewController> parentController; // weak: the bar lives in that screen
    std::optional<std::string> title;
    std::function<void()> backClicked;

    ui::Button& backBtn();
    ui::View& dividerView();
    ui::Label& titleLabel();

private:
    std::shared_ptr<ui::Button> back;
    std::shared_ptr<ui::View> divider;
    std::shared_ptr<ui::Label> label;
};
