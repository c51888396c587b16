#include "Home/VxHomeViewController.h"

#include "Main/AppConstants.h"
#include "Main/AppDelegate.h"
#include "Main/PageHeading.h"

#include "foundation/Dispatch.h"
#include "foundation/UserDefaults.h"

#include <filesystem>

VxHomeViewController::~VxHomeViewController()
{
    if (observing) fnd::NotificationCenter::defaultCenter().removeObserver(observer);
}

void VxHomeViewController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    addPageHeading(view(), "Home");
    receivedLabel = ui::make<ui::Label>(
        ui::Rect(pageMargin, statusBarHeight() + 60, screenWidth() - 2 * pageMargin, 24));
    receivedLabel->setTextColor(ui::Color::gray(0.5));
    view().addSubview(receivedLabel);

    if (auto* app = AppDelegate::shared()) app->haveShowMainTab = true;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    observer = fnd::NotificationCenter::defaultCenter().addObserver(
        AppDelegate::receiveShareFileNotification, weak, [weak](const fnd::Notification&) {
            fnd::mainQueue().asyncAfter(0.5, [weak] {
                if (auto self = weak.lock())
                    static_cast<VxHomeViewController*>(self.get())->receiveShareFile();
            });
        });
    observing = true;
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setInteger("openAppTimes", defaults.integer("openAppTimes") + 1);
}

void VxHomeViewController::receiveShareFile()
{
    auto* app = AppDelegate::shared();
    if (!app || !app->shareFilePath) return;
    std::string path = *app->shareFilePath;
    if (openSharedFile)
        openSharedFile(path);
    else
        receivedLabel->setText(std::filesystem::path(path).filename().string());
    app->shareFilePath.reset();
}
