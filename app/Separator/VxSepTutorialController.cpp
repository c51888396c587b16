#include "Separator/VxSepTutorialController.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Main/PlaceholderPage.h"

#include "ui/Button.h"
#include "ui/Label.h"

void VxSepTutorialController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    auto line = setupPlaceholderPage(*this, "人声分离", "AI Separate vocals and accompaniment");
    chooseFileBtn = std::make_shared<ui::Button>(
        ui::Rect(pageMargin, line->frame().maxY() + 30, screenWidth() - 2 * pageMargin, 48));
    chooseFileBtn->setTitle("选择文件");
    chooseFileBtn->setTitleColor(ui::Color::white());
    chooseFileBtn->setBackgroundColor(colorFromHex("#3E688C"));
    chooseFileBtn->layer().setCornerRadius(8);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    chooseFileBtn->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto strong = weak.lock())
            static_cast<VxSepTutorialController&>(*strong).chooseFileAction();
    });
    view().addSubview(chooseFileBtn);
}

void VxSepTutorialController::chooseFileAction()
{
    auto ask = openFileSelectorForSep;
    backAction();
    if (ask) ask();
}
