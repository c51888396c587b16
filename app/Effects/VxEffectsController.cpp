/*
 * Drives a page of one-shot audio tools for one clip: a file name, a player bar and a scrolling
 * list of tool items. An item's result arrives through showExportView; the name and format chosen
 * there pass through startExport, convertExport and finishExport, which opens a share menu or adds
 * the file to the library and leaves the page. releaseFileModel and saveFormat carry the state
 * between these steps. backAction does its work once: it stops the players and leaves by the way
 * the page was opened, while removeItemViews drops the views.
 */
#include "Effects/VxEffectsController.h"

#include "Common/VxTools.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxExportView.h"
#include "Common/Widgets/VxMenuController.h"
#include "Effects/VxEffectsItemView.h"
#include "Effects/VxEffectsPaths.h"
#include "Effects/VxEffectsPlayView.h"
#include "Engine/VxAudioGraphPlayer.h"
#include "Engine/VxAudioTools.h"
#include "Engine/VxEditAudioTool.h"
#include "Engine/VxMediaDuration.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "Storage/DbManager.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/Dispatch.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/controllers/NavigationController.h"
#include "ui/controllers/TabBarController.h"
#include "ui/dialogs/DocumentPicker.h"
#include "ui/scroll/ScrollView.h"

#include <algorithm>

using ui::Rect;
using VxEffectsPaths::inDocuments;
using VxEffectsPaths::lowerExtension;

const std::vector<std::string>& VxEffectsController::titles()
{
    static const std::vector<std::string> t = {"Noise reduction", "Enhanced vocals", "Volumn gain",
                                               "Stereo",          "Reverse",         "Metadata"};
    return t;
}

const std::vector<std::string>& VxEffectsController::subTitles()
{
    static const std::vector<std::string> t = {
        "Eliminate audio noice",
        "Remove high and low frequencies,highlight vocals",
        "Increasa the volume appropriately",
        "Make audio easier to listen to on headphone",
        "Reverse an audio clip",
        "Read or modify audio metadata",
    };
    return t;
}

// The four lists are read by one shared index, so a new tool needs an entry at the same place in
// each. A false in itemValids keeps a tool off the page, as for Metadata here.
VxEffectsController::VxEffectsController()
    : itemTitles(titles()), itemSubTitles(subTitles()),
      itemTypes({Effects_Type::Noise_reduction, Effects_Type::Enhanced_vocals,
                 Effects_Type::Volumn_gain, Effects_Type::Stereo, Effects_Type::Reverse,
                 Effects_Type::Metadata}),
      itemValids({true, true, true, true, true, false})
{
}

// Repeats what backAction does, for a page that is destroyed without it.
VxEffectsController::~VxEffectsController()
{
    fnd::NotificationCenter::defaultCenter().removeObservers(this);
}

// Works only while a shared_ptr owns the page, so neither the constructor nor the destructor may
// call it.
std::shared_ptr<VxEffectsController> VxEffectsController::self()
{
    return std::static_pointer_cast<VxEffectsController>(shared_from_this());
}

void VxEffectsController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    setBackButton(nullptr);
    setupViews();
    VxAnalyseTools::eventTrace("effects_page_enter");
    fnd::NotificationCenter::defaultCenter().post("VxLibraryStopPlayNotification");
    stopSharedPlayers();
    installHooks();
}

void VxEffectsController::viewWillAppear(bool animated)
{
    VxBaseViewController::viewWillAppear(animated);
    // The white close button needs the dark bar.
    setNavigationBarStyle("FFFFFF", "1F1F1F", ui::Font::named("PingFangSC-Medium", 18));
    view().setBackgroundColor(colorFromHex("#1F1F1F"));
}

void VxEffectsController::viewDidLayoutSubviews()
{
    VxBaseViewController::viewDidLayoutSubviews();
    // Layout can run before setupViews has made the list and after removeItemViews has dropped it.
    if (!contentScrollView) return;
    const double bottom = visibleBottom();
    Rect f = contentScrollView->frame();
    f.size.height = std::max(0.0, bottom - f.minY());
    // Set only on a real change, so a layout pass does not cause further layout work for the same
    // frame.
    if (f != contentScrollView->frame()) contentScrollView->setFrame(f);
}

void VxEffectsController::setupViews()
{
    const double W = screenWidth();
    view().setBackgroundColor(colorFromHex("#1F1F1F"));
    setTitle("Sound Effects");
    if (titleLabel) {
        Rect f = titleLabel->frame();
        f.size.width = 200;
        titleLabel->setFrame(f);
        titleLabel->setTextAlignment(ui::TextAlignment::Center);
    }

    fileNameLabel = std::make_shared<ui::Label>();
    fileNameLabel->setFont(ui::Font::named("PingFangSC-Regular", 18));
    fileNameLabel->setTextColor(colorFromHex("#FFFFFF"));
    fileNameLabel->setTextAlignment(ui::TextAlignment::Left);
    fileNameLabel->setNumberOfLines(1);
    fileNameLabel->setFrame(Rect(page_margin, 20, W - 2 * page_margin, 30));
    fileNameLabel->setText(fileModel ? fileModel->title.value_or("") : "");
    view().addSubview(fileNameLabel);

    auto me = self();
    playView = ui::make<VxEffectsPlayView>(
        fileModel, Rect(page_margin, fileNameLabel->frame().maxY() + item_margin,
                        fileNameLabel->frame().width(), 78));
    playView->parentController = std::static_pointer_cast<VxBaseViewController>(me);
    playView->delegate = std::static_pointer_cast<EffectsDelegate>(me);
    view().addSubview(playView);

    // The list starts right below the player bar and takes the rest of the view;
    // viewDidLayoutSubviews later corrects the height to the visible bottom.
    const double top = playView->frame().maxY();
    contentScrollView = std::make_shared<ui::ScrollView>(
        Rect(0, top, W, std::max(0.0, view().bounds().maxY() - top)));
    view().addSubview(contentScrollView);

    double bottom = 0;
    // Counts the items shown, not the table index, so a tool that is switched off leaves no gap in
    // the list.
    int n = 0;
    for (size_t i = 0; i < itemTypes.size(); ++i) {
        if (i >= itemValids.size() || !itemValids[i]) continue;
        auto item = ui::make<VxEffectsItemView>(
            fileModel, i < itemTitles.size() ? itemTitles[i] : std::string(),
            i < itemSubTitles.size() ? itemSubTitles[i] : std::string(), itemTypes[i],
            Rect(page_margin, item_margin + n * 115.0, W - 2 * page_margin, 100));
        // The item holds the page weakly, as the page owns the item.
        item->delegate = std::static_pointer_cast<EffectsDelegate>(me);
        effectsItems.push_back(item);
        contentScrollView->addSubview(item);
        bottom = item->frame().maxY();
        ++n;
    }
    // Leaves 70 points below the last item. Rows are 115 apart and 100 high, so the fifth ends at
    // item_margin + 4 * 115 + 100 = item_margin + 560, and the content is item_margin + 630 high.
    contentScrollView->setContentSize({contentScrollView->contentSize().width, bottom + 10 + 60});
}

// The page itself stores these closures, so they hold it weakly; a strong capture would keep it
// alive for good. playView is checked as well, because removeItemViews clears it while the page
// may live on.
void VxEffectsController::installHooks()
{
    std::weak_ptr<VxEffectsController> weak = self();
    baseShouldShowPlayBar = [] { return VxAudioGraphPlayer::shared().inProgressing; };
    baseAllTracksMaxSecond = [weak] {
        auto page = weak.lock();
        return page && page->fileModel ? page->fileModel->totalTime : 0.0;
    };
    basePlayAudioName = [weak]() -> std::optional<std::string> {
        auto page = weak.lock();
        return page && page->fileModel ? page->fileModel->title : std::nullopt;
    };
    basePlayAudio = [weak] {
        auto page = weak.lock();
        if (page && page->playView) page->playView->playAction(*page->playView->playBtn);
    };
    baseStopAllPlay = [weak] {
        auto page = weak.lock();
        if (page && page->playView) page->playView->stopSound();
    };
    // The page has a single clip, so there is no other track to go to: next stops and rewinds,
    // previous rewinds and plays again.
    basePlayNextTrack = [weak] {
        auto page = weak.lock();
        if (!page || !page->playView) return;
        page->playView->stopSound();
        page->playView->movePlayLine(0);
    };
    basePlayPreviousTrack = [weak] {
        auto page = weak.lock();
        if (!page || !page->playView) return;
        page->playView->stopSound();
        page->playView->movePlayLine(0);
        page->playView->playAction(*page->playView->playBtn);
    };
}

// The export view is made at the first request and reused after that; each call replaces the
// result and type and sets the default name again. It has to be brought to the front because it
// may lie below views added later.
void VxEffectsController::showExportView(Effects_Type type, const VxFileModelPtr& result)
{
    releaseFileModel = result;
    currentType = type;
    if (!exportView) {
        exportView = ui::make<VxExportView>(Rect(0, 0, screenWidth(), view().bounds().height()));
        exportView->parentController = std::static_pointer_cast<ui::ViewController>(self());
        exportView->delegate = std::static_pointer_cast<NameAndFormatDelegate>(self());
        view().addSubview(exportView);
    }
    exportView->setDefaultFileName("Eff");
    view().bringSubviewToFront(exportView.get());
    exportView->setHidden(false);
}

void VxEffectsController::makeFile(const std::string& name, const std::string& format)
{
    saveFormat = format;
    startExport(name, false);
}

void VxEffectsController::shareFile(const std::string& name, const std::string& format)
{
    saveFormat = format;
    startExport(name, true);
}

// The name comes with makeFile and shareFile, so nothing is kept here.
void VxEffectsController::saveName(const std::string&) {}

// Only hides the view, so that the next showExportView can reuse it.
void VxEffectsController::closeView()
{
    if (exportView) exportView->setHidden(true);
}

void VxEffectsController::startExport(const std::string& name, bool share)
{
    if (!releaseFileModel || !releaseFileModel->filePath) return;
    // Sharing skips this check because a shared file goes out under its timestamp name; the typed
    // name is used only for the library.
    if (!share && plainFileName(name).empty()) {
        // The name would make no file: ask again.
        VxCommonHud::showTipsHint("请输入有效的名字");
        if (exportView) exportView->setHidden(false);
        return;
    }
    VxCommonHud::showLoading("音频处理中...");
    const std::string format = VxTools::lowercased(saveFormat.value_or(""));
    // Converts to a timestamp name first; finishExport gives the file its chosen name only after
    // the conversion has succeeded.
    const std::string destination =
        inDocuments(VxTools::makeTimestampName() + "." + plainFileName(format));
    std::weak_ptr<VxEffectsController> weak = self();
    // The conversion runs on the main queue and blocks it, so the short wait gives the loading
    // hint time to appear.
    fnd::mainQueue().asyncAfter(0.1, [weak, destination, name, share] {
        if (auto page = weak.lock()) page->convertExport(destination, name, share);
    });
}

void VxEffectsController::convertExport(const std::string& destination, const std::string& name,
                                        bool share)
{
    // Checked again because removeItemViews may have cleared the result during the wait; the
    // loading hint must then go.
    if (!releaseFileModel || !releaseFileModel->filePath) return VxCommonHud::hideLoading();
    const std::string format = VxTools::lowercased(saveFormat.value_or(""));
    const std::string result = *releaseFileModel->filePath;
    std::string source = result;
    bool ffmpegFirst = false;
    // An m4a result bound for mp3 goes through an aac file first, and ffmpegFirst is set only if
    // that step worked. If it failed, the conversion is tried straight from the m4a.
    if (format == "mp3" && lowerExtension(result) == "m4a") {
        const std::string intermediate = inDocuments(VxTools::makeTimestampName() + ".aac");
        if (VxEditAudioTool::convertAudioFromFile(result, intermediate, "aac")) {
            source = intermediate;
            ffmpegFirst = true;
        }
    }
    if (!VxAudioTools::convertAudio(source, destination, format, ffmpegFirst)) {
        // Nothing goes out under the chosen name in a format it is not.
        VxCommonHud::hideLoading();
        VxCommonHud::showTipsHint("格式转换失败，请联系客服");
        return;
    }
    finishExport(name, destination, share);
}

void VxEffectsController::finishExport(const std::string& name, const std::string& path, bool share)
{
    // A shared file is not added to the library, and the page stays open behind the menu.
    if (share) {
        VxCommonHud::hideLoading();
        VxAnalyseTools::eventTrace("edit_share");
        auto menu = std::make_shared<VxMenuController>();
        menu->modalPresentationStyle = ui::PresentationStyle::OverCurrentContext;
        menu->type = MenuControlType::ShareTypeMenu;
        std::weak_ptr<VxEffectsController> weak = self();
        menu->shareTypeSelected = [weak, path](ShareType type) {
            if (auto page = weak.lock()) page->shareResult(type, path);
        };
        present(menu, true);
        return;
    }

    std::string target = path;
    // Without a rename the file stays at its timestamp path. A failed move ends here, before
    // anything is entered in the library.
    if (name != fileBaseName(path)) {
        target = uniqueDocumentPath(name, path);
        if (!fnd::FileManager::moveItem(path, target)) {
            VxCommonHud::hideLoading();
            VxCommonHud::showTipsHint("保存失败，请联系客服人员");
            return;
        }
    }
    auto item = VxFileModel::make(name, target, std::string(), std::string(), VxTools::dateText(),
                                  {}, false, false);
    item->index = VxTools::nowSeconds();
    item->dataSource = VxDataSource::Edited;
    // Comes before the item is saved and inserted, so that both records hold its times.
    VxMediaDuration::initTimeParams(*item);
    // Saved before the notification, so that a listener reloading the library from this archive
    // finds the new item.
    VxCacheManager::shared().saveItem(item, inDocuments("VxLibraryPath.archive"));
    fnd::NotificationCenter::defaultCenter().post("VxReloadLibraryNotification");
    DbManager::shared().insertFileModel(*item);
    VxCommonHud::hideLoading();
    VxCommonHud::showTipsHint("导出文件成功");
    // Last, because leaving the page clears the views and the result that the export works with.
    backAction();
}

void VxEffectsController::shareResult(ShareType type, const std::string& path)
{
    switch (type) {
    case ShareType::Share_To_Files: {
        auto picker = std::make_shared<ui::DocumentPickerController>(
            ui::DocumentPickerController::exportCopies({path}));
        picker->modalPresentationStyle = ui::PresentationStyle::FormSheet;
        picker->onPick = [](const std::vector<std::string>&) {
            VxCommonHud::showSucceedHint("Save Successful", {});
        };
        // The picker closes itself; the page stays.
        picker->onCancel = [] { fnd::log("documentPickerWasCancelled"); };
        present(picker, true);
        break;
    }
    case ShareType::Share_By:
        shareFiles(path);
        break;
    // Other share types do nothing; the menu's choice is simply dropped.
    default:
        break;
    }
}

void VxEffectsController::stopAll()
{
    if (playView) playView->stopPlay();
    for (const auto& item : effectsItems)
        if (item) item->stopSound();
}

void VxEffectsController::backAction()
{
    // A second call, such as a back tap after an export has already left the page, must not pop or
    // dismiss again.
    if (closed) return;
    closed = true;
    stopAll();
    fnd::NotificationCenter::defaultCenter().removeObservers(this);
    auto* nav = navigationController();
    // The page counts as pushed only if another controller is the root of the stack; as the root
    // itself it has nothing to pop to.
    const bool pushed =
        nav && !nav->viewControllers().empty() && nav->viewControllers().front().get() != this;
    if (pushed) {
        nav->popToRootViewController(true);
        removeItemViews();
        return;
    }
    // A presented page keeps its views until the dismissal is done, so that it does not go blank
    // while it moves out.
    if (presentingViewController()) {
        std::weak_ptr<VxEffectsController> weak = self();
        dismiss(true, [weak] {
            if (auto page = weak.lock()) page->removeItemViews();
        });
        return;
    }
    removeItemViews();
}

// Drops the views and the result without waiting for the page to be destroyed. The cleared
// pointers also tell the hooks and viewDidLayoutSubviews that the page is finished, so each has to
// be reset and not just removed from its superview. A repeated call finds everything empty and
// returns at once.
void VxEffectsController::removeItemViews()
{
    if (itemTitles.empty() && itemTypes.empty() && !playView && effectsItems.empty()) return;
    itemTitles.clear();
    itemSubTitles.clear();
    itemTypes.clear();
    itemValids.clear();
    if (playView) playView->removeFromSuperview();
    playView.reset();
    for (const auto& item : effectsItems)
        if (item) item->removeFromSuperview();
    effectsItems.clear();
    if (contentScrollView) contentScrollView->removeFromSuperview();
    contentScrollView.reset();
    if (exportView) {
        // Cut off first, so that an export view still held elsewhere cannot start an export on a
        // closed page.
        exportView->delegate.reset();
        exportView->removeFromSuperview();
    }
    exportView.reset();
    releaseFileModel.reset();
    if (fileNameLabel) fileNameLabel->removeFromSuperview();
    fileNameLabel.reset();
}
