#pragma once

#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
class Label;
} // namespace ui

class VxRadioButtonDelegate
{
public:
    virtual ~VxRadioButtonDelegate() = default;
    // The radio with this title became selected.
    virtual void radioSelected(const std::string& title) = 0;
};

// An image radio with its title beside it. Its state is the selected state of radioButton;
// the owner unselects it by turning that off, which tells nobody. Main thread only.
class VxRadioButton : public ui::View
{
public:
    VxRadioButton(std::string title, std::weak_ptr<VxRadioButtonDelegate> delegate, bool selected,
                  const ui::Rect& frame);

    void setupViews() override;
    // A click on an unselected radio selects it and tells the delegate; on a selected one it
    // does nothing.
    virtual void radioClick();
    ui::Button& radioButton();
    ui::Label& titlelabel();
    bool isSelected() const;

    std::weak_ptr<VxRadioButtonDelegate> delegate;
    std::optional<std::string> title;

private:
    bool initiallySelected = false;
    std::shared_ptr<ui::Button> button;
    std::shared_ptr<ui::Label> label;
};
