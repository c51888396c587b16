/*
 * Shows a dark page with a centred title and a back button that dismisses it.
 */
#include "PlayList/VxPlaceholderController.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Button.h"
#include "ui/Label.h"

using ui::Rect;

VxPlaceholderController::VxPlaceholderController(std::string title) : pageTitle(std::move(title)) {}

void VxPlaceholderController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    view().setBackgroundColor(colorFromHex("#1F1F1F"));
    auto back = std::make_shared<ui::Button>(Rect(10, 55, 30, 30));
    back->setImage(ui::Image::named("cm_back"));
    // The page owns its view and so this button; a strong pointer in the handler would keep the
    // page alive for good.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    back->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->dismiss(true);
    });
    view().addSubview(back);
    const double w = view().bounds().width();
    // Equal margins of 50 centre the title on the page and clear the back button, which ends at x
    // = 40.
    auto title = std::make_shared<ui::Label>(Rect(50, 55, w - 100, 30));
    title->setText(pageTitle);
    title->setFont(ui::Font::named("PingFangSC-Regular", 18));
    title->setTextColor(colorFromHex("#FFFFFF"));
    title->setTextAlignment(ui::TextAlignment::Center);
    view().addSubview(title);
}
