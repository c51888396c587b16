/*
 * Runs the whole audio editor screen in a UI harness with a temporary home: opening files and
 * projects, layout, button states, clipboard edits and history. A test presents the controller,
 * hands it a file or a project, and runs the clock, since opening is deferred. It then compares
 * three views of the same state: the canvas's clip rows, the project's command queue and the
 * autosave on disk. Clips are matched by id across them, so helpers that copy a clip give the copy
 * a new id. Toolbar checks read a button's selected flag as "available".
 */
#include "EditAudio/VxAudioEditController.h"
#include "EditAudio/VxEditGuideController.h"
#include "EditAudio/VxFeatureView.h"
#include "Engine/VxMediaDuration.h"

#include "Common/SystemUtils.h"
#include "Common/Widgets/AppConstants.h"
#include "Storage/VxCacheManager.h"

#include "foundation/Date.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/UserDefaults.h"
#include "services/ServiceLog.h"
#include "support/TempHome.h"
#include "support/model/ToneFixture.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Image.h"
#include "ui/app/Application.h"
#include "ui/controllers/NavigationController.h"
#include "ui/gestures/TapGestureRecognizer.h"

#include <gtest/gtest.h>

#include <algorithm>

using ui::test::ControllerHarness;

namespace {

// The temporary home is declared first, so it exists before the harness and the controllers and is
// removed after them. Files written by a test and the user defaults it reads are thus set up
// around the whole life of the screen.
struct Editor
{
    TempHome home;
    ControllerHarness ui;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();

    // The root is set and settled here, because both presenting and closing an editor go through
    // it.
    explicit Editor(const ui::DeviceProfile& profile = ui::DeviceProfile::notchedPhone())
        : ui(profile)
    {
        ui.setRoot(root);
        ui.settle();
    }
    // A new editor presented as the home screen presents it, before or after the entry point.
    std::shared_ptr<VxAudioEditController> present()
    {
        auto editor = std::make_shared<VxAudioEditController>();
        root->present(std::make_shared<ui::NavigationController>(editor), true);
        return editor;
    }
    // Dismisses without animation and settles, so the next editor is presented over a bare root.
    void close()
    {
        root->dismiss(false);
        ui.settle();
    }
    // Writes a real sound file into the documents folder and builds the model from it, so the
    // clip's length is measured from the file. The folder is made first, as the name may hold
    // subfolders.
    VxFileModelPtr tone(const std::string& name, double seconds)
    {
        const auto path = fnd::Paths::documents() / name;
        std::filesystem::create_directories(path.parent_path());
        EXPECT_TRUE(makeTone(path, seconds));
        return VxMediaDuration::makeFromFile(path.string(), name, VxDataSource::FileSelector);
    }
    bool guideShowing() { return ui.topAs<VxEditGuideController>() != nullptr; }
};

// Counts the rating requests in the service log. The log holds what was asked for so far, so the
// number is a running total, not one per opening.
int reviewRequests()
{
    auto entries = services::ServiceLog::entries();
    return int(std::count_if(entries.begin(), entries.end(),
                             [](const auto& e) { return e.package == "review-prompt"; }));
}

// Makes an independent clip from one file, so that a project can hold the file several times. The
// new id keeps the copies apart in the history and on the lanes. Both positions are equal because
// the clip is untrimmed; a trimmed one needs them to differ.
VxFileModelPtr placed(const VxFileModelPtr& file, double pos)
{
    auto c = file->deepCopy();
    c->id = IdGenerater::shared().next();
    c->posOnTrack = pos;
    c->initPosOnTrack = pos;
    return c;
}

} // namespace

// Follows one file from opening to disk: a single clip on the canvas, one add command in the
// history, and an autosave holding both.
TEST(EditorScreen, OpeningAFileMakesOneFocusedClipAtZeroAndAutosavesItsAddCommand)
{
    Editor e;
    auto file = e.tone("ten.wav", 10);
    ASSERT_TRUE(file);
    file->posOnTrack = 7; // where it stood elsewhere: the editor starts it at 0
    auto editor = std::make_shared<VxAudioEditController>();
    editor->openWithFile(file); // before the screen has loaded
    e.root->present(std::make_shared<ui::NavigationController>(editor), true);
    e.ui.settle();
    // Opening waits on the clock, so nothing is on the canvas until it has run; the second settle
    // lets the guide finish appearing.
    e.ui.runClock(0.5);
    e.ui.settle();

    auto& canvas = *editor->mixEditView;
    ASSERT_EQ(canvas.dataArray.size(), 1u);
    ASSERT_EQ(canvas.dataArray[0].size(), 1u);
    const auto& clip = *canvas.dataArray[0][0];
    EXPECT_DOUBLE_EQ(*clip.startTime, 0);
    EXPECT_NEAR(*clip.endTime, 10, 0.01);
    EXPECT_DOUBLE_EQ(*clip.posOnTrack, 0);
    EXPECT_DOUBLE_EQ(*clip.initPosOnTrack, 0);
    EXPECT_EQ(canvas.focusedClip().get(), &clip);
    EXPECT_EQ(canvas.selectedTrackIndex(), 0);
    EXPECT_FALSE(canvas.selectedTrackFlagView->isHidden());
    // Second 0 lies 15 points into the lane and a second is 10 points wide, so the 10 s clip is
    // 100 points wide.
    EXPECT_DOUBLE_EQ(canvas.audioTrackArray[0]->audioParts.at(0)->frame().x(), 15);
    EXPECT_NEAR(canvas.audioTrackArray[0]->audioParts.at(0)->frame().width(), 100, 0.1);

    const auto& q = *editor->projectModel->cmdQueue;
    ASSERT_EQ(q.cmdArray.size(), 1u);
    const auto& cmd = *q.cmdArray[0];
    EXPECT_EQ(cmd.cmdType, EditCmdType::add);
    EXPECT_EQ(cmd.parentIndex, 0);
    EXPECT_TRUE(cmd.newParent);
    // One entry for the one lane in each list, as the state at the time of the command.
    EXPECT_EQ(cmd.soloList, std::vector<int64_t>{0});
    EXPECT_EQ(cmd.muteList, std::vector<int64_t>{0});
    ASSERT_TRUE(cmd.fileModel);
    // The command keeps its own copy of the clip under the same id: later edits to the clip on the
    // canvas leave the history alone, and the id still leads from one to the other.
    EXPECT_NE(cmd.fileModel.get(), &clip);
    EXPECT_EQ(cmd.fileModel->id, clip.id);
    EXPECT_TRUE(editor->editTopToolbar->undoBtn().isSelected());
    EXPECT_FALSE(editor->editTopToolbar->redoBtn().isSelected());

    // The autosave holds the same clip, id included, and the history.
    auto saved = VxCacheManager::shared().loadTempProject();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->trackDataArray.size(), 1u);
    ASSERT_EQ(saved->trackDataArray[0].size(), 1u);
    EXPECT_EQ(saved->trackDataArray[0][0]->id, clip.id);
    EXPECT_NEAR(*saved->trackDataArray[0][0]->endTime, 10, 0.01);
    ASSERT_EQ(saved->cmdQueue->cmdArray.size(), 1u);
    // The index names the last command applied, so 0 with one command means that nothing has been
    // undone.
    EXPECT_EQ(saved->cmdQueue->curIndex, 0);
    EXPECT_EQ(saved->cmdQueue->cmdArray[0]->fileModel->id, clip.id);

    EXPECT_TRUE(e.guideShowing());
    // This stored flag is what lets later openings go without the guide.
    EXPECT_TRUE(fnd::UserDefaults::standard().boolValue("haveShowEditGuide"));
}

// The second editor shares the first one's home, and with it the flag that the guide has been
// shown. Its clip must still open as usual.
TEST(EditorScreen, GuideShowsOnceAndATapClosesIt)
{
    Editor e;
    auto file = e.tone("a.wav", 2);
    auto first = e.present();
    first->openWithFile(file);
    e.ui.runClock(0.5);
    e.ui.settle();
    ASSERT_TRUE(e.guideShowing());
    e.ui.tap(e.ui.window().bounds().center());
    e.ui.settle();
    EXPECT_FALSE(e.guideShowing());
    EXPECT_EQ(e.ui.top(), first->navigationController());
    e.close();

    auto second = e.present();
    second->openWithFile(e.tone("b.wav", 2));
    e.ui.runClock(0.5);
    e.ui.settle();
    EXPECT_FALSE(e.guideShowing());
    ASSERT_EQ(second->mixEditView->dataArray.size(), 1u);
}

// The openings count up to 3 while the total of requests goes 0, 1, 1: the second opening asks and
// the third does not ask again.
TEST(EditorScreen, SecondOpeningAsksForARatingOnce)
{
    Editor e;
    ui::Application::shared().becomeActive();
    for (int opening = 1; opening <= 3; ++opening) {
        e.present();
        e.ui.settle();
        EXPECT_EQ(fnd::UserDefaults::standard().integer("openEditPageTimes"), opening);
        EXPECT_EQ(reviewRequests(), opening >= 2 ? 1 : 0) << opening;
        e.close();
    }
}

// A project brings its own lanes, so unlike a file it opens with no lane selected, no clip focused
// and no guide, yet it is autosaved at once.
TEST(EditorScreen, OpeningAProjectBuildsItsLanesWithoutTheGuide)
{
    Editor e;
    auto file = e.tone("t.wav", 4);
    auto project = VxProjectModel::make(ProjectType::draft, "Three");
    project->index = 1700000000;
    project->trackDataArray = {
        {placed(file, 0), placed(file, 5)}, {placed(file, 2)}, {placed(file, 1)}};
    auto editor = e.present();
    editor->openWithProject(project);
    e.ui.settle();
    e.ui.runClock(0.4);
    e.ui.settle();

    auto& canvas = *editor->mixEditView;
    EXPECT_EQ(editor->title(), "Three");
    ASSERT_EQ(canvas.audioTrackArray.size(), 3u);
    EXPECT_EQ(canvas.audioTrackArray[0]->audioParts.size(), 2u);
    // The second clip starts at second 5: 15 points of margin plus 5 * 10.
    EXPECT_DOUBLE_EQ(canvas.audioTrackArray[0]->audioParts[1]->frame().x(), 15 + 50);
    // Lanes are 90 points high below a ruler of 40, so the third starts at 220.
    EXPECT_DOUBLE_EQ(canvas.audioTrackArray[2]->frame().y(), 40 + 2 * 90);
    // The canvas shows the project's own clip objects, not copies, so an edit on the canvas is an
    // edit of the project.
    EXPECT_EQ(canvas.dataArray[1][0].get(), project->trackDataArray[1][0].get());
    // -1 stands for no selected lane.
    EXPECT_EQ(canvas.selectedTrackIndex(), -1);
    EXPECT_FALSE(canvas.focusedClip());
    EXPECT_FALSE(e.guideShowing());
    EXPECT_TRUE(VxCacheManager::shared().loadTempProject());
}

// A screen with no project yet shows a default title. Opening a project without a name must
// replace it with an empty one, not leave it standing.
TEST(EditorScreen, ProjectWithoutNameClearsTheTitle)
{
    Editor e;
    auto editor = e.present();
    e.ui.settle();
    EXPECT_EQ(editor->title(), "新项目");
    editor->openWithProject(VxProjectModel::make());
    e.ui.runClock(0.4);
    EXPECT_EQ(editor->title(), "");
}

// The history names clips by id: reopened from its autosave, the project's command still
// finds its clip.
TEST(EditorScreen, ClipIdsSurviveTheAutosaveAndAReopening)
{
    Editor e;
    auto first = e.present();
    first->openWithFile(e.tone("x.wav", 3));
    e.ui.runClock(0.5);
    e.ui.settle();
    const int64_t id = first->mixEditView->dataArray.at(0).at(0)->id;
    // The first editor is closed before loading, so the id can reach the second one only through
    // the autosave.
    e.close();

    auto saved = VxCacheManager::shared().loadTempProject();
    ASSERT_TRUE(saved);
    auto second = e.present();
    second->openWithProject(saved);
    e.ui.runClock(0.4);
    e.ui.settle();
    auto& lane = *second->mixEditView->audioTrackArray.at(0);
    ASSERT_EQ(saved->cmdQueue->cmdArray.size(), 1u);
    EXPECT_EQ(saved->cmdQueue->cmdArray[0]->fileModel->id, id);
    EXPECT_TRUE(lane.partForClip(id));
    // A clip made after loading never takes a loaded id.
    EXPECT_GT(VxFileModel().id, id);
}

// Both openings are queued on an editor that is then let go. The pending work must not own the
// editor, or the weak pointer would still be alive, and it must do nothing when its time comes, so
// no autosave appears.
TEST(EditorScreen, DeferredOpeningDoesNothingOnceTheScreenIsGone)
{
    Editor e;
    auto editor = std::make_shared<VxAudioEditController>();
    editor->openWithFile(e.tone("gone.wav", 1));
    editor->openWithProject(VxProjectModel::make());
    std::weak_ptr<VxAudioEditController> weak = editor;
    editor.reset();
    EXPECT_TRUE(weak.expired());
    e.ui.runClock(1);
    EXPECT_FALSE(VxCacheManager::shared().loadTempProject());
}

TEST(EditorScreen, FeatureBarSitsAboveTheBottomInsetOnPhoneAndTablet)
{
    for (bool pad : {false, true}) {
        Editor e;
        auto& info = *SystemUtils::shared().deviceInfo;
        // The device information is shared by the process, so the old value is put back at the end
        // of the pass. The checks in between are EXPECTs, which do not return early and skip that
        // step.
        const bool wasPad = info.isIPad;
        info.isIPad = pad;
        auto editor = e.present();
        e.ui.settle();
        const ui::Rect bar = editor->editToolbar->frame();
        EXPECT_DOUBLE_EQ(bar.height(), pad ? 95 : 65);
        // On a notched phone: the screen's height less 122 points.
        EXPECT_DOUBLE_EQ(bar.maxY(), screenHeight() - navigationBarHeight() - bottomSafeHeight());
        // Both forms come to 690 and the bar grows upwards from there: its top is at 625 with a
        // height of 65 and at 595 with 95. The canvas fills what is left under the top toolbar.
        EXPECT_DOUBLE_EQ(bar.maxY(), 812 - 122);
        const ui::Rect canvas = editor->mixEditView->frame();
        EXPECT_DOUBLE_EQ(editor->editTopToolbar->frame().minY(), 15);
        EXPECT_DOUBLE_EQ(canvas.minY(), editor->editTopToolbar->frame().maxY());
        EXPECT_DOUBLE_EQ(canvas.maxY(), bar.minY());
        info.isIPad = wasPad;
    }
}

// Three days are 3 * 86400 = 259200 seconds. Exactly that age is not yet due; one second more is,
// so the count goes from 0 to 1.
TEST(EditorScreen, AdNoticeOnlyAfterThreeDays)
{
    Editor e;
    auto editor = e.present();
    e.ui.settle();
    int posts = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        "ShowAdViewNotification", [&](const fnd::Notification&) { ++posts; });
    auto& defaults = fnd::UserDefaults::standard();
    // The wall clock stands still meanwhile: the three days count to the second.
    constexpr double now = 1700000000;
    // The time is a compile-time constant, so the lambda can use it without a capture.
    fnd::setWallClock([] { return now; });
    defaults.setDouble("appInstallTime", now - 259200);
    editor->postAdNotificationIfDue();
    EXPECT_EQ(posts, 0);
    defaults.setDouble("appInstallTime", now - 259201);
    editor->postAdNotificationIfDue();
    fnd::setWallClock(nullptr);
    EXPECT_EQ(posts, 1);
    fnd::NotificationCenter::defaultCenter().removeObserver(token);
}

namespace {

// The tags of the feature buttons shown enabled.
std::vector<long> enabledFeatures(const VxAudioEditController& editor)
{
    // Sorted, because the order of the buttons in the bar is of no interest to the comparison.
    std::vector<long> on;
    for (auto& b : editor.editToolbar->featureViewBtns->btnsViews)
        if (b->isSelected) on.push_back(b->tag());
    std::sort(on.begin(), on.end());
    return on;
}

// The tags are read from the bar itself, so a button added later is expected to be enabled with a
// focused clip unless it is named as an exception.
std::vector<long> allFeatures(const VxAudioEditController& editor, std::vector<long> except = {})
{
    std::vector<long> all;
    for (auto& b : editor.editToolbar->featureViewBtns->btnsViews)
        if (std::find(except.begin(), except.end(), b->tag()) == except.end())
            all.push_back(b->tag());
    std::sort(all.begin(), all.end());
    return all;
}

} // namespace

// Three inputs decide which tools are enabled: a focused clip, a selected lane and a filled
// clipboard. Paste needs the clipboard and a lane, insert needs a lane, and the rest need a clip.
// A clipboard alone enables nothing.
TEST(EditorScreen, ToolStatesFollowFocusSelectionAndClipboard)
{
    Editor e;
    auto file = e.tone("s.wav", 3);
    auto project = VxProjectModel::make();
    project->trackDataArray = {{placed(file, 0)}, {placed(file, 0)}};
    auto editor = e.present();
    editor->openWithProject(project);
    e.ui.runClock(0.4);
    e.ui.settle();
    auto& canvas = *editor->mixEditView;
    auto& lane = *canvas.audioTrackArray[0];
    const long paste = long(VxEditType::paste), insert = long(VxEditType::insert);
    const std::vector<long> none;
    // A bare recognizer passed straight to the tap handler plays a tap on empty timeline, without
    // having to find an empty spot on the screen.
    auto tapOnTimeline = std::make_shared<ui::TapGestureRecognizer>();

    struct Case
    {
        const char* name;
        bool focus;
        bool select;
        bool clipboard;
        std::vector<long> expected;
    } cases[] = {
        {"nothing", false, false, false, none},
        {"nothing, clipboard", false, false, true, none},
        {"lane", false, true, false, {insert}},
        {"lane, clipboard", false, true, true, {insert, paste}},
        {"clip", true, true, false, allFeatures(*editor, {paste})},
        {"clip, clipboard", true, true, true, allFeatures(*editor)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the focus and the selection left by the case before, so the order of the cases
        // does not matter.
        canvas.tapGestureAction(*tapOnTimeline);
        editor->clipBoard = c.clipboard ? file->deepCopy() : nullptr;
        // Tapping a clip also selects its lane, which is why the cases with focus have the
        // selection set too.
        if (c.focus)
            e.ui.tap(*lane.audioParts[0]);
        else if (c.select)
            canvas.trackSelectWithTrack(canvas.audioTrackArray[0], true);
        // The clipboard was assigned directly, so the tool states are worked out again here.
        canvas.showHideToolBar(false);
        auto expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(enabledFeatures(*editor), expected);
        EXPECT_EQ(canvas.selectedTrackFlagView->isHidden(), !c.select);
    }
    // A tap on empty timeline drops the focus and the mark.
    canvas.tapGestureAction(*tapOnTimeline);
    e.ui.tap(*lane.audioParts[0]);
    ASSERT_TRUE(canvas.focusedClip());
    canvas.tapGestureAction(*tapOnTimeline);
    EXPECT_FALSE(canvas.focusedClip());
    EXPECT_FALSE(lane.audioParts[0]->isFocus);
    EXPECT_TRUE(canvas.selectedTrackFlagView->isHidden());
    EXPECT_EQ(enabledFeatures(*editor), none);
}

// The state hangs on the first lane alone: with a clip only on the second, the button shows its
// invalid image.
TEST(EditorScreen, PlayButtonNeedsAClipOnTheFirstLane)
{
    Editor e;
    auto file = e.tone("p.wav", 1);
    auto project = VxProjectModel::make();
    project->trackDataArray = {{}, {placed(file, 0)}};
    auto editor = e.present();
    editor->openWithProject(project);
    e.ui.runClock(0.4);
    EXPECT_EQ(editor->editTopToolbar->playBtn().image(ui::StateNormal),
              ui::Image::named("tb_play_invalid"));
    EXPECT_FALSE(editor->editTopToolbar->undoBtn().isSelected());
    project->trackDataArray = {{placed(file, 0)}};
    // Rows put in place behind the canvas's back do not refresh the toolbar; the call after it
    // does.
    editor->mixEditView->dataArray = project->trackDataArray;
    editor->mixEditView->showHideToolBar(false);
    EXPECT_EQ(editor->editTopToolbar->playBtn().image(ui::StateNormal),
              ui::Image::named("tb_play"));
}

// Takes one trimmed clip through cut, paste, undo, redo and split by the same entry points the two
// toolbars use. What has to hold is that the trim survives each step and that the ids lead undo
// back to the right clip.
TEST(EditorScreen, FeatureBarAndTopBarCutPasteSplitUndoAndRedo)
{
    Editor e;
    auto file = e.tone("cut.wav", 10);
    auto project = VxProjectModel::make();
    auto trimmed = placed(file, 0);
    trimmed->startTime = 2; // left-trimmed: 2 ... 10 s of the file at track time 0
    // Where the start of the file would stand: the clip begins at 0 with 2 s trimmed off, so 0 - 2
    // = -2. What remains lasts 8 s.
    trimmed->initPosOnTrack = -2;
    project->trackDataArray = {{trimmed}, {placed(file, 0)}};
    auto editor = e.present();
    editor->openWithProject(project);
    e.ui.runClock(0.4);
    e.ui.settle();
    auto& canvas = *editor->mixEditView;
    auto send = [&](VxEditType type) {
        editor->transfer(std::any(type));
        e.ui.runClock(0.2);
    };
    // Tag 0 is undo and 1 is redo. A std::any holds the exact type it was given, so the tag goes
    // in as int64_t and not as a plain int.
    auto top = [&](int64_t tag) {
        editor->transferEditFunc(std::any(tag));
        e.ui.runClock(0.3);
    };
    // Kept as a number, because the clip leaves the canvas with the cut.
    const int64_t cutId = trimmed->id;

    e.ui.tap(*canvas.audioTrackArray[0]->audioParts[0]);
    send(VxEditType::cut);
    ASSERT_TRUE(editor->clipBoard);
    ASSERT_EQ(canvas.dataArray.size(), 1u); // its lane went with it

    // Paste into the remaining lane, inside its clip at second 4: it is cut in two.
    canvas.trackSelectWithTrack(canvas.audioTrackArray[0], true);
    ui::Rect head = canvas.playLineDragHeadView()->frame();
    // Second 4 is measured from the ruler's left edge, and the play line is then centred under the
    // head so that the two agree.
    head.origin.x = canvas.rulerView()->frame().minX() + 4 * canvas.oneSecondWidth() - 15;
    canvas.playLineDragHeadView()->setFrame(head);
    ui::Rect line = canvas.playLineView()->frame();
    line.origin.x = head.midX() - line.width() / 2;
    canvas.playLineView()->setFrame(line);
    send(VxEditType::paste);
    // The 10 s clip became 0 ... 4 and 4 ... 10, and the second half moved to 12 ... 18 to make
    // room for 8 s. The pasted clip is last in the row, so the order in a row is not the order in
    // time.
    ASSERT_EQ(canvas.dataArray[0].size(), 3u);
    auto pasted = canvas.dataArray[0][2];
    // A paste needs an id of its own, since undoing the cut brings back the clip with the old one.
    EXPECT_NE(pasted->id, cutId);
    EXPECT_DOUBLE_EQ(pasted->startTime.value_or(-1), 2); // the trim is kept
    EXPECT_DOUBLE_EQ(pasted->posOnTrack.value_or(-1), 4);
    EXPECT_DOUBLE_EQ(canvas.dataArray[0][1]->posOnTrack.value_or(-1), 12); // 4 + 8 s pasted

    // Undo the paste, then the cut: the clip and its lane come back; redo both.
    top(0);
    ASSERT_EQ(canvas.dataArray[0].size(), 1u);
    top(0);
    ASSERT_EQ(canvas.dataArray.size(), 2u);
    EXPECT_EQ(canvas.dataArray[0][0]->id, cutId);
    EXPECT_DOUBLE_EQ(canvas.dataArray[0][0]->startTime.value_or(-1), 2);
    // With both commands undone there is nothing further back, and the two are left to redo.
    EXPECT_FALSE(editor->editTopToolbar->undoBtn().isSelected());
    EXPECT_TRUE(editor->editTopToolbar->redoBtn().isSelected());
    top(1);
    top(1);
    ASSERT_EQ(canvas.dataArray.size(), 1u);
    EXPECT_EQ(canvas.dataArray[0].size(), 3u);

    // Split needs a focused clip; with one it cuts at the play line.
    canvas.tapGestureAction(*std::make_shared<ui::TapGestureRecognizer>());
    send(VxEditType::split);
    EXPECT_EQ(canvas.dataArray[0].size(), 3u);
    auto& lane = *canvas.audioTrackArray[0];
    auto right = lane.audioParts[1]; // the right half of the paste, at 12 ... 18 s
    // The focus is set by hand on the clip, its lane and the lane's focus frame, in place of a
    // tap.
    right->isFocus = true;
    lane.setSelected(true);
    lane.showFocus(right);
    // Second 14 is 2 s after the start of the right half and 4 s before its end, so the cut falls
    // well inside.
    head.origin.x = canvas.rulerView()->frame().minX() + 14 * canvas.oneSecondWidth() - 15;
    canvas.playLineDragHeadView()->setFrame(head);
    send(VxEditType::split);
    EXPECT_EQ(canvas.dataArray[0].size(), 4u);
    send(VxEditType::delete_);
    EXPECT_EQ(canvas.dataArray[0].size(), 4u) << "the split left no clip focused";
}

// A new edit after an undo starts a new branch, so the undone command must go. Both ways of
// removing a clip are tried.
TEST(EditorScreen, CutOrDeleteAfterAnUndoDropsTheRedoAndDarkensItsButton)
{
    for (VxEditType drop : {VxEditType::cut, VxEditType::delete_}) {
        SCOPED_TRACE(int(drop));
        Editor e;
        auto file = e.tone("drop.wav", 4);
        auto project = VxProjectModel::make();
        project->trackDataArray = {{placed(file, 0)}, {placed(file, 5)}};
        auto editor = e.present();
        editor->openWithProject(project);
        e.ui.runClock(0.4);
        e.ui.settle();
        auto& canvas = *editor->mixEditView;
        auto send = [&](VxEditType type) {
            editor->transfer(std::any(type));
            e.ui.runClock(0.2);
        };
        auto& redo = editor->editTopToolbar->redoBtn();

        // Deleting and undoing on the second lane leaves one command to redo before the edit under
        // test is made on the first lane.
        e.ui.tap(*canvas.audioTrackArray[1]->audioParts[0]);
        send(VxEditType::delete_);
        editor->transferEditFunc(std::any(int64_t(0))); // undo
        e.ui.runClock(0.3);
        ASSERT_EQ(canvas.dataArray.size(), 2u);
        ASSERT_TRUE(redo.isSelected());

        e.ui.tap(*canvas.audioTrackArray[0]->audioParts[0]);
        send(drop);
        EXPECT_FALSE(redo.isSelected());
        EXPECT_TRUE(editor->editTopToolbar->undoBtn().isSelected());
        const auto& q = *editor->projectModel->cmdQueue;
        // The current command must be the last in the queue. The dropped redo leaves one command
        // at index 0, and 0 + 1 equals the size of 1.
        EXPECT_EQ(q.curIndex + 1, int64_t(q.cmdArray.size()));
    }
}
