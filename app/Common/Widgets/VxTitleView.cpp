/*
 * Lays out the title bar and routes its back button. The three parts are built on first use and
 * then kept; the title takes its place from the back button's frame, so titleLabel builds the
 * button if need be. A press goes through backAction, which prefers the backClicked callback to
 * the parent screen.
 */
#include "Common/Widgets/VxTitleView.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/controllers/ViewController.h"

using ui::Rect;

VxTitleView::VxTitleView(const Rect& frame, std::optional<std::string> t,
                         std::weak_ptr<ui::ViewController> parent)
    : View(frame), parentController(std::move(parent)), title(std::move(t))
{
}

void VxTitleView::setupViews()
{
    addSubview(std::static_pointer_cast<View>(backBtn().sharedFromThis()));
    addSubview(dividerView().sharedFromThis());
    dividerView().setHidden(true);
    addSubview(titleLabel().sharedFromThis());
}

ui::Button& VxTitleView::backBtn()
{
    if (!back) {
        double H = bounds().height();
        back = std::make_shared<ui::Button>(Rect(0, (H - 40) / 2, 40, 40));
        back->setImage(ui::Image::named("close_white"), ui::StateNormal);
        // The bar owns the button and the button owns its handler, so a strong pointer here would
        // keep them all alive.
        std::weak_ptr<View> weak = sharedFromThis();
        back->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            if (auto self = std::static_pointer_cast<VxTitleView>(weak.lock())) self->backAction();
        });
    }
    return *back;
}

ui::View& VxTitleView::dividerView()
{
    if (!divider) {
        divider = std::make_shared<View>(Rect(0, bounds().height() - 0.5, bounds().width(), 0.5));
        divider->setBackgroundColor(colorHexInit("#AAAAAA"));
    }
    return *divider;
}

ui::Label& VxTitleView::titleLabel()
{
    if (!label) {
        // The same margin on both sides centres the text in the bar and keeps it clear of the
        // button: a bar 320 wide gives an edge of 40 and a label 240 wide.
        double edge = backBtn().frame().maxX();
        label = std::make_shared<ui::Label>(Rect(edge, 0, bounds().width() - 2 * edge, 30));
        label->setFont(ui::Font::named("PingFangSC-Medium", 20));
        label->setTextColor(colorHexInit("#000000"));
        label->setText(title.value_or(""));
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setCenter({label->center().x, backBtn().center().y});
    }
    return *label;
}

void VxTitleView::backAction()
{
    if (backClicked) {
        backClicked();
        return;
    }
    if (auto parent = parentController.lock()) parent->dismiss(true);
}
