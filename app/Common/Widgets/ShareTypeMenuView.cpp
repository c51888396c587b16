/*
 * Builds a panel with two share choices above a Cancel button and reports the choice through
 * shareTypeSelected. Frames are computed from one another: Cancel from the view's bounds, the
 * panel from Cancel, and the rows from the lines between them. The view therefore needs its final
 * size before setupViews runs. Each share button carries its ShareType in its tag, which
 * itemAction reads back.
 */
#include "Common/Widgets/ShareTypeMenuView.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Button.h"
#include "ui/Label.h"

using ui::Rect;

ui::Button& ShareTypeMenuView::cancelBtn()
{
    if (!cancel) {
        // In a view of 375 by 812 the button is at x 8 and y 732, 359 wide, with 30 left below it.
        // The frame is set once, on first use.
        double W = bounds().width(), H = bounds().height();
        cancel = std::make_shared<ui::Button>(Rect(8, H - 80, W - 16, 50));
        cancel->setBackgroundColor(colorFromHex("#FFFFFF"));
        cancel->layer().setCornerRadius(16);
        cancel->setTitle("Cancel", ui::StateNormal);
        cancel->setTitleColor(ui::Color::black(), ui::StateNormal);
        cancel->titleLabel().setFont(ui::Font::named("PingFangSC-Regular", 16));
        // This view owns the button, so a strong capture in the handler would form a cycle that
        // keeps both alive.
        std::weak_ptr<View> weak = sharedFromThis();
        cancel->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            if (auto self = std::static_pointer_cast<ShareTypeMenuView>(weak.lock()))
                self->cancelAction();
        });
    }
    return *cancel;
}

ui::View& ShareTypeMenuView::bgView()
{
    if (!panel) {
        // The panel sits 8 above Cancel and is 100 high, so with Cancel at y 732 its top is at
        // 624. Going through cancelBtn creates the button if it does not exist yet.
        auto c = cancelBtn().frame();
        panel = std::make_shared<View>(Rect(c.minX(), c.minY() - 8 - 100, c.width(), 100));
        panel->setBackgroundColor(colorFromHex("#CCCCCC"));
        panel->layer().setCornerRadius(16);
    }
    return *panel;
}

ui::Label& ShareTypeMenuView::titleLabel()
{
    if (!title) {
        title = std::make_shared<ui::Label>(Rect(0, 0, bgView().bounds().width(), 0));
        title->setText("Share");
        title->setTextColor(ui::Color::black());
        title->setFont(ui::Font::named("PingFangSC-Medium", 18));
        title->setTextAlignment(ui::TextAlignment::Center);
    }
    return *title;
}

// The type's number becomes the tag, which is all itemAction has to tell the buttons apart. A type
// other than the two tested here gets no title.
std::shared_ptr<ui::Button> ShareTypeMenuView::makeShareButton(ShareType type, const Rect& frame)
{
    auto b = std::make_shared<ui::Button>(frame);
    b->setTag(long(type));
    if (type == ShareType::Share_To_Files) b->setTitle("Save To Files", ui::StateNormal);
    if (type == ShareType::Share_By) b->setTitle("Share By...", ui::StateNormal);
    b->setTitleColor(ui::Color::systemBlue(), ui::StateNormal);
    b->titleLabel().setFont(ui::Font::named("PingFangSC-Medium", 18));
    std::weak_ptr<View> weak = sharedFromThis();
    b->addTarget(ui::TouchUpInside, [weak](ui::Control& sender) {
        if (auto self = std::static_pointer_cast<ShareTypeMenuView>(weak.lock()))
            self->itemAction(static_cast<ui::Button&>(sender));
    });
    return b;
}

void ShareTypeMenuView::setupViews()
{
    setBackgroundColor(colorFromHex("#FFFFFF", 0.2));
    addSubview(cancelBtn().sharedFromThis());
    addSubview(bgView().sharedFromThis());
    auto& panelView = bgView();
    double pw = panelView.bounds().width();
    panelView.addSubview(titleLabel().sharedFromThis());

    auto firstLine = std::make_shared<View>(Rect(0, titleLabel().frame().maxY(), pw, 0.5));
    firstLine->setBackgroundColor(colorFromHex("#999999"));
    panelView.addSubview(firstLine);
    titleLabel().setHidden(true);
    firstLine->setHidden(true);

    // The title has no height and the hidden line keeps its frame, so this row starts at 0.5. The
    // second line is then at 50.5 and the second row at 51.
    shareToFilesBtn =
        makeShareButton(ShareType::Share_To_Files, Rect(0, firstLine->frame().maxY(), pw, 50));
    panelView.addSubview(shareToFilesBtn);
    auto secondLine = std::make_shared<View>(Rect(0, shareToFilesBtn->frame().maxY(), pw, 0.5));
    secondLine->setBackgroundColor(colorFromHex("#999999"));
    panelView.addSubview(secondLine);
    shareByBtn = makeShareButton(ShareType::Share_By, Rect(0, secondLine->frame().maxY(), pw, 50));
    panelView.addSubview(shareByBtn);
}

void ShareTypeMenuView::itemAction(ui::Button& sender)
{
    // Any tag other than that of Share_By is read as Share_To_Files, so a button for a further
    // type needs its own case here.
    ShareType type =
        sender.tag() == long(ShareType::Share_By) ? ShareType::Share_By : ShareType::Share_To_Files;
    if (shareTypeSelected) shareTypeSelected(type);
}

void ShareTypeMenuView::cancelAction()
{
    if (shareTypeSelected) shareTypeSelected(ShareType::Cancel);
}
