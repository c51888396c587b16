#pragma once

#include "ui/Control.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ui {

// A custom button: per state (normal, highlighted, selected, disabled and their combinations)
// a title, title colour, image and background image; image and title side by side, centred.
// A state without its own value uses the normal one. Titles go through the string table.
class Button : public Control
{
public:
    Button();
    explicit Button(const Rect& frame);

    void setTitle(std::optional<std::string> title, unsigned state = StateNormal);
    void setTitleColor(std::optional<Color> color, unsigned state = StateNormal);
    void setImage(std::shared_ptr<Image> image, unsigned state = StateNormal);
    void setBackgroundImage(std::shared_ptr<Image> image, unsigned state = StateNormal);
    std::optional<std::string> title(unsigned state) const;
    std::optional<Color> titleColor(unsigned state) const;
    std::shared_ptr<Image> image(unsigned state) const;
    std::shared_ptr<Image> backgroundImage(unsigned state) const;
    // What shows now, for the current state.
    std::optional<std::string> currentTitle() const { return title(state()); }
    std::shared_ptr<Image> currentImage() const { return image(state()); }

    Label& titleLabel() { return *label; }
    // A title wider than the button shrinks its font to fit, down to the title label's
    // minimumScaleFactor. Off by default.
    bool adjustsTitleFontSizeToFitWidth() const { return label->adjustsFontSizeToFitWidth; }
    void setAdjustsTitleFontSizeToFitWidth(bool on) { label->setAdjustsFontSizeToFitWidth(on); }
    // While on, setting a title turns on that button's shrink-to-fit (the app's localised titles).
    static void setTitlesShrinkToFitWhenSet(bool on);
    ImageView& imageView() { return *icon; }
    EdgeInsets contentEdgeInsets;
    EdgeInsets titleEdgeInsets;
    EdgeInsets imageEdgeInsets;
    void setContentEdgeInsets(EdgeInsets e);
    // Highlighted buttons without a highlighted image draw their image darker.
    bool adjustsImageWhenHighlighted = true;

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size) const override { return intrinsicContentSize(); }
    void layoutSubviews() override;
    void draw(GraphicsContext& ctx, const Rect& dirty) override;
    void stateDidChange() override;

private:
    template <typename T>
    static std::optional<T> lookup(const std::map<unsigned, T>& m, unsigned state);
    void build();
    void refresh();
    std::map<unsigned, std::string> titles;
    std::map<unsigned, Color> titleColors;
    std::map<unsigned, std::shared_ptr<Image>> images;
    std::map<unsigned, std::shared_ptr<Image>> backgrounds;
    std::shared_ptr<Label> label;
    std::shared_ptr<ImageView> icon;
};

} // namespace ui
