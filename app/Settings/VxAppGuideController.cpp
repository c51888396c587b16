#include "Settings/VxAppGuideController.h"

#include "Common/Widgets/VxDarkUtils.h"
#include "Main/AppDelegate.h"
#include "Main/MyTabBarController.h"

#include "Common/SystemUtils.h"
#include "foundation/Bundle.h"
#include "ui/Image.h"
#include "ui/Text.h"

#include <algorithm>

void VxAppGuideController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    setupViews();
}

void VxAppGuideController::setupViews()
{
    auto& page = view();
    const double P = page.bounds().size.width;
    const double V = page.bounds().size.height;
    page.setBackgroundColor(ui::Color::black());

    pictureView = ui::make<ui::ImageView>(ui::Rect(0, 0, P, V));
    pictureView->setImage(ui::Image::named("app_guide_1"));
    pictureView->setContentMode(ui::ContentMode::ScaleAspectFill);
    page.addSubview(pictureView);

    continueButton = ui::make<ui::Button>(ui::Rect(16, V - 50 - 80, P - 32, 50));
    continueButton->setTitle("Continue");
    continueButton->setTitleColor(ui::Color::black());
    continueButton->titleLabel().setFont(ui::Font::named("PingFangSC-Medium", 18));
    continueButton->setBackgroundColor(colorFromHex("#67DBD7"));
    continueButton->layer().setCornerRadius(8);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    continueButton->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) static_cast<VxAppGuideController*>(self.get())->tapSelf();
    });
    page.addSubview(continueButton);

    titleLabel1 = ui::make<ui::Label>();
    auto headingFont = ui::Font::named("YouSheBiaoTiHei", 28);
    ui::TextStyle style;
    style.font = headingFont;
    style.width = P - 40;
    double h = std::min(
        120.0,
        ui::measureText(fnd::Bundle::main().localizedString("WELCOME TO TEMBRIX"), style).height);
    titleLabel1->setFrame(ui::Rect(20, 90, P - 40, h));
    titleLabel1->setFont(headingFont);
    titleLabel1->setTextColor(ui::Color::white());
    titleLabel1->setTextAlignment(ui::TextAlignment::Center);
    titleLabel1->setNumberOfLines(3);
    titleLabel1->setText("WELCOME TO TEMBRIX");
    page.addSubview(titleLabel1);

    bool pad = SystemUtils::shared().deviceInfo && SystemUtils::shared().deviceInfo->isIPad;
    // Above the button, which shares this page.
    double descY = std::min(pad ? V - 300 : V - 110 - 100, V - 50 - 80 - 110);
    descLabel1 = ui::make<ui::Label>(ui::Rect(20, descY, P - 40, 100));
    descLabel1->setFont(ui::Font::named("PingFangSC-Regular", 16));
    descLabel1->setTextColor(ui::Color::white());
    descLabel1->setTextAlignment(ui::TextAlignment::Center);
    descLabel1->setNumberOfLines(5);
    descLabel1->setText("An amazing music editor with powerful EQUALIZER that enables you to "
                        "enjoy your favorite music Anywhere, Anytime!");
    page.addSubview(descLabel1);
}

void VxAppGuideController::tapSelf()
{
    auto* app = AppDelegate::shared();
    if (!app || !app->window) return;
    ui::setRootViewController(*app->window, std::make_shared<MyTabBarController>());
}
