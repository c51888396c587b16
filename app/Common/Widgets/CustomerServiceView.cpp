/*
 * Lays out a bar with a close button, a caption, the account text and a copy button, and handles
 * the two buttons. Accessor methods create the views on first call and keep them in members, so an
 * accessor has to run before its member is used directly, as setupViews does. The copy button is
 * placed from the right edge, the account takes its measured width, and the caption gets what
 * remains.
 */
#include "Common/Widgets/CustomerServiceView.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Network/VxServerSettings.h"

#include "ui/Clipboard.h"
#include "ui/Image.h"
#include "ui/Strings.h"
#include "ui/Text.h"

#include <algorithm>
#include <cmath>

using ui::Rect;

std::string CustomerServiceView::accountId()
{
    return VxServerSettings::customerServiceAccount();
}

void CustomerServiceView::setupViews()
{
    ui::Button::setupViews();
    // Every position below follows from the frame as it is now, so the frame needs its size before
    // this runs.
    const double w = frame().width(), h = frame().height();
    bgView().setFrame(Rect(16, 8, w - 32, h - 16));
    addSubview(bg);
    const double bw = bg->frame().width(), bh = bg->frame().height();
    closeBtn().setFrame(Rect(8, (bh - 36) / 2, 36, 36));
    bg->addSubview(close);
    // The width follows the localised title plus 20 points of padding. The copyBtn call here also
    // creates the button that the next line uses through its member.
    const double copyWidth =
        ui::measureText(ui::localizedText("复制"), copyBtn().titleLabel().font()).width + 20;
    copy->setFrame(Rect(bw - 16 - copyWidth, (bh - 22) / 2, copyWidth, 22));
    // The account keeps its whole width and 8 points before the copy button; a caption that
    // leaves no room for it is cut instead.
    const double captionX = close->frame().maxX() + 6;
    // Rounded up, so a fraction of a point cannot cut the text: 71.2 becomes 72.
    const double valueWidth =
        std::ceil(ui::measureText(wechatValueLabel().text(), wechatValueLabel().font()).width);
    // For a copy button starting at 287, an account 100 wide and a caption starting at 50, the
    // room is 287 - 8 - 100 - 8 - 50 = 121. A very long account would make this negative, so it
    // stops at 0.
    const double room = std::max(0.0, copy->frame().minX() - 8 - valueWidth - 8 - captionX);
    const double captionWidth =
        std::min(ui::measureText(csTitleLabel().text(), csTitleLabel().font()).width, room);
    caption->setFrame(Rect(captionX, (bh - 30) / 2, captionWidth, 30));
    bg->addSubview(caption);
    value->setFrame(Rect(caption->frame().maxX() + 8, (bh - 30) / 2, valueWidth, 30));
    bg->addSubview(value);
    bg->addSubview(copy);
}

// The view does not remove itself; closing is left to viewClosed, and without that callback a tap
// has no effect.
void CustomerServiceView::closeAction()
{
    if (viewClosed) viewClosed();
}

void CustomerServiceView::copyAction()
{
    ui::Clipboard::setText(accountId());
    VxCommonHud::showTipsHint("Wechat account has been copied");
}

ui::View& CustomerServiceView::bgView()
{
    if (!bg) {
        bg = ui::make<ui::View>(Rect());
        bg->setBackgroundColor(ui::Color::fromHex("#363636"));
        bg->layer().setCornerRadius(8);
    }
    return *bg;
}

ui::Button& CustomerServiceView::closeBtn()
{
    if (!close) {
        close = ui::make<ui::Button>(Rect());
        close->setImage(ui::Image::named("cs_view_close_icon"));
        // This view owns the button, so a shared pointer to the view in the callback would keep
        // both alive.
        close->addTarget(ui::TouchUpInside, [this](ui::Control&) { closeAction(); });
    }
    return *close;
}

ui::Label& CustomerServiceView::csTitleLabel()
{
    if (!caption) {
        caption = ui::make<ui::Label>(Rect());
        // Looked up before the separator is joined.
        caption->setText(ui::localizedText("Customer Service Wechat") + " : ");
        caption->setFont(ui::Font::named("PingFangSC-Heavy", 10));
        caption->setTextColor(ui::Color::fromHex("#707070"));
    }
    return *caption;
}

ui::Label& CustomerServiceView::wechatValueLabel()
{
    if (!value) {
        value = ui::make<ui::Label>(Rect());
        value->setFont(ui::Font::named("PingFangSC-Heavy", 12));
        value->setTextColor(ui::Color::fromHex("#FFFFFF"));
        value->setText(accountId());
    }
    return *value;
}

ui::Button& CustomerServiceView::copyBtn()
{
    if (!copy) {
        copy = ui::make<ui::Button>(Rect());
        // setupViews measures this same text for the button's width, so the two must be changed
        // together.
        copy->setTitle(ui::localizedText("复制"));
        copy->titleLabel().setFont(ui::Font::named("PingFangSC-Heavy", 10));
        copy->setTitleColor(ui::Color::fromHex("#FFFFFF"));
        copy->setBackgroundColor(ui::Color::fromHex("#676767"));
        // Half of the 22-point height set in setupViews, which makes the ends fully round.
        copy->layer().setCornerRadius(11);
        copy->addTarget(ui::TouchUpInside, [this](ui::Control&) { copyAction(); });
    }
    return *copy;
}
