#pragma once

#include "ui/Color.h"
#include "ui/Control.h"
#include "ui/controllers/ViewController.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {

class TabBarController;

// Colours of a tab bar: its background and the items' titles and icons, normal and selected.
// An icon colour that is not set leaves the picture as drawn.
struct TabBarAppearance
{
    Color backgroundColor = Color::gray(0.97);
    Color normalTitleColor = Color::gray(0.56);
    Color selectedTitleColor = Color::systemBlue();
    std::optional<Color> normalIconColor;
    std::optional<Color> selectedIconColor = Color::systemBlue();
};

class TabBarControllerDelegate
{
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool shouldSelect(TabBarController&, ViewController&) { return true; }
    virtual void didSelect(TabBarController&, ViewController&) {}
};

// One button of the tab bar: its screen's item (picture above the title).
class TabBarButton : public Control
{
public:
    TabBarButton(ViewController& vc, const TabBarAppearance& a) : screen(&vc), look(&a) {}
    void draw(GraphicsContext& ctx, const Rect& dirty) override;
    ViewController* screen;
    const TabBarAppearance* look;
};

// The bar at the bottom of a tab screen; its height counts the bottom inset.
class TabBar : public View
{
public:
    const TabBarAppearance& appearance() const { return look; }
    void setAppearance(const TabBarAppearance& a);
    const std::vector<std::shared_ptr<TabBarButton>>& buttons() const { return items; }
    void layoutSubviews() override;

private:
    friend class TabBarController;
    TabBarAppearance look;
    std::vector<std::shared_ptr<TabBarButton>> items;
};

// Screens side by side behind a tab bar; the selected one shows above the bar. Selecting
// sends the lifecycle calls to the screens that swap while the tab screen is shown.
// Main thread only.
class TabBarController : public ViewController
{
public:
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return tabs; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> list);
    size_t selectedIndex() const { return selected; }
    // Out of range: ignored.
    void setSelectedIndex(size_t index);
    ViewController* selectedViewController() const;
    std::weak_ptr<TabBarControllerDelegate> delegate;

    TabBar& tabBar();
    // A tap on a tab: asks the delegate, selects, tells the delegate.
    void selectFromBar(size_t index);

    std::vector<ViewController*> visibleChildren() const override;
    void viewDidLoad() override;

protected:
    void layoutContainer() override;

private:
    void rebuildBar();
    void refreshBar();
    std::vector<std::shared_ptr<ViewController>> tabs;
    size_t selected = 0;
    std::shared_ptr<TabBar> bar;
};

} // namespace ui
