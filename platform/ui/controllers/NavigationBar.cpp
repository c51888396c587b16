/*
 * Keeps the bar's subviews in step with the shown item and the current appearance. A new
 * appearance, another item or an edit reported through the item's onChange ends in refresh, which
 * swaps in the item's views and asks for layout and drawing. layoutSubviews then places them below
 * the inset, and draw adds the hairline. setupViews has to run first, since refresh uses the title
 * and back views unchecked.
 */
#include "ui/controllers/NavigationBar.h"

#include "ui/GraphicsContext.h"

namespace ui {

void NavigationBar::setupViews()
{
    title = make<Label>();
    title->setTextAlignment(TextAlignment::Center);
    addSubview(title);
    back = make<Button>();
    back->setTitle("‹");
    back->titleLabel().setFont(Font::system(30));
    back->addTarget(TouchUpInside, [this](Control&) {
        if (onBack) onBack();
    });
    addSubview(back);
    refresh();
}

void NavigationBar::setStandardAppearance(const NavigationBarAppearance& a)
{
    standard = a;
    refresh();
}

void NavigationBar::setScrollEdgeAppearance(std::optional<NavigationBarAppearance> a)
{
    edge = std::move(a);
    refresh();
}

void NavigationBar::setTopInset(double t)
{
    // The controller sets the inset on each of its layout passes; an equal value must not ask for
    // yet another pass.
    if (t == inset) return;
    inset = t;
    setNeedsLayout();
}

void NavigationBar::showItem(NavigationItem* item, bool showBack)
{
    // The item that leaves loses its callback, or its later edits would still refresh this bar.
    if (shown && shown != item) shown->onChange = nullptr;
    shown = item;
    showsBack = showBack;
    if (shown) shown->onChange = [this] { refresh(); };
    refresh();
}

void NavigationBar::refresh()
{
    const NavigationBarAppearance& a = currentAppearance();
    setBackgroundColor(a.backgroundColor);
    title->setTextColor(a.titleColor);
    title->setFont(a.titleFont);
    back->setTitleColor(a.titleColor);
    // The last item's views go first, so an item without a right view leaves no old one behind.
    for (auto* v : {&titleView, &leftView, &rightView}) {
        if (*v) (*v)->removeFromSuperview();
        v->reset();
    }
    title->setText(shown ? shown->title() : "");
    if (shown) {
        titleView = shown->titleView();
        if (auto& l = shown->leftBarButtonItem()) leftView = l->customView;
        if (auto& r = shown->rightBarButtonItem()) rightView = r->customView;
    }
    for (auto& v : {titleView, leftView, rightView})
        if (v) addSubview(v);
    title->setHidden(titleView != nullptr);
    back->setHidden(leftView || !showsBack || (shown && shown->hidesBackButton));
    setNeedsLayout();
    setNeedsDisplay();
}

void NavigationBar::layoutSubviews()
{
    Rect row(0, inset, bounds().width(), kContentHeight);
    // A negative x counts from the right edge: in a row 320 wide, x = -8 and a view 40 wide give
    // 320 - 8 - 40 = 272.
    auto place = [&](View& v, double x) {
        Size s = v.frame().size;
        if (s.width <= 0 || s.height <= 0) s = v.sizeThatFits({row.width(), row.height()});
        v.setFrame(Rect(x < 0 ? row.width() + x - s.width : x, row.midY() - s.height / 2, s.width,
                        s.height));
    };
    double sideWidth = 8;
    if (leftView) {
        place(*leftView, 8);
        sideWidth = std::max(sideWidth, leftView->frame().maxX());
    }
    back->setFrame(Rect(8, row.y(), 44, row.height()));
    if (!back->isHidden()) sideWidth = std::max(sideWidth, 52.0);
    if (rightView) {
        place(*rightView, -8);
        sideWidth = std::max(sideWidth, row.width() - rightView->frame().x());
    }
    if (titleView) {
        Size s = titleView->frame().size;
        titleView->setFrame(
            Rect(row.midX() - s.width / 2, row.midY() - s.height / 2, s.width, s.height));
    }
    // The wider side is kept free on both sides, so the title stays centred: 52 for the back
    // button and 48 on the right leave 320 - 2 * 52 = 216.
    double w = std::max(0.0, row.width() - 2 * sideWidth);
    title->setFrame(Rect(row.midX() - w / 2, row.y(), w, row.height()));
}

void NavigationBar::draw(GraphicsContext& ctx, const Rect&)
{
    const auto& shadow = currentAppearance().shadowColor;
    if (!shadow || shadow->isClear()) return;
    ctx.setFillColor(*shadow);
    ctx.fillRect(Rect(0, bounds().height() - 0.5, bounds().width(), 0.5));
}

} // namespace ui
