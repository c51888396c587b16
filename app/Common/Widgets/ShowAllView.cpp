/*
 * Places a label and an arrow icon at the right edge of the view, both centred vertically. The two
 * are created on first use and kept, so setupViews and updateMode work on the same label. The
 * theme is read when the label is created and again in updateMode, so a theme change shows only
 * after that call.
 */
#include "Common/Widgets/ShowAllView.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Constraint.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

void ShowAllView::setupViews()
{
    setBackgroundColor(ui::Color::clear());
    auto labelView = std::static_pointer_cast<ui::Label>(showAllLabel().sharedFromThis());
    auto iconView = std::static_pointer_cast<ui::ImageView>(rightIcon().sharedFromThis());
    addSubview(labelView);
    addSubview(iconView);
    iconView->makeConstraints([](ui::ConstraintMaker& m) {
        m.centerY().equalToSuperview();
        m.right().equalToSuperview();
    });
    // The label ends 10 to the left of the icon and has no left constraint, so longer text extends
    // leftwards.
    labelView->makeConstraints([&](ui::ConstraintMaker& m) {
        m.centerY().equalToSuperview();
        m.right().equalTo(ui::leftOf(iconView)).offset(-10);
    });
}

ui::Label& ShowAllView::showAllLabel()
{
    if (!label) {
        label = std::make_shared<ui::Label>(ui::Rect(0, 0, 80, 30));
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setFont(ui::Font::named("PingFangSC-Regular", 13));
        label->setTextColor(colorHexInit(VxDarkUtils::shared().isDark() ? "#8F8F8F" : "#333333"));
        label->setText("全部显示");
    }
    return *label;
}

ui::ImageView& ShowAllView::rightIcon()
{
    if (!icon) icon = std::make_shared<ui::ImageView>(ui::Image::named("right_arrow"));
    return *icon;
}

void ShowAllView::updateMode()
{
    showAllLabel().setTextColor(
        colorHexInit(VxDarkUtils::shared().isDark() ? "#eeeeee" : "#333333"));
}
