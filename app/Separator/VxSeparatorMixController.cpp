#include "Separator/VxSeparatorMixController.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Label.h"

void VxSeparatorMixController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    setTitle(fileModel ? fileModel->title.value_or("") : std::string());
    double y = 20;
    for (const auto& stem : trackFiles) {
        auto label = ui::make<ui::Label>(ui::Rect(pageMargin, y, screenWidth() - 30, 30));
        label->setText(stem->title.value_or(""));
        label->setTextColor(colorFromHex("#FFFFFF"));
        view().addSubview(label);
        stemLabels.push_back(label);
        y += 40;
    }
}

void VxSeparatorMixController::appendTrackFiles(const VxFileModelList& files)
{
    for (const auto& file : files) {
        if (!file) continue;
        auto copy = file->deepCopy();
        copy->initTimeParams();
        trackFiles.push_back(copy);
    }
}
