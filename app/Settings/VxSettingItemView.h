#pragma once

#include "Settings/SettingItemType.h"

#include "ui/ImageView.h"
#include "ui/Label.h"

#include <memory>
#include <optional>
#include <string>

// One row of the settings page: icon, title and an arrow; its tag is its type's raw value.
// Make with ui::make<VxSettingItemView>(title, imageName, type, frame).
class VxSettingItemView : public ui::View
{
public:
    VxSettingItemView(std::string title, std::string imageName, SettingItemType type,
                      const ui::Rect& frame);
    void setupViews() override;

    std::optional<std::string> title;
    std::optional<std::string> imageName;
    std::optional<SettingItemType> type;

    ui::ImageView& iconIv();
    ui::Label& titleLabel();

private:
    std::shared_ptr<ui::ImageView> icon;
    std::shared_ptr<ui::Label> label;
};
