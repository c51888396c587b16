#include "Separator/VxSeparatorController.h"

#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/AppConstants.h"

#include "ui/Image.h"
#include "ui/Label.h"

void VxSeparatorController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    view().setBackgroundColor(colorFromHex("#1F1F1F"));
    setTitle("人声分离");
    setBackButton(ui::Image::named("cm_back"));
    fileTitleLabel =
        ui::make<ui::Label>(ui::Rect(pageMargin, 40, screenWidth() - 2 * pageMargin, 30));
    fileTitleLabel->setTextColor(ui::Color::white());
    fileTitleLabel->setTextAlignment(ui::TextAlignment::Center);
    fileTitleLabel->setText(fileModel ? fileModel->title.value_or("") : "");
    view().addSubview(fileTitleLabel);
}
