/*
 * Shows one screen at a time above a bar with a button for each tab. The selected index is the
 * state the rest follows: the bar highlights that button, layoutContainer sizes that screen, and
 * visibleChildren reports only it. A tap goes through selectFromBar, which asks the delegate,
 * while setSelectedIndex switches without asking. Before the view loads only the list and the
 * index are kept; viewDidLoad then builds the bar from them.
 */
#include "ui/controllers/TabBarController.h"

#include "ui/GraphicsContext.h"
#include "ui/Image.h"
#include "ui/Strings.h"
#include "ui/Text.h"
#include "ui/app/DeviceProfile.h"

namespace ui {

namespace {
// Height of the button row at the top of the bar; a taller bar keeps the rest free below it.
constexpr double kItemRow = 49;
}

void TabBarButton::draw(GraphicsContext& ctx, const Rect&)
{
    TabBarItem& item = screen->tabBarItem();
    bool on = isSelected();
    Rect b = bounds();
    // A selected tab without a selected image falls back to the normal one.
    auto picture = on && item.selectedImage() ? item.selectedImage() : item.image();
    std::optional<Color> tint = on ? look->selectedIconColor : look->normalIconColor;
    if (picture) {
        if (tint) picture = picture->tinted(*tint);
        Size s = picture->size();
        // Fits the icon into a 28 point box and never enlarges it: 56 by 40 gives min(0.5, 0.7) =
        // 0.5, so 28 by 20, drawn at y = 5 + 4 = 9. The lower bound of 1 avoids dividing by zero.
        double scale =
            std::min(1.0, std::min(28 / std::max(s.width, 1.0), 28 / std::max(s.height, 1.0)));
        Size d{s.width * scale, s.height * scale};
        ctx.drawImage(*picture,
                      Rect(b.midX() - d.width / 2, 5 + (28 - d.height) / 2, d.width, d.height));
    }
    TextStyle style;
    style.font = Font::system(10, FontWeight::Medium);
    style.alignment = TextAlignment::Center;
    ctx.drawText(localizedText(item.title()), Rect(0, 35, b.width(), 13), style,
                 on ? look->selectedTitleColor : look->normalTitleColor);
}

void TabBar::setAppearance(const TabBarAppearance& a)
{
    look = a;
    setBackgroundColor(look.backgroundColor);
    for (auto& b : items)
        b->setNeedsDisplay();
}

void TabBar::layoutSubviews()
{
    // No tabs would mean dividing by zero below.
    if (items.empty()) return;
    double w = bounds().width() / double(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        items[i]->setFrame(Rect(w * i, 0, w, kItemRow));
}

TabBar& TabBarController::tabBar()
{
    loadViewIfNeeded();
    return *bar;
}

void TabBarController::viewDidLoad()
{
    bar = make<TabBar>();
    // Applies the bar's own appearance once, because setAppearance is what passes the background
    // colour on to the view.
    bar->setAppearance(bar->appearance());
    view().addSubview(bar);
    rebuildBar();
    if (auto* vc = selectedViewController()) view().insertSubviewBelow(vc->viewPtr(), bar.get());
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> list)
{
    ViewController* before = selectedViewController();
    // Read before the screens are taken out, so the old selection gets its disappearing calls and
    // the new one its appearing calls under the same condition.
    bool shown = isVisible() || isBeingShown();
    for (auto& c : tabs) {
        if (shown && c.get() == before) c->beginAppearanceTransition(false, false);
        if (c->isViewLoaded() && c->view().superview() == (isViewLoaded() ? &view() : nullptr))
            c->view().removeFromSuperview();
        // The callback holds a plain pointer to a button that rebuildBar is about to drop.
        c->tabBarItem().onChange = nullptr;
        c->removeFromParent();
        if (shown && c.get() == before) c->endAppearanceTransition();
    }
    tabs.clear();
    for (auto& c : list)
        if (c) {
            addChild(c);
            tabs.push_back(c);
        }
    // A new list starts at its first tab, even when the screen selected before is in it again.
    selected = 0;
    rebuildBar();
    if (!isViewLoaded()) return;
    if (auto* vc = selectedViewController()) {
        view().insertSubviewBelow(vc->viewPtr(), bar.get());
        view().setNeedsLayout();
        if (shown) {
            vc->beginAppearanceTransition(true, false);
            vc->endAppearanceTransition();
        }
    }
}

ViewController* TabBarController::selectedViewController() const
{
    return selected < tabs.size() ? tabs[selected].get() : nullptr;
}

void TabBarController::setSelectedIndex(size_t index)
{
    if (index >= tabs.size() || index == selected) return;
    ViewController* from = selectedViewController();
    ViewController* to = tabs[index].get();
    // Set before the layout below, since layoutContainer sizes whichever screen is selected.
    selected = index;
    refreshBar();
    if (!isViewLoaded()) return;
    bool shown = isVisible() || isBeingShown();
    if (shown) {
        from->beginAppearanceTransition(false, false);
        to->beginAppearanceTransition(true, false);
    }
    from->view().removeFromSuperview();
    view().insertSubviewBelow(to->viewPtr(), bar.get());
    to->view().setNeedsLayout();
    view().setNeedsLayout();
    // The new screen has its final frame before its appearance ends.
    view().layoutIfNeeded();
    if (shown) {
        from->endAppearanceTransition();
        to->endAppearanceTransition();
    }
}

void TabBarController::selectFromBar(size_t index)
{
    if (index >= tabs.size()) return;
    auto d = delegate.lock();
    if (d && !d->shouldSelect(*this, *tabs[index])) return;
    // Does nothing for the tab already selected, yet the delegate still hears of the tap through
    // didSelect.
    setSelectedIndex(index);
    if (d) d->didSelect(*this, *tabs[index]);
}

std::vector<ViewController*> TabBarController::visibleChildren() const
{
    if (auto* vc = selectedViewController()) return {vc};
    return {};
}

void TabBarController::rebuildBar()
{
    if (!bar) return;
    for (auto& b : bar->items)
        b->removeFromSuperview();
    bar->items.clear();
    for (size_t i = 0; i < tabs.size(); ++i) {
        auto b = make<TabBarButton>(*tabs[i], bar->look);
        // The captured index stays right because a new list rebuilds all the buttons.
        b->addTarget(TouchUpInside, [this, i](Control&) { selectFromBar(i); });
        tabs[i]->tabBarItem().onChange = [raw = b.get()] { raw->setNeedsDisplay(); };
        bar->addSubview(b);
        bar->items.push_back(b);
    }
    refreshBar();
    bar->setNeedsLayout();
}

void TabBarController::refreshBar()
{
    if (!bar) return;
    for (size_t i = 0; i < bar->items.size(); ++i) {
        // Exactly the button at the selected index is on, so the one selected before is switched
        // off in the same pass.
        bar->items[i]->setSelected(i == selected);
        bar->items[i]->setNeedsDisplay();
    }
}

void TabBarController::layoutContainer()
{
    if (!bar) return;
    Rect b = view().bounds();
    DeviceProfile p = DeviceProfile::current();
    // With a view 812 high and a bar of 83, the bar starts at 729 and the screen gets the 729
    // above it, so the two don't overlap.
    double h = p.tabBarHeight;
    bar->setFrame(Rect(0, b.height() - h, b.width(), h));
    if (auto* vc = selectedViewController())
        vc->view().setFrame(Rect(0, 0, b.width(), std::max(0.0, b.height() - h)));
}

} // namespace ui
