/*
 * Shows the title, colour and images stored for the current control state in one label and one
 * image view. The setters change a map and then call refresh, as does a state change; refresh
 * resolves the values through lookup, pushes them into the two subviews and asks for layout and
 * drawing. layoutSubviews places image and title as one centred group, and draw paints the
 * background image beneath them.
 */
#include "ui/Button.h"

#include "ui/GraphicsContext.h"

#include <cmath>

namespace ui {

Button::Button()
{
    build();
}

Button::Button(const Rect& frame) : Control(frame)
{
    build();
}

void Button::build()
{
    label = std::make_shared<Label>();
    label->setFont(Font::system(15));
    label->setTextAlignment(TextAlignment::Center);
    label->setLineBreakMode(LineBreakMode::TruncateMiddle);
    icon = std::make_shared<ImageView>();
    icon->setContentMode(ContentMode::Center);
    addSubview(icon);
    addSubview(label);
    refresh();
}

template <typename T>
std::optional<T> Button::lookup(const std::map<unsigned, T>& m, unsigned state)
{
    // An exact match wins. For disabled and selected together, with values only for selected and
    // normal, the exact and disabled lookups miss and the selected value is returned.
    if (auto it = m.find(state); it != m.end()) return it->second;
    // Combined states fall back to their parts (selected before highlighted), then normal.
    for (unsigned part : {unsigned(StateDisabled), unsigned(StateSelected), unsigned(StateHighlighted)})
        if (state & part)
            if (auto it = m.find(part); it != m.end()) return it->second;
    if (auto it = m.find(StateNormal); it != m.end()) return it->second;
    return std::nullopt;
}

namespace {
bool shrinkTitlesWhenSet = false;
}

void Button::setTitlesShrinkToFitWhenSet(bool on)
{
    shrinkTitlesWhenSet = on;
}

void Button::setTitle(std::optional<std::string> t, unsigned s)
{
    // Only ever switches shrinking on: clearing the global flag later leaves buttons already
    // affected as they are.
    if (t && shrinkTitlesWhenSet) label->setAdjustsFontSizeToFitWidth(true);
    if (t) titles[s] = *t;
    else titles.erase(s);
    refresh();
}

void Button::setTitleColor(std::optional<Color> c, unsigned s)
{
    if (c) titleColors[s] = *c;
    else titleColors.erase(s);
    refresh();
}

void Button::setImage(std::shared_ptr<Image> im, unsigned s)
{
    if (im) images[s] = std::move(im);
    else images.erase(s);
    refresh();
}

void Button::setBackgroundImage(std::shared_ptr<Image> im, unsigned s)
{
    if (im) backgrounds[s] = std::move(im);
    else backgrounds.erase(s);
    refresh();
}

std::optional<std::string> Button::title(unsigned s) const
{
    return lookup(titles, s);
}

std::optional<Color> Button::titleColor(unsigned s) const
{
    return lookup(titleColors, s);
}

std::shared_ptr<Image> Button::image(unsigned s) const
{
    // lookup wraps the pointer in an optional; value_or turns a state without any image into a
    // null pointer.
    return lookup(images, s).value_or(nullptr);
}

std::shared_ptr<Image> Button::backgroundImage(unsigned s) const
{
    return lookup(backgrounds, s).value_or(nullptr);
}

void Button::setContentEdgeInsets(EdgeInsets e)
{
    contentEdgeInsets = e;
    refresh();
}

void Button::stateDidChange()
{
    refresh();
}

void Button::refresh()
{
    // The label is null until build has created it.
    if (!label) return;
    unsigned s = state();
    label->setText(title(s).value_or(""));
    label->setTextColor(titleColor(s).value_or(Color::white()));
    auto im = image(s);
    icon->setImage(im);
    // Tests the exact state, not the fallback. A selected and highlighted button that borrows its
    // selected image is still dimmed; one with an image for that combination is not.
    bool dim = (s & StateHighlighted) && adjustsImageWhenHighlighted && !images.count(s);
    icon->setAlpha(dim ? 0.6 : 1);
    icon->setHidden(!im);
    label->setHidden(label->shownText().empty());
    invalidateIntrinsicContentSize();
    setNeedsLayout();
    setNeedsDisplay();
}

// Widths add up because image and title sit side by side, while the taller of the two sets the
// height. A background image acts as a minimum, and the content insets are added after it.
Size Button::intrinsicContentSize() const
{
    Size t = label && !label->shownText().empty() ? label->intrinsicContentSize() : Size{};
    auto im = image(state());
    Size i = im ? im->size() : Size{};
    double w = t.width + i.width + titleEdgeInsets.left + titleEdgeInsets.right +
               imageEdgeInsets.left + imageEdgeInsets.right;
    double h = std::max(t.height + titleEdgeInsets.top + titleEdgeInsets.bottom,
                        i.height + imageEdgeInsets.top + imageEdgeInsets.bottom);
    if (auto bg = backgroundImage(state())) {
        w = std::max(w, bg->size().width);
        h = std::max(h, bg->size().height);
    }
    return {w + contentEdgeInsets.left + contentEdgeInsets.right,
            h + contentEdgeInsets.top + contentEdgeInsets.bottom};
}

void Button::layoutSubviews()
{
    if (!label) return;
    Rect content = bounds().inset(contentEdgeInsets);
    auto im = image(state());
    Size i = im ? im->size() : Size{};
    bool hasTitle = !label->shownText().empty();
    Size t = hasTitle ? label->intrinsicContentSize() : Size{};
    // The title shrinks to what the image leaves.
    t.width = std::min(t.width, std::max(0.0, content.width() - i.width));
    // With 100 points of content, a 20 point image and a 90 point title, the title is cut to 80
    // and the group fills the width. With 30 and 40 the group is 70 wide and starts 15 points in.
    double total = i.width + t.width;
    double x = content.midX() - total / 2;
    Rect imageFrame(x, content.midY() - i.height / 2, i.width, i.height);
    Rect titleFrame(x + i.width, content.midY() - t.height / 2, t.width, t.height);
    // These insets are applied after centring, so they adjust each part on its own without moving
    // the other.
    icon->setFrame(imageFrame.inset(imageEdgeInsets));
    label->setFrame(titleFrame.inset(titleEdgeInsets));
}

void Button::draw(GraphicsContext& ctx, const Rect&)
{
    if (auto bg = backgroundImage(state())) ctx.drawImage(*bg, bounds());
}

} // namespace ui
