/*
 * Builds a dialog over a faint full-screen layer and carries out the choice made in it. setupViews
 * lays out the icon and texts from the top and the button rows from the bottom, and ties the rows
 * to the action methods. The actions hide the view instead of removing it, so the owner can show
 * the same one again. Saving is left to the owner through the saveRingtoneFile callback.
 */
#include "Export/VxNoGarageBandView.h"

#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "ScreenBase/ShellLinks.h"

#include "foundation/Log.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/app/Application.h"

namespace {

ui::Font regular(double size)
{
    return ui::Font::named("PingFangSC-Regular", size);
}

} // namespace

VxNoGarageBandView::VxNoGarageBandView(const ui::Rect& frame) : View(frame)
{
    // Draws the dialog over siblings with a lower z; the ringtone page gives its masks and handles
    // 600 to 700.
    layer().setZPosition(900);
}

void VxNoGarageBandView::setupViews()
{
    const double w = bounds().width(), h = bounds().height();
    bgFullScreen = ui::make<ui::View>(ui::Rect(0, 0, w, h));
    bgFullScreen->setBackgroundColor(colorFromHex("#000000", 0.1));
    addSubview(bgFullScreen);

    bgDialog = ui::make<ui::View>(ui::Rect(40, 80, w - 80, kDialogHeight));
    bgDialog->setBackgroundColor(colorFromHex("#414141"));
    bgDialog->layer().setCornerRadius(6);
    addSubview(bgDialog);
    const double dw = bgDialog->bounds().width(), dh = bgDialog->bounds().height();

    appIconIv = std::make_shared<ui::ImageView>(ui::Image::named("garageBand"));
    appIconIv->setFrame(ui::Rect((dw - 70) / 2, 40, 70, 68));
    garageBandLabel = ui::make<ui::Label>(ui::Rect(0, appIconIv->frame().maxY() + 30, dw, 30));
    garageBandLabel->setFont(regular(18));
    garageBandLabel->setTextColor(colorFromHex("#FFFFFF"));
    garageBandLabel->setTextAlignment(ui::TextAlignment::Center);
    garageBandLabel->setText("GarageBand is not installed");
    descLabel =
        ui::make<ui::Label>(ui::Rect(15, garageBandLabel->frame().maxY() + 12, dw - 30, 90));
    descLabel->setFont(regular(11));
    descLabel->setTextColor(colorFromHex("#B0B0B0"));
    descLabel->setTextAlignment(ui::TextAlignment::Center);
    descLabel->setNumberOfLines(6);
    descLabel->setText("GarageBand_install_desc");

    // The press handler outlives setupViews, so it copies this and the member pointer and none of
    // the locals that row itself captures by reference. Calling a virtual method through the
    // pointer still reaches an override.
    auto row = [&](const char* title, double y, auto action) {
        auto b = ui::make<ui::Button>(ui::Rect(0, y, dw, kRowHeight));
        b->setBackgroundColor(colorFromHex("#626262"));
        b->setTitle(title);
        b->titleLabel().setFont(regular(15));
        b->addTarget(ui::TouchUpInside, [this, action](ui::Control&) { (this->*action)(); });
        return b;
    };
    auto split = [&](double y) {
        auto v = ui::make<ui::View>(ui::Rect(0, y, dw, 0.2));
        v->setBackgroundColor(colorFromHex("#FFFFFF", 0.5));
        return v;
    };
    // The rows stack upwards from the bottom edge, each placed from the one below it. With a
    // dialog height of 425, Install starts at 380, its line at 379.8, Cancel at 334.8, the next
    // line at 334.6 and Save at 289.6.
    installBtn = row("Install", dh - kRowHeight, &VxNoGarageBandView::installAction);
    installBtn->layer().setCornerRadius(6);
    installBtn->layer().setMaskedCorners(ui::CornerBottomLeft | ui::CornerBottomRight);
    splitView = split(installBtn->frame().y() - 0.2);
    cancelBtn =
        row("Cancel", splitView->frame().y() - kRowHeight, &VxNoGarageBandView::cancelAction);
    saveSplitView = split(cancelBtn->frame().y() - 0.2);
    saveFileBtn = row("Save ringtone file", saveSplitView->frame().y() - kRowHeight,
                      &VxNoGarageBandView::saveFileAction);

    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             appIconIv, garageBandLabel, descLabel, installBtn, splitView, cancelBtn, saveSplitView,
             saveFileBtn})
        bgDialog->addSubview(v);
}

void VxNoGarageBandView::cancelAction()
{
    setHidden(true);
}

void VxNoGarageBandView::installAction()
{
    auto& app = ui::Application::shared();
    const std::string page = ShellLinks::ringtoneAppPage();
    // With no page to open, the dialog stays up, so the user can still choose to save the file.
    if (page.empty() || !app.canOpenUrl(page)) {
        VxCommonHud::showTipsHint(std::string("无法安装库乐队"));
        return;
    }
    // The dialog comes back when the page did not open after all.
    std::weak_ptr<ui::View> weak = weak_from_this();
    // The answer may come after the view is gone, hence the weak pointer; the hint for a failed
    // opening is shown either way.
    app.openUrl(page, [weak](bool opened) {
        fnd::log(std::string("open ringtone app store page: ") + (opened ? "success" : "failed"));
        if (opened) return;
        if (auto v = weak.lock()) v->setHidden(false);
        VxCommonHud::showTipsHint(std::string("无法安装库乐队"));
    });
    setHidden(true);
}

void VxNoGarageBandView::saveFileAction()
{
    setHidden(true);
    // Hidden first, so that whatever the owner shows next does not appear under the dialog.
    if (saveRingtoneFile) saveRingtoneFile();
}
