#pragma once

#include "ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {

class Button;

// The bar shown above the keyboard of a text view: a flexible space and one plain button at
// the right. Without an on-screen keyboard it stands at the bottom of the window while the view
// edits (TextView::inputAccessoryView).
class InputAccessoryBar : public View
{
public:
    static constexpr double kHeight = 44;

    // `title` is shown through the string table.
    InputAccessoryBar(std::string title, std::function<void()> action);
    void setupViews() override;
    void layoutSubviews() override;
    // The bar's width, kHeight high.
    Size sizeThatFits(Size size) const override;

    Button& button() { return *doneButton; }

private:
    std::string buttonTitle;
    std::function<void()> onTap;
    std::shared_ptr<Button> doneButton;
};

// Puts `bar` at the bottom of the window of `editing` (above every screen), or takes it away.
void showInputAccessory(View& editing, const std::shared_ptr<View>& bar);
void hideInputAccessory(const std::shared_ptr<View>& bar);

} // namespace ui
