/*
 * Shows one message's text on a card below a title bar, and holds the way out that the message
 * pages share. Loading the view builds the title bar first, then places the card under it and
 * sizes label and card from the measured text. backAction leaves through leaveMessagePage and lets
 * go of the title bar and the message once a dismissal is done.
 */
#include "Messages/VxMessageDetailController.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxTitleView.h"

#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Text.h"
#include "ui/controllers/NavigationController.h"

#include <cmath>

using ui::Rect;

// A page without a presenter is popped, and then released is dropped without being called; callers
// must not rely on it for work that has to happen on both ways out.
void leaveMessagePage(ui::ViewController& page, std::function<void()> released)
{
    if (!page.presentingViewController()) {
        if (auto* nav = page.navigationController()) nav->popViewController(true);
        return;
    }
    page.dismiss(true, std::move(released));
}

void VxMessageDetailController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    view().setBackgroundColor(ui::Color::fromHex("#232323"));
    layoutContentLabel();
}

// The colours passed in are ignored: the page stays dark in either theme, matching the background
// set in viewDidLoad.
void VxMessageDetailController::applyTheme(const std::string&, const std::string&)
{
    VxBaseViewController::applyTheme("232323", "232323");
}

void VxMessageDetailController::setupTitleView()
{
    titleView = ui::make<VxTitleView>(Rect(0, statusBarHeight(), view().frame().width(), 50),
                                      std::string(), weak_from_this());
    titleView->backBtn().setImage(ui::Image::named("cm_back_white"));
    titleView->titleLabel().setTextColor(ui::Color::fromHex("#FFFFFF"));
    view().addSubview(titleView);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The page owns the title bar and the title bar owns this closure, so a strong capture would
    // keep the page alive for good.
    titleView->backClicked = [weak] {
        if (auto self = weak.lock()) self->dismiss(true);
    };
}

void VxMessageDetailController::layoutContentLabel()
{
    setupTitleView();
    const double width = view().frame().width();
    // bgView() creates the card on first use, so bg may be used directly only after this call. The
    // height of 100 is provisional and replaced below.
    bgView().setFrame(Rect(16, titleView->frame().maxY() + 8, width - 32, 100));
    view().addSubview(bg);
    contentLabel().setFrame(Rect(16, 16, bg->frame().width() - 32, 30));
    label->setText(messageModel ? messageModel->content.value_or("") : "");
    bg->addSubview(label);

    // Lines from the text's width in one line over the label's width.
    const ui::Size r = ui::measureText(label->shownText(), label->font());
    // In a view 375 wide the label is 311 wide. Text measuring 622 by 18 gives 622 * 2 / 311 = 4
    // lines, so the label becomes 72 high and the card 104.
    const double lines = r.width * (r.height / 18 + 1) / label->frame().width();
    label->setNumberOfLines(lines < 1 ? 0 : int(std::floor(lines)));
    Rect f = label->frame();
    f.size.height = std::max(18.0, 18 * lines);
    label->setFrame(f);
    Rect b = bg->frame();
    // The 32 is the label's inset of 16 above and below.
    b.size.height = f.size.height + 32;
    bg->setFrame(b);
}

void VxMessageDetailController::backAction()
{
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    leaveMessagePage(*this, [weak] {
        auto self = std::static_pointer_cast<VxMessageDetailController>(weak.lock());
        if (!self) return;
        if (self->titleView) self->titleView->removeFromSuperview();
        self->titleView.reset();
        // Drops only this page's reference; the list that opened the page keeps its own.
        self->messageModel.reset();
    });
}

ui::View& VxMessageDetailController::bgView()
{
    if (!bg) {
        bg = ui::make<ui::View>(Rect());
        bg->setBackgroundColor(ui::Color::fromHex("#414141"));
        bg->layer().setCornerRadius(6);
    }
    return *bg;
}

ui::Label& VxMessageDetailController::contentLabel()
{
    if (!label) {
        label = ui::make<ui::Label>(Rect());
        label->setFont(ui::Font::named("PingFangSC-Medium", 14));
        label->setTextColor(ui::Color::fromHex("#FFFFFF"));
    }
    return *label;
}
