#include "Home/VxHomeViewController.h"

#include "Home/VxProjectListController.h"

#include "Common/Widgets/AppConstants.h"
#include "Main/AppDelegate.h"
#include "Main/PageHeading.h"
#include "Messages/VxMessageListController.h"
#include "Recording/VxRecordingController.h"
#include "Storage/VxCacheManager.h"

#include "Common/Widgets/VxDarkUtils.h"
#include "ImportFiles/ImportFromWebController.h"
#include "ImportFiles/ImportMenuController.h"
#include "ImportFiles/VxDownloadAudioTools.h"
#include "ImportFiles/VxImportTools.h"
#include "Common/VxTools.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"
#include "ui/Clipboard.h"
#include "ui/controllers/NavigationController.h"
#include "ui/dialogs/AlertController.h"
#include "ui/dialogs/DocumentPicker.h"

#include <filesystem>

VxHomeViewController::~VxHomeViewController()
{
    if (observing) fnd::NotificationCenter::defaultCenter().removeObserver(observer);
}

void VxHomeViewController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    // The app is shown in the dark style from the first load of the home screen on.
    view().setBackgroundColor(ui::Color::fromHex("#1F1F1F"));
    VxDarkUtils::shared().applyInterfaceStyle(true);
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setBool("VxBlacked", true);
    defaults.synchronize();
    addPageHeading(view(), "Home");
    receivedLabel = ui::make<ui::Label>(
        ui::Rect(pageMargin, statusBarHeight() + 60, screenWidth() - 2 * pageMargin, 24));
    receivedLabel->setTextColor(ui::Color::gray(0.5));
    view().addSubview(receivedLabel);
    auto entry = [this](const char* title, double y, void (VxHomeViewController::*action)()) {
        auto b = ui::make<ui::Button>(ui::Rect(pageMargin, y, screenWidth() - 2 * pageMargin, 44));
        b->setTitle(title);
        b->setTitleColor(ui::Color::fromHex("#3E688C"));
        b->titleLabel().setFont(ui::Font::named("PingFangSC-Regular", 17));
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        b->addTarget(ui::TouchUpInside, [weak, action](ui::Control&) {
            if (auto self = weak.lock()) (static_cast<VxHomeViewController&>(*self).*action)();
        });
        view().addSubview(b);
        return b;
    };
    const double top = receivedLabel->frame().maxY() + 16;
    openFileButton = entry("Open audio file…", top, &VxHomeViewController::openAudioFile);
    openProjectButton = entry("Open project…", top + 52, &VxHomeViewController::openProject);
    importButton = entry("Import…", top + 104, &VxHomeViewController::openImportMenu);
    messagesButton = entry("Messages", top + 156, &VxHomeViewController::openMessages);
    recordingButton = entry("录音棚", top + 208, &VxHomeViewController::openRecording);
    homePlayView = ui::make<VxHomePlayView>(ui::Rect(0, recordingButton->frame().maxY() + 16,
                                                     screenWidth(), VxHomePlayView::cardHeight));
    homePlayView->parentController =
        std::static_pointer_cast<VxBaseViewController>(shared_from_this());
    view().addSubview(homePlayView);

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
    defaults.setInteger("openAppTimes", defaults.integer("openAppTimes") + 1);
    fnd::mainQueue().asyncAfter(0.3, [weak] {
        if (auto self = weak.lock())
            static_cast<VxHomeViewController*>(self.get())->offerProjectRecovery();
    });
}

void VxHomeViewController::openMessages()
{
    auto list = std::make_shared<VxMessageListController>();
    list->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    present(list, true);
}

void VxHomeViewController::openRecording()
{
    auto nav = std::make_shared<ui::NavigationController>(std::make_shared<VxRecordingController>());
    nav->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    present(nav, true);
}

void VxHomeViewController::viewWillAppear(bool animated)
{
    VxBaseViewController::viewWillAppear(animated);
    VxCacheManager::shared().seedLibraryAsync();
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

std::shared_ptr<VxAudioEditController> VxHomeViewController::presentEditor()
{
    auto editor = std::make_shared<VxAudioEditController>();
    auto nav = std::make_shared<ui::NavigationController>(editor);
    nav->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    present(nav, true);
    return editor;
}

void VxHomeViewController::openAudioFile()
{
    auto picker = std::make_shared<ui::DocumentPickerController>(
        ui::DocumentPickerController::openFiles({ui::DocumentKind::Audio}));
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    picker->onPick = [weak](const std::vector<std::string>& paths) {
        auto self = std::static_pointer_cast<VxHomeViewController>(weak.lock());
        if (!self || paths.empty()) return;
        const std::filesystem::path source = paths.front();
        VxTools::createDirectory();
        const std::string copy = ui::copyIntoFolder(source, VxFilePathManager::documentsDir());
        auto item = copy.empty() ? nullptr
                                 : VxFileModel::makeFromFile(copy, source.stem().string(),
                                                             VxDataSource::FileSelector);
        if (!item) {
            if (!copy.empty()) VxTools::deleteFile(copy);
            fnd::log("open audio file failed: " + source.string());
            auto alert = std::make_shared<ui::AlertController>(
                "无法打开", source.filename().string(), ui::AlertStyle::Alert);
            alert->addAction(ui::AlertAction::make("确定", ui::AlertActionStyle::Cancel));
            self->present(alert, true);
            return;
        }
        self->presentEditor()->openWithFile(item);
    };
    present(picker, true);
}

void VxHomeViewController::openProject()
{
    auto nav = std::make_shared<ui::NavigationController>(std::make_shared<VxProjectListController>());
    nav->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    present(nav, true);
}

void VxHomeViewController::openImportMenu()
{
    auto menu = std::make_shared<ImportMenuController>();
    menu->pageType = ImportPageType::import_to_library_at_home;
    menu->menuDelegate = std::dynamic_pointer_cast<VxMenuDelegate>(shared_from_this());
    menu->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    auto nav = std::make_shared<ui::NavigationController>(menu);
    nav->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    present(nav, true);
}

void VxHomeViewController::menuItemSelected(int64_t code, const std::string&)
{
    auto toLibrary = [](const VxFileModelPtr& model) {
        if (model) VxImportTools::importIntoLibrary({model});
    };
    if (code == ImportMenuController::cloudDriveCode) {
        auto page = std::make_shared<ImportFromWebController>();
        page->modalPresentationStyle = ui::PresentationStyle::FullScreen;
        page->fileDownloaded = toLibrary;
        present(page, true);
    } else if (code == ImportMenuController::clipboardLinkCode) {
        VxDownloadAudioTools::importFromLinkText(ui::Clipboard::text(), toLibrary);
    }
}
