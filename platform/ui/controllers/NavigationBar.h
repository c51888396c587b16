#pragma once

#include "ui/Button.h"
#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/View.h"
#include "ui/controllers/NavigationItem.h"

#include <functional>
#include <memory>
#include <optional>

namespace ui {

// How a navigation bar looks: background, the hairline under it, the title's colour and font.
struct NavigationBarAppearance
{
    Color backgroundColor = Color::white();
    // None: no hairline.
    std::optional<Color> shadowColor = Color::black().withAlpha(0.3);
    Color titleColor = Color::black();
    Font titleFont = Font::system(17, FontWeight::Semibold);
};

// The bar of a navigation stack: the top screen's title (or title view) in the middle, its left
// item (or a back button when it is not the root) and its right item. The top inset (status
// bar) is part of the bar's height; the content row is 44 points below it.
class NavigationBar : public View
{
public:
    static constexpr double kContentHeight = 44;

    const NavigationBarAppearance& standardAppearance() const { return standard; }
    void setStandardAppearance(const NavigationBarAppearance& a);
    // Used instead of the standard one when set (content here never scrolls under the bar).
    const std::optional<NavigationBarAppearance>& scrollEdgeAppearance() const { return edge; }
    void setScrollEdgeAppearance(std::optional<NavigationBarAppearance> a);
    const NavigationBarAppearance& currentAppearance() const { return edge ? *edge : standard; }

    double topInset() const { return inset; }
    void setTopInset(double t);

    // Shows an item; back shows the back button when the item has no left item.
    void showItem(NavigationItem* item, bool back);
    Label& titleLabel() { return *title; }
    Button& backButton() { return *back; }
    std::function<void()> onBack;

    void setupViews() override;
    void layoutSubviews() override;
    void draw(GraphicsContext& ctx, const Rect& dirty) override;

private:
    void refresh();
    NavigationBarAppearance standard;
    std::optional<NavigationBarAppearance> edge;
    double inset = 0;
    NavigationItem* shown = nullptr;
    bool showsBack = false;
    std::shared_ptr<Label> title;
    std::shared_ptr<Button> back;
    std::shared_ptr<View> titleView, leftView, rightView;
};

} // namespace ui
