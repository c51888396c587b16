#pragma once

#include "Common/Widgets/TopicType.h"
#include "ScreenBase/VxBaseViewController.h"
#include "Settings/SettingItemType.h"

#include <memory>
#include <string>
#include <vector>

class VxContactUsView;
namespace ui {
class GestureRecognizer;
class ScrollView;
} // namespace ui

// The settings page: the "Legal" and "More" groups of rows, then the app's version; a tap on
// the version line opens the about page. Presented at the root of its own navigation screen.
// Main thread only.
class VxSettingCongroller : public VxBaseViewController
{
public:
    struct Item
    {
        std::string icon;
        std::string title;
        int type = 0; // a SettingItemType raw value
    };
    struct Group
    {
        std::string groupName;
        std::vector<Item> items;
    };

    VxSettingCongroller();

    static constexpr double page_margin = 16.0;
    std::shared_ptr<VxContactUsView> contactUsView;
    std::vector<Group> settingItems;

    void viewDidLoad() override;
    void applyTheme(const std::string& lightBackgroundHex,
                    const std::string& darkBackgroundHex) override;
    virtual void setupViews();
    virtual void setupSettingItems();
    virtual void settingItemTapped(SettingItemType type);
    // The feedback form on the topic, made once and reused.
    virtual void showContactUs(TopicType topic);
    virtual ui::ScrollView& bgScrollView();

    void tapSettingItemView(ui::GestureRecognizer& recognizer);
    // Pushes the about page.
    void showAbout();

    // The version line: "version" and the short version text beside it.
    ui::View* versionLabel() const { return versionTitle.get(); }

private:
    std::shared_ptr<ui::ScrollView> scroll;
    std::shared_ptr<ui::View> versionTitle;
};
