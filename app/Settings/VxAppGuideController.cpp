/*
 * Builds a horizontally paged scroll view with three full-size pictures and lays the button and
 * texts over them. Everything is a direct child of the scroll view, so a page is just a horizontal
 * offset: page n starts at (n - 1) times the view's width. `setupViews` does all the assembling,
 * while the label accessors pass their page number and text to two shared builders. The button
 * leads to `tapSelf`, which passes the change of screen on to the active shell.
 */
#include "Settings/VxAppGuideController.h"

#include "Common/SystemUtils.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Model/VxDeviceInfo.h"
#include "ScreenBase/ShellState.h"

#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Text.h"
#include "ui/scroll/ScrollView.h"

#include <algorithm>

using ui::Rect;

void VxAppGuideController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    setupViews();
}

void VxAppGuideController::setupViews()
{
    auto& page = view();
    const double P = page.bounds().width(), V = page.bounds().height();
    page.setBackgroundColor(ui::Color::black());
    // This call also creates `scroll`, which the rest of the method uses directly.
    page.addSubview(bgScrollView().sharedFromThis());

    double x = 0;
    // Each picture starts where the last one ended: with a view 390 wide, at 0, 390 and 780. They
    // are added first so that the button and labels lie above them.
    for (const char* picture : {"app_guide_1", "app_guide_2", "app_guide_3"}) {
        auto image = ui::make<ui::ImageView>(Rect(x, 0, P, V));
        image->setImage(ui::Image::named(picture));
        image->setContentMode(ui::ContentMode::ScaleAspectFill);
        image->setClipsToBounds(true);
        scroll->addSubview(image);
        x = image->frame().maxX();
    }

    // This is the third page with 16 points free at each side: for a view of 390 by 844 the button
    // starts at x 796, is 358 wide and covers y 714 to 764.
    continueButton = ui::make<ui::Button>(Rect(2 * P + 16, V - 50 - 80, P - 32, 50));
    continueButton->setTitle("Continue");
    continueButton->setTitleColor(ui::Color::black());
    continueButton->titleLabel().setFont(ui::Font::named("PingFangSC-Medium", 18));
    continueButton->setBackgroundColor(colorFromHex("#67DBD7"));
    continueButton->layer().setCornerRadius(8);
    // The controller owns the button and the button owns this handler, so a strong pointer would
    // keep all of them alive for good. The cast is valid because the pointer was taken from this
    // very object.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    continueButton->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) static_cast<VxAppGuideController*>(self.get())->tapSelf();
    });
    scroll->addSubview(continueButton);

    for (ui::Label* label :
         {&titleLabel1(), &titleLabel2(), &titleLabel3(), &descLabel1(), &descLabel2()})
        scroll->addSubview(label->sharedFromThis());
}

ui::ScrollView& VxAppGuideController::bgScrollView()
{
    if (!scroll) {
        // The content is three screen widths long while the pages are placed by the view's width,
        // so the two agree when the view is as wide as the screen.
        const double W = screenWidth(), V = view().bounds().height();
        scroll = ui::make<ui::ScrollView>(Rect(0, 0, W, V));
        scroll->setContentSize(ui::Size{3 * W, V});
        scroll->pagingEnabled = true;
        scroll->showsHorizontalScrollIndicator = false;
    }
    return *scroll;
}

// `page` counts from 1, so page 2 starts one view width to the right, plus the 20-point margin.
std::shared_ptr<ui::Label> VxAppGuideController::makeHeading(int page, const char* key)
{
    const double W = screenWidth(), P = view().bounds().width();
    ui::Font font = ui::Font::named("YouSheBiaoTiHei", 28);
    ui::TextStyle style;
    style.font = font;
    style.width = W - 40;
    // The height follows the wrapped text, up to 120 points. It is measured in the first font,
    // before the italic may replace it.
    const double h = std::min(120.0, ui::measureText(localizedString(key), style).height);
    auto label = ui::make<ui::Label>(Rect((page - 1) * P + 20, 90, W - 40, h));
    label->setFont(font);
    label->setTextColor(ui::Color::white());
    // The italic face is used only if its name is mapped and it has an italic variant; otherwise
    // the label keeps the font set above. Either way the size ends up as 28.
    if (ui::Font::hasMapping("VxYouSheBiaoTiHei_font"))
        if (auto italic = ui::Font::named("VxYouSheBiaoTiHei_font", 35).italicVariant())
            label->setFont(italic->withSize(28));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setNumberOfLines(3);
    label->setText(key);
    return label;
}

std::shared_ptr<ui::Label> VxAppGuideController::makeDescription(int page, const char* text)
{
    const double W = screenWidth(), P = view().bounds().width(), V = view().bounds().height();
    const auto& device = SystemUtils::shared().deviceInfo;
    // Unknown device information gives the phone position. In a view 844 high the text then covers
    // 634 to 734, which would reach into the button's area on the third page; only the first two
    // pages have a description.
    const double y = device && device->isIPad ? V - 300 : V - 110 - 100;
    auto label = ui::make<ui::Label>(Rect((page - 1) * P + 20, y, W - 40, 100));
    label->setFont(ui::Font::named("PingFangSC-Regular", 16));
    label->setTextColor(ui::Color::white());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setNumberOfLines(5);
    label->setText(text);
    return label;
}

ui::Label& VxAppGuideController::titleLabel1()
{
    if (!heading1) heading1 = makeHeading(1, "WELCOME TO TEMBRIX");
    return *heading1;
}

ui::Label& VxAppGuideController::titleLabel2()
{
    if (!heading2) heading2 = makeHeading(2, "Bring your music to the next level with AI");
    return *heading2;
}

ui::Label& VxAppGuideController::titleLabel3()
{
    if (!heading3) heading3 = makeHeading(3, "Import your favorite music into editor");
    return *heading3;
}

ui::Label& VxAppGuideController::descLabel1()
{
    if (!description1)
        description1 = makeDescription(1, "An amazing music editor with powerful EQUALIZER that "
                                          "enables you to enjoy your favorite music Anywhere, "
                                          "Anytime!");
    return *description1;
}

ui::Label& VxAppGuideController::descLabel2()
{
    if (!description2)
        description2 = makeDescription(
            2, "Separator vocals and instruments from any song for a unique musical experience");
    return *description2;
}

void VxAppGuideController::tapSelf()
{
    // Without an active shell the tap does nothing.
    if (auto* shell = ShellState::active()) shell->showMainTabs();
}
