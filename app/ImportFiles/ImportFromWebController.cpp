/*
 * Lets the user enter a link and imports the file behind it. viewDidLoad creates the views with
 * empty frames and viewDidLayoutSubviews gives them their places. downloadAction passes the typed
 * text to VxDownloadAudioTools and, when a model comes back, closes the page before calling
 * fileDownloaded.
 */
#include "ImportFiles/ImportFromWebController.h"

#include "Common/Widgets/AppConstants.h"
#include "ScreenBase/VxDownloadAudioTools.h"

#include "ui/Button.h"
#include "ui/Clipboard.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/text/TextField.h"

void ImportFromWebController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    view().setBackgroundColor(ui::Color::fromHex("#1F1F1F"));
    titleBar = ui::make<ui::Label>(ui::Rect());
    titleBar->setText(localizedString("Cloud drive"));
    titleBar->setTextColor(ui::Color::white());
    titleBar->setFont(ui::Font::named("PingFangSC-Medium", 18));
    titleBar->setTextAlignment(ui::TextAlignment::Center);
    view().addSubview(titleBar);

    // The controller owns the buttons, so handlers holding it strongly would keep both alive; they
    // lock this weak reference at each tap instead.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    closeButton = ui::make<ui::Button>(ui::Rect());
    closeButton->setTitle(localizedString("取消"));
    closeButton->setTitleColor(ui::Color::fromHex("#8A8A8A"));
    closeButton->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->dismiss(true);
    });
    view().addSubview(closeButton);

    hintLabel = ui::make<ui::Label>(ui::Rect());
    hintLabel->setText(localizedString("Paste the address of a shared or direct file link"));
    hintLabel->setTextColor(ui::Color::gray(0.6));
    hintLabel->setFont(ui::Font::named("PingFangSC-Regular", 14));
    view().addSubview(hintLabel);

    addressField = ui::make<ui::TextField>(ui::Rect());
    addressField->setPlaceholder("https://");
    addressField->setTextColor(ui::Color::white());
    addressField->setBackgroundColor(ui::Color::fromHex("#2C2C2E"));
    addressField->layer().setCornerRadius(8);
    // An empty view 10 wide serves as the left inset, keeping the text off the rounded edge.
    addressField->setLeftView(ui::make<ui::View>(ui::Rect(0, 0, 10, 44)));
    // Clipboard text without a link leaves the field empty, so the placeholder shows.
    if (auto link = VxDownloadAudioTools::firstLink(ui::Clipboard::text()))
        addressField->setText(*link);
    view().addSubview(addressField);

    downloadButton = ui::make<ui::Button>(ui::Rect());
    downloadButton->setTitle(localizedString("Download"));
    downloadButton->setTitleColor(ui::Color::white());
    downloadButton->setBackgroundColor(ui::Color::fromHex("#3E688C"));
    downloadButton->layer().setCornerRadius(22);
    downloadButton->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) static_cast<ImportFromWebController&>(*self).downloadAction();
    });
    view().addSubview(downloadButton);
}

void ImportFromWebController::viewDidLayoutSubviews()
{
    VxBaseViewController::viewDidLayoutSubviews();
    const double width = view().bounds().width();
    const double top = statusBarHeight();
    // Leaving 80 free on both sides keeps the title centred: a view 375 wide gives it 215. The
    // rows below count from the status bar, so with a height of 20 the hint is at 88, the field at
    // 116 and the button at 184.
    titleBar->setFrame(ui::Rect(80, top, width - 160, 44));
    closeButton->setFrame(ui::Rect(pageMargin, top, 70, 44));
    hintLabel->setFrame(ui::Rect(pageMargin, top + 68, width - 2 * pageMargin, 22));
    addressField->setFrame(ui::Rect(pageMargin, top + 96, width - 2 * pageMargin, 44));
    downloadButton->setFrame(ui::Rect(pageMargin, top + 164, width - 2 * pageMargin, 44));
}

void ImportFromWebController::downloadAction()
{
    (void)addressField->resignFirstResponder();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The page may be closed before the import reports back, hence the weak capture. If it is
    // gone, the model is not handed on; if the model is null, the page stays open.
    VxDownloadAudioTools::importFromLinkText(addressField->text(), [weak](const VxFileModelPtr& model) {
        auto self = std::static_pointer_cast<ImportFromWebController>(weak.lock());
        if (!self || !model) return;
        // The handler is copied out so that the completion does not need the page, which may
        // already be released by the time it runs.
        auto handOn = self->fileDownloaded;
        self->dismiss(true, [handOn, model] {
            if (handOn) handOn(model);
        });
    });
}
