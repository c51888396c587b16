/*
 * Builds a one-button bar and pins it to the bottom of a window. The free functions attach and
 * detach it, and the bar itself only lays out its button and passes on taps.
 */
#include "ui/text/InputAccessoryBar.h"

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Window.h"

namespace ui {

InputAccessoryBar::InputAccessoryBar(std::string title, std::function<void()> action)
    : View(Rect(0, 0, 320, kHeight)), buttonTitle(std::move(title)), onTap(std::move(action))
{
}

void InputAccessoryBar::setupViews()
{
    setBackgroundColor(Color::fromRgb(0xF7F7F7));
    doneButton = make<Button>(Rect(0, 0, 64, kHeight));
    doneButton->setTitle(buttonTitle);
    doneButton->setTitleColor(Color::systemBlue());
    doneButton->titleLabel().setFont(Font::system(17));
    // The bar owns the button, and the button owns this callback, so a strong pointer here would
    // keep the bar alive for ever.
    std::weak_ptr<InputAccessoryBar> weak =
        std::static_pointer_cast<InputAccessoryBar>(sharedFromThis());
    doneButton->addTarget(TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock(); self && self->onTap) self->onTap();
    });
    addSubview(doneButton);
}

// Leaves a margin of 8: at width 320 the button runs from 248 to 312.
void InputAccessoryBar::layoutSubviews()
{
    // The flexible space takes what the button leaves.
    doneButton->setFrame(Rect(bounds().width() - 72, 0, 64, kHeight));
}

Size InputAccessoryBar::sizeThatFits(Size size) const
{
    return Size{size.width, kHeight};
}

void showInputAccessory(View& editing, const std::shared_ptr<View>& bar)
{
    Window* window = editing.window();
    if (!bar || !window) return;
    Size fit = bar->sizeThatFits(Size{window->bounds().width(), 0});
    bar->setFrame(
        Rect(0, window->bounds().height() - fit.height, window->bounds().width(), fit.height));
    // Showing it again moves and raises the bar without adding it twice.
    if (bar->superview() != window) window->addSubview(bar);
    window->bringSubviewToFront(bar.get());
}

void hideInputAccessory(const std::shared_ptr<View>& bar)
{
    if (bar) bar->removeFromSuperview();
}

} // namespace ui
