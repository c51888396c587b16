/*
 * Lays out one list row as a card with an icon, a dot and a single line of text, and keeps dot and
 * icon in step with the message's read flag. Subviews are created on first use by their accessors.
 * setupSubviews needs the final frame and the message, and ends by calling updateReadState, which
 * is called again when the flag changes.
 */
#include "Messages/VxMessageListItemView.h"

#include "ui/Image.h"

using ui::Rect;

bool VxMessageListItemView::unread() const
{
    return messageModel && messageModel->direction == Message_Direction::Received &&
           !messageModel->isReaded;
}

void VxMessageListItemView::setupSubviews()
{
    const double w = frame().width(), h = frame().height();
    // A row of 375 by 76 gives a card of 343 by 60. The icon ends at x 55, the dot sits over its
    // top right corner, and the label runs from 71 to 327, which leaves 16 on the right.
    bgView().setFrame(Rect(16, 8, w - 32, h - 16));
    addSubview(bg);
    const double bh = bgView().frame().height();
    iconIv().setFrame(Rect(10, (bh - 45) / 2, 45, 45));
    bg->addSubview(icon);
    const Rect ic = icon->frame();
    newMessageFlagView().setFrame(Rect(ic.maxX() - 5, ic.minY() - 5, 10, 10));
    bg->addSubview(flag);
    msgTitleLabel().setFrame(
        Rect(ic.maxX() + 16, (bh - 30) / 2, bgView().frame().width() - 32 - ic.maxX(), 30));
    label->setText(messageModel ? messageModel->content.value_or("") : "");
    bg->addSubview(label);
    updateReadState(!unread());
}

// The argument can only hide the dot of a received message; otherwise dot and icon follow the
// message itself, so isReaded must be updated before the call.
void VxMessageListItemView::updateReadState(bool read)
{
    if (messageModel && messageModel->direction == Message_Direction::Received && read)
        newMessageFlagView().setHidden(true);
    else
        newMessageFlagView().setHidden(!unread());
    iconIv().setImage(ui::Image::named(unread() ? "message_received" : "message_send"));
}

ui::View& VxMessageListItemView::bgView()
{
    if (!bg) {
        bg = ui::make<ui::View>(Rect());
        bg->setBackgroundColor(ui::Color::fromHex("#414141"));
        bg->layer().setCornerRadius(6);
        // The card and its subviews take no touches, so a tap reaches the row, which carries the
        // handler.
        bg->setUserInteractionEnabled(false);
    }
    return *bg;
}

ui::ImageView& VxMessageListItemView::iconIv()
{
    if (!icon) {
        icon = ui::make<ui::ImageView>(Rect());
        icon->setUserInteractionEnabled(false);
    }
    return *icon;
}

ui::View& VxMessageListItemView::newMessageFlagView()
{
    if (!flag) {
        flag = ui::make<ui::View>(Rect());
        // Half of the dot's size of 10, which makes it a circle.
        flag->layer().setCornerRadius(5);
        flag->setBackgroundColor(ui::Color::fromHex("#FF144B"));
        flag->setUserInteractionEnabled(false);
    }
    return *flag;
}

ui::Label& VxMessageListItemView::msgTitleLabel()
{
    if (!label) {
        label = ui::make<ui::Label>(Rect());
        label->setFont(ui::Font::named("PingFangSC-Medium", 14));
        label->setTextColor(ui::Color::fromHex("#FFFFFF"));
        label->setNumberOfLines(1);
        label->setUserInteractionEnabled(false);
    }
    return *label;
}
