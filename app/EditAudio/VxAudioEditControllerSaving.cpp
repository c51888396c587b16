// Saving, naming and leaving a project, the project menu and the two name dialogs' reports.
#include "EditAudio/VxAudioEditController.h"

#include "EditAudio/VxProjectNameEditView.h"

#include "Common/SystemUtils.h"
#include "Common/VxTools.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/BottomMenuView.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxCommonWidget.h"
#include "Common/Widgets/VxExportView.h"
#include "Common/Widgets/VxMediaViewTools.h"
#include "ScreenBase/NowPlayingInfoCenter.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "ScreenBase/VxFxSettingView.h"
#include "Storage/VxCacheManager.h"

#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/controllers/NavigationController.h"


namespace {

// A null, hidden or detached view counts as not visible. The superview test matters because the
// dialogs are kept in fields after they are made, so a non-null pointer alone doesn't prove that
// one is on screen.
bool visible(const std::shared_ptr<ui::View>& v)
{
    return v && !v->isHidden() && v->superview();
}

// The key window's picture as PNG bytes, or none.
std::shared_ptr<VxImage> coverImage()
{
    return VxMediaViewTools::keyWindowCover();
}

// The comparison is exact, so names that differ in letter case are distinct. With no list loaded
// no name is taken, which is why backAction and saveProject load the list before they open their
// dialogs. Null entries and projects without a name are passed over.
bool nameTaken(const std::optional<std::vector<VxProjectModelPtr>>& projects,
               const std::string& name)
{
    if (!projects) return false;
    for (const auto& p : *projects)
        if (p && p->name && *p->name == name) return true;
    return false;
}

std::shared_ptr<BtnData> row(const char* name, int64_t code)
{
    auto b = std::make_shared<BtnData>();
    b->name = name;
    b->code = code;
    return b;
}

constexpr const char* saveFailedHint = "保存项目失败";

} // namespace

// The failure hint is shown here, so callers that get false just stop and leave the editor open. A
// null project gives false without a hint.
bool VxAudioEditController::writeProject()
{
    if (!projectModel) return false;
    if (VxCacheManager::shared().saveProject(projectModel)) return true;
    VxCommonHud::showTipsHint(std::string(saveFailedHint));
    return false;
}

// Back does nothing while the effects or export view is up. Otherwise there are three ways out: an
// unsaved project without tracks is dropped at once, a saved one is written and left, and an
// unsaved one with tracks goes through the name dialog.
void VxAudioEditController::backAction()
{
    if (mixEditView && visible(mixEditView->fxSettingView)) return;
    if (visible(exportEditView)) return;
    stopAllPlay();
    // The edit view holds the current tracks, so they are copied into the project before it can be
    // written.
    if (projectModel && mixEditView) projectModel->trackDataArray = mixEditView->dataArray;
    // Both a name and an index of at least 1 are needed. A project that has been through
    // renameProject alone may have a name but no index, and it still gets the dialog.
    const bool saved =
        projectModel && projectModel->name && projectModel->index && *projectModel->index >= 1;
    const bool empty = !mixEditView || mixEditView->dataArray.empty();
    if (projectModel && !saved && empty) {
        VxCacheManager::shared().deleteTempProject();
        leaveEditor(false);
        return;
    }
    // Taken before the name dialog is presented, so the dialog isn't in the picture. Without a new
    // picture the project keeps the one it has.
    if (auto cover = coverImage(); cover && projectModel) projectModel->image = cover;
    if (saved) {
        // The autosave goes only once the project itself is safely written.
        if (!writeProject()) return;
        VxCacheManager::shared().deleteTempProject();
        leaveEditor(true);
        return;
    }
    // Loaded once and then kept for the duplicate check. A failed load becomes an empty list, so
    // saving stays possible and no name counts as taken.
    if (!allProjectArray)
        allProjectArray =
            VxCacheManager::shared().loadProjects().value_or(std::vector<VxProjectModelPtr>{});
    presentLeaveDialog("项目名称", VxTools::makeDatedTitle("Prj"));
}

// The title doubles as the error message: when the typed name is in use, saveAndLeave calls this
// again with another title and the same text, so the user can amend it.
void VxAudioEditController::presentLeaveDialog(const std::string& title, const std::string& text)
{
    // The alert's callbacks hold the controller weakly. They don't keep it alive, and they do
    // nothing once it is gone.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto with = [weak](auto fn) {
        return [weak, fn](auto&&... args) {
            if (auto s = weak.lock()) fn(static_cast<VxAudioEditController&>(*s), args...);
        };
    };
    auto alert = VxCommonWidget::makeSaveBeforeExitAlert(
        title, text, "请输入项目名称",
        with([](VxAudioEditController& s, const std::string& name) { s.saveAndLeave(name); }),
        with([](VxAudioEditController& s, const ui::AlertAction&) { s.discardAndLeave(); }),
        nullptr);
    present(alert, true);
}

void VxAudioEditController::saveAndLeave(const std::string& name)
{
    if (nameTaken(allProjectArray, name)) {
        presentLeaveDialog("项目名称已经存在", name);
        return;
    }
    if (!projectModel) projectModel = VxProjectModel::make();
    if (mixEditView) projectModel->trackDataArray = mixEditView->dataArray;
    // Kept for a failed write. backAction judges by name and index whether a project is saved, so
    // a new name left behind here could make an unwritten project look saved.
    const auto oldName = projectModel->name;
    const auto oldIndex = projectModel->index;
    projectModel->name = name;
    if (!writeProject()) {
        // Nothing was written: the editor stays as it was, with its autosave.
        projectModel->name = oldName;
        projectModel->index = oldIndex;
        return;
    }
    VxCacheManager::shared().deleteTempProject();
    leaveEditor(true);
}

// Besides the autosave, this deletes the files of clips that came from the file selector; clips
// from other sources keep theirs. A failed removal is logged and the leaving goes on. No reload is
// posted, as no project was written.
void VxAudioEditController::discardAndLeave()
{
    VxCacheManager::shared().deleteTempProject();
    if (mixEditView)
        for (const auto& track : mixEditView->dataArray)
            for (const auto& clip : track) {
                if (!clip || clip->dataSource != VxDataSource::FileSelector || !clip->filePath)
                    continue;
                fnd::log("Edit page disscard delete file = " + *clip->filePath);
                if (auto s = fnd::FileManager::removeItem(*clip->filePath); !s)
                    fnd::log("deleteFile failed: " + *clip->filePath);
            }
    leaveEditor(false);
}

void VxAudioEditController::leaveEditor(bool postReload)
{
    NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt);
    auto& center = fnd::NotificationCenter::defaultCenter();
    // The observers go before the reload is posted, so none of those held here runs during the
    // leaving. Clearing the list keeps a later call from removing the same tokens twice.
    for (auto token : observers)
        center.removeObserver(token);
    observers.clear();
    if (postReload) center.post(reloadProjectNotification);
    if (auto nav = navigationController()) nav->popToRootViewController(true);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The editor is emptied in the completion of the dismissal, not before it, so its content
    // stays in place while the screen goes away.
    dismiss(true, [weak] {
        if (auto s = weak.lock()) static_cast<VxAudioEditController&>(*s).resetEditor();
    });
    postAdNotificationIfDue();
}

// Works in two passes for a project without a name: the first shows the name view, then saveName
// sets the name and calls this again, which takes the writing branch.
void VxAudioEditController::saveProject()
{
    if (!allProjectArray)
        allProjectArray =
            VxCacheManager::shared().loadProjects().value_or(std::vector<VxProjectModelPtr>{});
    if (!projectModel) return;
    if (projectModel->name) {
        if (mixEditView) projectModel->trackDataArray = mixEditView->dataArray;
        if (!writeProject()) return;
        VxCommonHud::showTipsHint(std::string("保存项目成功"));
        fnd::NotificationCenter::defaultCenter().post(reloadProjectNotification);
        return;
    }
    if (!projectNameEditView) {
        projectNameEditView = ui::make<VxProjectNameEditView>(
            ui::Rect(0, 0, screenWidth(), view().bounds().height()));
        projectNameEditView->delegate =
            std::static_pointer_cast<VxAudioEditController>(shared_from_this());
        view().addSubview(projectNameEditView);
    } else if (visible(exportEditView)) {
        projectNameEditView->setHidden(true);
        return;
    }
    // Lies above siblings with a lower z position but below the project menu, which settingAction
    // puts at 1000.
    projectNameEditView->layer().setZPosition(500);
    projectNameEditView->setHidden(false);
}

// A taken name leaves the view open for another try. Name and index must both be set before
// saveProject is called: without the name it would open this view again, and the index in clock
// seconds meets backAction's test for a saved project.
void VxAudioEditController::saveName(const std::string& name)
{
    if (nameTaken(allProjectArray, name)) {
        VxCommonHud::showTipsHint(std::string("项目名称已经存在，请重新输入"));
        return;
    }
    if (projectNameEditView) projectNameEditView->setHidden(true);
    if (!projectModel) return;
    projectModel->name = name;
    projectModel->index = VxTools::nowSeconds();
    setTitle(name);
    saveProject();
    VxAnalyseTools::eventTrace("edit_save_project");
}

// The views are hidden and kept for reuse. Hiding is enough for visible() to turn false, which
// lets backAction and settingAction respond again.
void VxAudioEditController::closeView()
{
    if (exportEditView) exportEditView->setHidden(true);
    if (projectNameEditView) projectNameEditView->setHidden(true);
    if (effectsSetting) effectsSetting->setHidden(true);
}

void VxAudioEditController::askProjectName()
{
    const std::string text =
        projectModel && projectModel->name ? *projectModel->name : VxTools::makeDatedTitle("Prj");
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto alert = VxCommonWidget::makeTextInputAlert(
        "项目名称", text, "请输入项目名称",
        [weak](const std::string& name) {
            if (auto s = weak.lock()) static_cast<VxAudioEditController&>(*s).renameProject(name);
        },
        nullptr);
    present(alert, true);
}

// A taken name opens the dialog again with the typed text, and its answer comes back here, until a
// free name arrives or the user gives up. The name changes in memory and in the title; writing it
// is left to a later save.
void VxAudioEditController::renameProject(const std::string& name)
{
    if (nameTaken(allProjectArray, name)) {
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        auto alert = VxCommonWidget::makeTextInputAlert(
            "项目名称已经存在", name, "请输入项目名称",
            [weak](const std::string& again) {
                if (auto s = weak.lock())
                    static_cast<VxAudioEditController&>(*s).renameProject(again);
            },
            nullptr);
        present(alert, true);
        return;
    }
    if (projectModel) projectModel->name = name;
    setTitle(name);
}

// --- Project menu ----------------------------------------------------------------------------

std::shared_ptr<BottomMenuView> VxAudioEditController::makeProjectSettingMenu()
{
    // The switching rows name what a tap will do, not the present state: with the side bar shown
    // the row reads "Hide Side Bar" with code 51. Missing settings count as no side bar and
    // standard height.
    const auto& setting = SystemUtils::shared().systemSetting;
    const bool sideBar = setting && setting->showSideBar;
    const bool standard = !setting || setting->trackHeight == Track_Height::Standard_Track_Height;
    BtnDataList rows = {
        row("Update Project Name", 47),
        row("分享", 48),
        sideBar ? row("Hide Side Bar", 51) : row("Show Side Bar", 50),
        standard ? row("Large Track Height", 53) : row("Standard Track Height", 52),
        row("Cancel", 99),
    };
    auto menu = ui::make<BottomMenuView>(rows, true);
    menu->setHidden(true);
    menu->delegate = std::static_pointer_cast<VxAudioEditController>(shared_from_this());
    return menu;
}

void VxAudioEditController::settingAction()
{
    if (visible(effectsSetting) || visible(exportEditView)) return;
    // The menu is built once, so its texts are kept current by switchRow. Removing and adding it
    // again makes it the last subview on each opening.
    if (!projectSettingMenu) projectSettingMenu = makeProjectSettingMenu();
    projectSettingMenu->removeFromSuperview();
    view().addSubview(projectSettingMenu);
    projectSettingMenu->layer().setZPosition(1000);
    projectSettingMenu->setUserInteractionEnabled(true);
    projectSettingMenu->setHidden(false);
}

namespace {

// The menu row now tagged `from` becomes `to` with the text.
void switchRow(BottomMenuView& menu, int64_t from, int64_t to, const char* text)
{
    for (size_t i = 0; i < menu.itemViewArray.size(); ++i) {
        if (menu.itemViewArray[i]->tag() != from) continue;
        // Tag and text change together. The next tap's code is looked up among these tags, so a
        // stale tag would leave the row unfound.
        menu.itemViewArray[i]->setTag(long(to));
        if (i < menu.labelArray.size()) menu.labelArray[i]->setText(text);
        return;
    }
}

} // namespace

void VxAudioEditController::menuItemSelected(int64_t code, const std::string&)
{
    if (code >= 30 && code <= 46) {
        importSourceClicked(code);
        if (projectSettingMenu) projectSettingMenu->setHidden(true);
        return;
    }
    auto& setting = SystemUtils::shared().systemSetting;
    switch (code) {
    case 47:
        askProjectName();
        break;
    case 48:
        saveFormat = "MP3";
        after(0, [](VxAudioEditController& s) { s.shareMix(); });
        break;
    case 50:
    case 51: {
        // For code 51 show is false: row 51 becomes 50 with "Show Side Bar", and the setting is
        // stored as false. The setting has to change before updateSideBarVisible, which reads it
        // from there.
        const bool show = code == 50;
        if (projectSettingMenu)
            switchRow(*projectSettingMenu, code, show ? 51 : 50,
                      show ? "Hide Side Bar" : "Show Side Bar");
        if (setting) {
            setting->showSideBar = show;
            VxCacheManager::shared().saveSystemSetting(*setting);
        }
        if (mixEditView) mixEditView->updateSideBarVisible();
        break;
    }
    case 52:
    case 53: {
        const bool standard = code == 52;
        if (projectSettingMenu)
            switchRow(*projectSettingMenu, code, standard ? 53 : 52,
                      standard ? "Large Track Height" : "Standard Track Height");
        // The shared height is updated first, because applyTrackHeight lays the lanes out from the
        // shared page geometry.
        SystemUtils::shared().updateTrackHeight(standard ? Track_Height::Standard_Track_Height
                                                         : Track_Height::Large_Track_Height);
        if (mixEditView) mixEditView->applyTrackHeight();
        break;
    }
    // Cancel, code 99, ends here like an unknown code: the menu is hidden below and nothing else
    // happens.
    default:
        break;
    }
    if (projectSettingMenu) projectSettingMenu->setHidden(true);
}
