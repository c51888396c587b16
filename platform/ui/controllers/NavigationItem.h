#pragma once

#include "ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {

class Image;

// An item of a navigation bar: a custom view (a button, usually).
struct BarButtonItem
{
    std::shared_ptr<View> customView;
    static std::shared_ptr<BarButtonItem> withView(std::shared_ptr<View> v)
    {
        auto item = std::make_shared<BarButtonItem>();
        item->customView = std::move(v);
        return item;
    }
};

// What a screen shows in the navigation bar while it is on top: a title (or a title view)
// and left and right items. Changes show at once.
class NavigationItem
{
public:
    const std::string& title() const { return titleText; }
    void setTitle(const std::string& t);
    const std::shared_ptr<View>& titleView() const { return title_; }
    void setTitleView(std::shared_ptr<View> v);
    const std::shared_ptr<BarButtonItem>& leftBarButtonItem() const { return left; }
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item);
    const std::shared_ptr<BarButtonItem>& rightBarButtonItem() const { return right; }
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item);
    // Hides the bar's own back button (the left item, when set, replaces it anyway).
    bool hidesBackButton = false;

    // Set by the bar that shows this item.
    std::function<void()> onChange;

private:
    void changed()
    {
        if (onChange) onChange();
    }
    std::string titleText;
    std::shared_ptr<View> title_;
    std::shared_ptr<BarButtonItem> left;
    std::shared_ptr<BarButtonItem> right;
};

// A screen's item in a tab bar.
class TabBarItem
{
public:
    const std::string& title() const { return titleText; }
    const std::shared_ptr<Image>& image() const { return normalImage; }
    const std::shared_ptr<Image>& selectedImage() const { return chosenImage; }
    void set(std::string title, std::shared_ptr<Image> image, std::shared_ptr<Image> selected)
    {
        titleText = std::move(title);
        normalImage = std::move(image);
        chosenImage = std::move(selected);
        if (onChange) onChange();
    }
    void setTitle(std::string t)
    {
        titleText = std::move(t);
        if (onChange) onChange();
    }

    std::function<void()> onChange;

private:
    std::string titleText;
    std::shared_ptr<Image> normalImage;
    std::shared_ptr<Image> chosenImage;
};

inline void NavigationItem::setTitle(const std::string& t)
{
    if (t == titleText) return;
    titleText = t;
    changed();
}

inline void NavigationItem::setTitleView(std::shared_ptr<View> v)
{
    title_ = std::move(v);
    changed();
}

inline void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item)
{
    left = std::move(item);
    changed();
}

inline void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item)
{
    right = std::move(item);
    changed();
}

} // namespace ui
