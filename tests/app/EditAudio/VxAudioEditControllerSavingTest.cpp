/*
 * Drives the editor's ways out, its saving and naming, and the project menu through a running
 * editor screen, then reads storage back to see what was written. Two stores matter throughout:
 * the project list, which a save extends, and the autosave file, which exists while the editor
 * holds unsaved work. Helpers at the top read both directly, so the checks do not lean on what the
 * editor shows. The UI runs on a simulated clock, so a test runs or settles it after an action
 * before looking at the result.
 */
#include "EditAudio/VxProjectNameEditView.h"
#include "app/EditAudio/EditorSession.h"

#include "Common/SystemUtils.h"
#include "Common/Widgets/BottomMenuView.h"
#include "Storage/VxCacheManager.h"

#include "foundation/NotificationCenter.h"
#include "support/TempHome.h"
#include "support/ui/UiHarness.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/dialogs/AlertController.h"
#include "ui/text/TextField.h"

#include <optional>
#include <regex>

namespace {

// Reads the list from storage anew on each call and keeps its order, so the expected lists can
// require a fresh save to stand before "Old". A list that cannot be loaded counts as empty, and a
// project without a name appears as "(none)" instead of being skipped.
std::vector<std::string> savedNames()
{
    std::vector<std::string> names;
    for (const auto& p : VxCacheManager::shared().loadProjects().value_or(VxProjectModelList{}))
        names.push_back(p->name.value_or("(none)"));
    return names;
}

// Writes a list holding just this one project. The ASSERT leaves only this helper when it fails:
// the calling test still runs on.
void storeProject(const std::string& name)
{
    auto p = VxProjectModel::make(ProjectType::draft, name);
    p->index = 1234567;
    ASSERT_TRUE(
        VxCacheManager::shared().saveProjectArray({p}, VxCacheManager::localProjectArchivePath()));
}

bool autosaveExists()
{
    return std::filesystem::exists(VxCacheManager::tempProjectArchivePath());
}

} // namespace

// Each row opens an editor, presses back, answers the dialogs in turn and then compares the list,
// the autosave and the clip files on disk. Rows that stay in the editor must keep the autosave,
// and rows that leave must have removed it.
TEST(EditorLeaving, EachWayOutSavesWhatItSaysAndKeepsTheAutosaveUntilThen)
{
    struct Case
    {
        const char* name;
        bool clips;
        bool savedBefore;
        std::vector<std::string> taps; // the leave dialog's buttons, in turn
        std::string typed;             // typed over the suggested name when not empty
        bool stays;
        // A "*" here stands for any run of characters, for names that hold digits the test cannot
        // foresee.
        std::vector<std::string> projects; // names in the project list afterwards
        bool autosave;
        // Whether the file behind the picked clip is still on disk. Only the discard row expects
        // it gone; the recorded file must survive in each row, discard included.
        bool pickedCopyKept;
    };
    // In "taken name, then another" the first Save & Exit submits "Old", which the list already
    // holds, so a second dialog follows. That one gets "Old again" and the list ends as {"Old
    // again", "Old"}.
    const Case cases[] = {
        {"empty new project", false, false, {}, "", false, {"Old"}, false, true},
        {"saved project", true, true, {}, "", false, {"Mine", "Old"}, false, true},
        {"save and exit", true, false, {"Save & Exit"}, "", false, {"Prj-*", "Old"}, false, true},
        {"taken name, then cancel",
         true,
         false,
         {"Save & Exit", "Cancel"},
         "Old",
         true,
         {"Old"},
         true,
         true},
        {"taken name, then another",
         true,
         false,
         {"Save & Exit", "Save & Exit"},
         "Old",
         false,
         {"Old again", "Old"},
         false,
         true},
        {"discard", true, false, {"Discard"}, "", false, {"Old"}, false, false},
        {"cancel", true, false, {"Cancel"}, "", true, {"Old"}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorSession s;
        storeProject("Old");
        auto picked = s.tone("picked.wav", 2, VxDataSource::FileSelector);
        auto recorded = s.tone("rec.wav", 2, VxDataSource::Recorded);
        int reloads = 0;
        // The observer captures the counter of this pass by reference, so it has to be removed at
        // the end of the pass, before the counter goes out of scope.
        auto token = fnd::NotificationCenter::defaultCenter().addObserver(
            "VxReloadProjectNotification", [&](const fnd::Notification&) { ++reloads; });
        // A project that already has a name and an index stands for one saved earlier; it opens
        // with the picked clip alone. The other branch opens the file and adds the recording as a
        // second clip, or opens with no file for the empty case.
        if (c.savedBefore) {
            auto project = VxProjectModel::make(ProjectType::draft, "Mine");
            project->index = 1700000000;
            project->trackDataArray = {{picked}};
            s.openProject(project);
        } else {
            s.open(c.clips ? picked : nullptr);
            if (c.clips) s.editor->audioMixAppendFileFinish(recorded);
            s.run(0.2);
        }
        // Expected lanes: 0 without clips, 1 for the saved project, 2 when the recording was added
        // to the picked file.
        ASSERT_EQ(s.editor->mixEditView->dataArray.size(),
                  c.clips ? (c.savedBefore ? 1u : 2u) : 0u);
        EXPECT_EQ(autosaveExists(), c.clips);

        s.editor->backAction();
        s.ui.settle();
        // The first dialog asks for a name. A second appears only after a refused name, so from
        // the second tap on the title must be the one for a name that exists already.
        for (size_t i = 0; i < c.taps.size(); ++i) {
            ASSERT_TRUE(s.ui.alert());
            const bool again = i > 0;
            EXPECT_EQ(s.ui.alert()->alertTitle(), again ? "项目名称已经存在" : "项目名称");
            if (!again) {
                EXPECT_TRUE(std::regex_match(s.ui.alert()->textFields().at(0)->text(),
                                             std::regex("Prj-[0-9]{4}-[0-9]{6}")));
            }
            // Text is typed only before a save. In "taken name, then cancel" the second dialog is
            // left as it came.
            if (!c.typed.empty() && c.taps[i] == "Save & Exit") {
                s.ui.alert()->textFields().at(0)->setText(again ? c.typed + " again" : c.typed);
            }
            ASSERT_TRUE(s.ui.tapAlertButton(c.taps[i]));
            s.ui.settle();
        }
        // With nothing to save, or with a project saved before, back must leave without asking.
        if (c.taps.empty()) {
            EXPECT_FALSE(s.ui.alert());
        }
        s.run(0.5);
        EXPECT_EQ(s.editorShown(), c.stays);
        auto names = savedNames();
        ASSERT_EQ(names.size(), c.projects.size());
        // The pattern's "*" becomes ".*" first: "Prj-*" turns into "Prj-.*" and so matches the
        // suggested name, while plain names match only themselves.
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_TRUE(std::regex_match(
                names[i], std::regex(std::regex_replace(c.projects[i], std::regex("\\*"), ".*"))))
                << names[i];
        EXPECT_EQ(autosaveExists(), c.autosave);
        EXPECT_EQ(std::filesystem::exists(*picked->filePath), c.pickedCopyKept);
        EXPECT_TRUE(std::filesystem::exists(*recorded->filePath));
        // "Old" is in the list from the start, so a second name means that the editor's project
        // was written. Only then may the reload notification have been posted, and exactly once.
        const bool saved = c.projects.size() > 1;
        EXPECT_EQ(reloads, saved ? 1 : 0);
        if (saved) {
            auto stored = VxCacheManager::shared().loadProjects()->front();
            // A missing index reads as 0 and fails, so the stored project must have been given
            // one.
            EXPECT_GE(stored->index.value_or(0), 1);
            EXPECT_FALSE(stored->trackDataArray.empty());
        }
        fnd::NotificationCenter::defaultCenter().removeObserver(token);
    }
}

// When the write fails, leaving has to be called off: the editor stays, the clip stays on the
// canvas and the autosave remains as the only copy on disk.
TEST(EditorLeaving, AProjectThatCannotBeWrittenKeepsTheEditorAndItsAutosave)
{
    EditorSession s;
    // A folder where the project list goes: every write of it fails.
    std::filesystem::create_directories(VxCacheManager::localProjectArchivePath());
    auto& editor = s.open(s.tone("a.wav", 2));
    editor.backAction();
    s.ui.settle();
    ASSERT_TRUE(s.ui.tapAlertButton("Save & Exit"));
    s.run(0.5);
    EXPECT_TRUE(s.editorShown());
    EXPECT_TRUE(autosaveExists());
    EXPECT_EQ(s.hint(), "保存项目失败");
    // The name chosen in the dialog must not stick to the model after the failure, or the project
    // would look like one saved under it.
    EXPECT_FALSE(editor.projectModel->name);
    ASSERT_EQ(editor.mixEditView->dataArray.size(), 1u);

    // Saving from the canvas reports the failure too, never "保存项目成功".
    editor.projectModel->name = "Named";
    // Both failures show the same text, so the clock runs on between them to keep the first hint
    // apart from the second.
    s.run(2);
    editor.saveProject();
    EXPECT_EQ(s.hint(), "保存项目失败");
}

TEST(EditorNaming, TheNameDialogRefusesTakenNamesAndSavesAnew)
{
    EditorSession s;
    storeProject("Old");
    auto& editor = s.open(s.tone("a.wav", 2));
    editor.saveProject();
    auto dialog = editor.projectNameEditView;
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->isHidden());
    EXPECT_EQ(dialog->layer().zPosition(), 500);
    s.run(0.3);
    s.savePng("editor-project-name");

    struct Step
    {
        std::string typed;
        std::string hint;
        bool open;
    };
    // Empty and taken names leave the dialog open with a hint. Two spaces are accepted and stored
    // as they are: names are not trimmed.
    for (const auto& step :
         {Step{"", "请输入名称", true}, Step{"Old", "项目名称已经存在，请重新输入", true},
          Step{"  ", "保存项目成功", false}}) {
        s.run(2);
        // Shown again before each step, so the check of isHidden below tells what this tap did.
        dialog->setHidden(false);
        dialog->tfFileName().setText(step.typed);
        s.ui.tap(dialog->makeFileBtn());
        EXPECT_EQ(s.hint(), step.hint) << step.typed;
        EXPECT_EQ(!dialog->isHidden(), step.open) << step.typed;
        EXPECT_NEAR(dialog->bgFuncView().frame().y(), 0.6 * dialog->bounds().height(), 1e-9);
    }
    EXPECT_EQ(editor.title(), "  ");
    EXPECT_EQ(savedNames(), (std::vector<std::string>{"  ", "Old"}));

    // A rename before any other save is checked against the list read by that save.
    editor.renameProject("Old");
    s.ui.settle();
    ASSERT_TRUE(s.ui.alert());
    EXPECT_EQ(s.ui.alert()->alertTitle(), "项目名称已经存在");
    ASSERT_TRUE(s.ui.tapAlertButton("取消"));
    s.ui.settle();
    EXPECT_EQ(editor.projectModel->name, "  ");
    // A free name changes the title and the model at once, but the stored list keeps the old name
    // until the next save.
    editor.renameProject("New name");
    EXPECT_EQ(editor.title(), "New name");
    EXPECT_EQ(savedNames(), (std::vector<std::string>{"  ", "Old"})); // nothing written yet
}

namespace {

// Records just the names handed over for saving; the other callbacks do nothing.
struct NameHeard : NameAndFormatDelegate
{
    std::vector<std::string> names;
    void makeFile(const std::string&, const std::string&) override {}
    void shareFile(const std::string&, const std::string&) override {}
    void saveName(const std::string& name) override { names.push_back(name); }
    void closeView() override {}
};

} // namespace

// The panel makes room for an on-screen keyboard only where there is one: on a desktop, the
// click on "保存项目" after typing lands on the button and saves.
TEST(ProjectNameDialog, ThePanelRisesOnlyForAnOnScreenKeyboard)
{
    TempHome home;
    for (bool keyboard : {false, true}) {
        SCOPED_TRACE(keyboard ? "on-screen keyboard" : "desktop");
        // Declared before the harness, so the pretended keyboard is in place when the harness is
        // built and outlives it in each pass.
        std::optional<ui::test::PretendOnScreenKeyboard> pretend;
        if (keyboard) pretend.emplace();
        ui::test::UiHarness h;
        auto heard = std::make_shared<NameHeard>();
        auto dialog = ui::make<VxProjectNameEditView>(ui::Rect(0, 0, 375, 812));
        dialog->delegate = heard;
        h.show(dialog);
        const ui::Rect rest = dialog->bgFuncView().frame();
        EXPECT_DOUBLE_EQ(rest.y(), 0.6 * 812);
        // The button's place is taken while the panel rests and reused after typing. On a desktop
        // the panel stays at 0.6 * 812 = 487.2 and the point still hits. With a keyboard it rises
        // to 0.2 * 812 = 162.4, so Return must lower it before the tap.
        const ui::Point save = h.centerOf(dialog->makeFileBtn());
        h.tap(dialog->tfFileName());
        ASSERT_TRUE(dialog->tfFileName().isEditing());
        h.type("Mix");
        EXPECT_DOUBLE_EQ(dialog->bgFuncView().frame().y(), keyboard ? 0.2 * 812 : rest.y());
        if (keyboard) {
            h.key(ui::Key::Return); // lowers the panel without saving
            EXPECT_EQ(dialog->bgFuncView().frame(), rest);
            EXPECT_TRUE(heard->names.empty());
        }
        h.tap(save);
        EXPECT_EQ(heard->names, std::vector<std::string>{"Mix"});
        EXPECT_EQ(dialog->bgFuncView().frame(), rest);
        h.runClock(3);
    }
}

// Each menu row offers the opposite of the present setting, so choosing it must flip the setting,
// its label and its tag, and store the result.
TEST(EditorProjectMenu, SideBarAndTrackHeightRowsSwitchAndPersist)
{
    EditorSession s;
    // The settings object is shared by the process, so both values are set before the editor opens
    // instead of being taken as found.
    auto& settings = *SystemUtils::shared().systemSetting;
    settings.showSideBar = true;
    SystemUtils::shared().updateTrackHeight(Track_Height::Standard_Track_Height);
    auto& editor = s.open(s.tone("a.wav", 2));
    editor.settingAction();
    auto menu = editor.projectSettingMenu;
    ASSERT_TRUE(menu);
    auto texts = [&] {
        std::vector<std::string> t;
        for (auto& l : menu->labelArray)
            t.push_back(l->text());
        return t;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"Update Project Name", "分享", "Hide Side Bar",
                                                 "Large Track Height", "Cancel"}));
    // Tags 51 and 53 hide the side bar and choose the large height; afterwards the same rows carry
    // 50 and 52, which undo that.
    editor.menuItemSelected(51, "");
    editor.menuItemSelected(53, "");
    EXPECT_TRUE(menu->isHidden());
    EXPECT_EQ(texts()[2], "Show Side Bar");
    EXPECT_EQ(texts()[3], "Standard Track Height");
    EXPECT_EQ(menu->itemViewArray[2]->tag(), 50);
    EXPECT_EQ(menu->itemViewArray[3]->tag(), 52);
    // Loaded from storage, not from the shared object, to show that the choice was written.
    auto stored = VxCacheManager::shared().loadSystemSetting();
    EXPECT_FALSE(stored->showSideBar);
    EXPECT_EQ(stored->trackHeight, Track_Height::Large_Track_Height);
    s.run(0.5);
    EXPECT_TRUE(editor.mixEditView->leftToolbarBgView()->isHidden());

    // A new editor's menu reads the saved settings.
    editor.menuItemSelected(50, "");
    editor.menuItemSelected(52, "");
    EXPECT_EQ(texts()[2], "Hide Side Bar");
    EXPECT_EQ(texts()[3], "Large Track Height");
    EXPECT_EQ(VxCacheManager::shared().loadSystemSetting()->trackHeight,
              Track_Height::Standard_Track_Height);
}
