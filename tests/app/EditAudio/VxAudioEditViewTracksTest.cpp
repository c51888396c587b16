/*
 * Drives the whole editor screen through taps, drags and alerts, and checks that lanes, toolbar
 * buttons, queued commands and player volumes agree. The fixtures write tone files, build a
 * project from them, present the editor in a navigation controller and open the project; the tests
 * then read the results from the canvas, the command queue and the audio engine. Two parameterized
 * suites take their cases from shared tables: one presses solo and mute, the other follows an edit
 * through undo and redo. The clock is run after a press, so that work it put off is done before
 * the checks.
 */
#include "EditAudio/VxAudioEditController.h"
#include "EditAudio/VxEditView.h"
#include "Engine/VxMediaDuration.h"

#include "Common/SystemUtils.h"
#include "Common/Widgets/BottomMenuView.h"

#include "Engine/VxAudioGraphCtrl.h"

#include "app/Document/SoloCases.h"

#include "audio/nodes/FilePlayerNode.h"
#include "foundation/Paths.h"
#include "support/TempHome.h"
#include "support/model/ToneFixture.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Button.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

using sessiontest::Press;

namespace {

// The editor screen with a project of `lanes` lanes of one 4-second tone each (lane 1 of three
// holds two), as the user sees it.
struct Tracks : ::testing::Test
{
    TempHome home;
    ui::test::ControllerHarness ui;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<VxAudioEditController> editor = std::make_shared<VxAudioEditController>();

    void open(size_t lanes)
    {
        const auto path = fnd::Paths::documents() / "tone.wav";
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(makeTone(path, 4));
        auto file =
            VxMediaDuration::makeFromFile(path.string(), "tone", VxDataSource::FileSelector);
        auto project = VxProjectModel::make();
        for (size_t i = 0; i < lanes; ++i) {
            VxFileModelList row;
            for (double pos :
                 i == 1 && lanes == 3 ? std::vector<double>{0, 5} : std::vector<double>{0}) {
                // Each clip is a copy of the one model made from the file, with its own id and
                // position; sharing the model would let an edit to one lane show up in the others.
                auto c = file->deepCopy();
                c->id = IdGenerater::shared().next();
                c->index = int64_t(100 + i * 10 + row.size());
                c->posOnTrack = c->initPosOnTrack = pos;
                row.push_back(c);
            }
            project->trackDataArray.push_back(row);
        }
        ui.setRoot(root);
        ui.settle();
        root->present(std::make_shared<ui::NavigationController>(editor), true);
        // The project is opened after the editor has been presented; the settling and the clock
        // then let the transition and the layout finish before taps are aimed at view positions.
        editor->openWithProject(project);
        ui.settle();
        ui.runClock(0.5);
        ui.settle();
    }
    VxAudioEditView& canvas() { return *editor->mixEditView; }
    ui::Button& button(size_t lane, TrackToolbarType type)
    {
        // Solo and mute are looked up on the left toolbar, the other types on the right one. The
        // lane and the button must exist: at() throws on a lane out of range.
        auto& bars = type == TrackToolbarType::solo || type == TrackToolbarType::mute
                         ? canvas().leftToolbarViewArray
                         : canvas().rightToolbarViewArray;
        return *bars.at(lane)->buttonForType(type);
    }
    void press(size_t lane, TrackToolbarType type)
    {
        ui.tap(button(lane, type));
        ui.runClock(0.05);
    }
    // The queue must hold at least one command. The result refers to the queued command itself and
    // not to a copy, so it is read before the history changes.
    const VxEditCmd& lastCmd() { return *editor->projectModel->cmdQueue->cmdArray.back(); }
    size_t cmdCount() { return editor->projectModel->cmdQueue->cmdArray.size(); }
};

const TrackToolbarType S = TrackToolbarType::solo, M = TrackToolbarType::mute;

TrackToolbarType buttonFor(Press p)
{
    return p == Press::solo ? S : M;
}

class SoloMute : public Tracks, public ::testing::WithParamInterface<sessiontest::SoloMuteCase>
{
};

// The toolbar's presses reach the session; its lanes' buttons show what it made of them.
TEST_P(SoloMute, TheButtonsShowTheLanesAfterEachPressAndAnUndo)
{
    const auto& c = GetParam();
    open(c.lanes);
    // Opening may already have queued commands, so the presses are counted from here.
    const size_t before = cmdCount();
    for (auto [type, lane] : c.presses)
        press(lane, buttonFor(type));
    for (size_t i = 0; i < c.lanes; ++i) {
        EXPECT_EQ(button(i, S).isSelected(), c.solo[i] == 1) << "lane " << i;
        EXPECT_EQ(button(i, M).isSelected(), c.mute[i] == 1) << "lane " << i;
    }
    // One command per press, including a press that switches a button back off, and the newest one
    // names the lane pressed last.
    EXPECT_EQ(cmdCount(), before + c.presses.size());
    EXPECT_EQ(lastCmd().parentIndex, int64_t(c.presses.back().second));

    if (c.presses.size() < 2) return;
    // Undo takes back the last press only, so the table's final state no longer applies; the
    // buttons are compared with what each lane's first clip now says. Cases of a single press have
    // ended before this.
    editor->editorSession->undo();
    ui.runClock(0.2);
    for (size_t i = 0; i < c.lanes; ++i) {
        const auto& first = *canvas().dataArray[i].front();
        EXPECT_EQ(button(i, S).isSelected(), first.solo == 1) << "lane " << i;
        EXPECT_EQ(button(i, M).isSelected(), first.mute == 1) << "lane " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, SoloMute, ::testing::ValuesIn(sessiontest::kSoloMute),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tracks, MutingWhilePlayingSilencesTheLaneAtOnceAndUnmutingRestoresItsVolume)
{
    open(2);
    // 0.7 differs from both the muted 0 and the usual 1, so the last check can tell a restored
    // volume from a reset one.
    canvas().dataArray[0].front()->volumeEffectItem->volume = 0.7;
    editor->togglePlay();
    ASSERT_TRUE(editor->timer);
    auto& engine = *editor->audioGraphCtrl;
    auto clip = canvas().dataArray[0].front();
    press(0, M);
    ASSERT_NE(engine.nodesFor(*clip), nullptr);
    EXPECT_EQ(engine.nodesFor(*clip)->player->volume(), 0.0f);
    EXPECT_EQ(engine.nodesFor(*canvas().dataArray[1].front())->player->volume(), 1.0f);
    press(0, M);
    EXPECT_FLOAT_EQ(engine.nodesFor(*clip)->player->volume(), 0.7f);
    editor->stopPlayback(false);
}

TEST_F(Tracks, DeletingALaneAsksFirstAndIsUndoable)
{
    open(3);
    // A copy of the row, which keeps the two clips and their ids at hand once the lane is gone
    // from the canvas.
    const auto middle = canvas().dataArray[1];
    press(1, TrackToolbarType::delete_);
    ui.settle();
    ASSERT_TRUE(ui.alert());
    // The first answer is the cancel button and must leave all three lanes; the second time round
    // the confirm button deletes.
    ASSERT_TRUE(ui.tapAlertButton("取消"));
    ui.settle();
    EXPECT_EQ(canvas().dataArray.size(), 3u);

    press(1, TrackToolbarType::delete_);
    ui.settle();
    ASSERT_TRUE(ui.tapAlertButton("确定"));
    ui.settle();
    ASSERT_EQ(canvas().dataArray.size(), 2u);
    EXPECT_EQ(canvas().audioTrackArray.size(), 2u);
    EXPECT_EQ(canvas().leftToolbarViewArray.size(), 2u);
    const auto& cmd = lastCmd();
    EXPECT_EQ(cmd.cmdType, EditCmdType::del);
    // The command carries what undo has to bring back: the lane's index, the mark that the lane
    // itself went, and both its clips in order.
    EXPECT_EQ(cmd.parentIndex, 1);
    EXPECT_TRUE(cmd.delParent);
    ASSERT_TRUE(cmd.fileModelArray);
    ASSERT_EQ(cmd.fileModelArray->size(), 2u);
    EXPECT_EQ((*cmd.fileModelArray)[1]->id, middle[1]->id);

    editor->editorSession->undo();
    ui.runClock(0.2);
    ASSERT_EQ(canvas().dataArray.size(), 3u);
    EXPECT_EQ(canvas().dataArray[1].size(), 2u);
    EXPECT_EQ(canvas().dataArray[1][0]->id, middle[0]->id);
}

TEST_F(Tracks, TheLaneVolumeButtonChangesThatLaneWithOneCommandPerDrag)
{
    open(3);
    // The selected lane's clip has the focus; the button of another lane is pressed.
    auto focused = canvas().dataArray[0].front();
    ui.tap(*canvas().audioTrackArray[0]->audioParts.front());
    ui.runClock(0.05);
    ASSERT_EQ(canvas().focusedClip(), focused);
    canvas().dataArray[2].front()->volumeEffectItem->volume = 0.4;
    // Counted after the focus tap and before the volume button is pressed, so the total of one
    // also shows that opening the panel queues nothing.
    const size_t before = cmdCount();
    press(2, TrackToolbarType::volume);
    ui.runClock(0.05);
    auto panels = ui.findAll<VxEditView>();
    ASSERT_EQ(panels.size(), 1u);
    auto& panel = *panels.front();
    EXPECT_EQ(panel.volumelabel->text(), "40%");

    // The block goes down 40 points in several moves, which lowers the volume, yet the whole drag
    // may queue just one command.
    ui.drag(*panel.volumeSlideBlockBg, {0, 40}, 8);
    ui.runClock(0.05);
    const double v = canvas().dataArray[2].front()->volumeEffectItem->volume;
    EXPECT_LT(v, 0.4);
    EXPECT_DOUBLE_EQ(focused->volumeEffectItem->volume, 1);
    EXPECT_DOUBLE_EQ(canvas().dataArray[1].front()->volumeEffectItem->volume, 1);
    ASSERT_EQ(cmdCount(), before + 1);
    EXPECT_EQ(lastCmd().cmdType, EditCmdType::volume);
    EXPECT_EQ(lastCmd().parentIndex, 2);
    // The command keeps both ends of the drag: 0.4 from before it and the value the slider stopped
    // at.
    EXPECT_DOUBLE_EQ(lastCmd().initFileModel->volumeEffectItem->volume, 0.4);
    EXPECT_DOUBLE_EQ(lastCmd().fileModel->volumeEffectItem->volume, v);
}

} // namespace

// Every point of every lane's toolbar buttons is theirs: no floating button lies over them.
TEST_F(Tracks, NoLanesToolbarButtonLiesUnderTheZoomButtons)
{
    open(5);
    ui::Window& window = ui.window();
    for (auto* bars : {&canvas().leftToolbarViewArray, &canvas().rightToolbarViewArray})
        for (auto& bar : *bars)
            for (auto& b : bar->btnArray) {
                const ui::Rect r = b->convertRectTo(b->bounds(), nullptr);
                if (r.maxY() > window.bounds().maxY()) continue; // scrolled out of sight
                // Nine points per button, at 10, 50 and 90 percent of each side, so that a view
                // covering only a corner or an edge is noticed too.
                for (double fx : {0.1, 0.5, 0.9})
                    for (double fy : {0.1, 0.5, 0.9}) {
                        ui::Point p{r.minX() + fx * r.width(), r.minY() + fy * r.height()};
                        EXPECT_EQ(window.hitTest(p), b.get())
                            << "button " << b->tag() << " at " << p.x << "," << p.y;
                    }
            }
}

// Switching to large lanes from the project menu re-places every toolbar's buttons at once.
TEST_F(Tracks, LargeTrackHeightMovesTheToolbarButtonsAtOnce)
{
    // The lane height is a shared setting, so the test starts from a known one and puts it back at
    // the end.
    SystemUtils::shared().updateTrackHeight(Track_Height::Standard_Track_Height);
    open(2);
    editor->settingAction();
    ui.settle();
    auto& menu = *editor->projectSettingMenu;
    ui::View* large = nullptr;
    for (size_t i = 0; i < menu.labelArray.size(); ++i)
        if (menu.labelArray[i]->text() == "Large Track Height") large = menu.itemViewArray[i].get();
    ASSERT_NE(large, nullptr);
    ui.tap(*large);
    ui.runClock(0.5);
    ui.settle();
    EXPECT_EQ(SystemUtils::shared().editPageProperty->trackHeight, 180);
    for (auto* bars : {&canvas().leftToolbarViewArray, &canvas().rightToolbarViewArray})
        for (auto& bar : *bars) {
            EXPECT_EQ(bar->frame().height(), 180);
            // buttonFrame(i) is the place the toolbar computes for button i, so a button left at
            // its old place shows up. At 180 points the lower half begins at 90.
            for (size_t i = 0; i < bar->btnArray.size(); ++i)
                EXPECT_EQ(bar->btnArray[i]->frame(), bar->buttonFrame(i)) << i;
            EXPECT_GT(bar->btnArray[0]->frame().minY(), 90) << "solo and volume in the lower half";
        }
    SystemUtils::shared().updateTrackHeight(Track_Height::Standard_Track_Height);
}

namespace {

// Lanes A, B and C of one 2-second tone each at 0 s, on the editor screen; D is a file to add.
// The edits as the user makes them: a tap and the feature bar, a toolbar, the add menu.
struct SoloEdits : Tracks
{
    void openABC()
    {
        using sessiontest::toneFile;
        auto project = VxProjectModel::make();
        for (auto [name, f] : {std::pair{"A", 400.0}, {"B", 1000.0}, {"C", 2200.0}}) {
            auto c = VxMediaDuration::makeFromFile(toneFile(name, f), name, VxDataSource::FileSelector);
            c->id = IdGenerater::shared().next();
            c->title = name;
            c->posOnTrack = c->initPosOnTrack = 0;
            project->trackDataArray.push_back({c});
        }
        // D is written to disk but kept out of the project; one of the edits adds it later by its
        // path.
        toneFile("D", 3100);
        ui.setRoot(root);
        ui.settle();
        root->present(std::make_shared<ui::NavigationController>(editor), true);
        editor->openWithProject(project);
        ui.runClock(0.5);
        ui.settle();
    }
    size_t laneOf(const std::string& title)
    {
        // Lanes are looked up by title at the moment of use, because adding or deleting a lane
        // shifts the indexes. A title that is not found fails the test and yields 0.
        for (size_t i = 0; i < canvas().dataArray.size(); ++i)
            if (canvas().dataArray[i].front()->title == title) return i;
        ADD_FAILURE() << "no lane " << title;
        return 0;
    }
    void focus(const std::string& title)
    {
        ui.tap(*canvas().audioTrackArray.at(laneOf(title))->audioParts.front());
        ui.runClock(0.05);
    }
    void deleteClipOf(const std::string& title)
    {
        // The delete command names no clip, so the focus set here decides which one goes.
        focus(title);
        editor->runEditCommand(VxEditType::delete_);
        ui.runClock(0.05);
    }
    void deleteLane(const std::string& title)
    {
        press(laneOf(title), TrackToolbarType::delete_);
        ui.settle();
        ASSERT_TRUE(ui.tapAlertButton("确定"));
        ui.settle();
    }
    void history(int64_t code)
    {
        editor->runToolbarAction(code);
        ui.runClock(0.2);
        ui.settle();
    }
    // Each lane by its first clip's file.
    std::string lanes()
    {
        return sessiontest::laneStates(canvas().dataArray, [](const VxFileModel& c) {
            return std::filesystem::path(*c.filePath).stem().string();
        });
    }
    // Every clip of a lane and the lane's two buttons show the lane's state.
    void expectTrue(const std::string& step)
    {
        SCOPED_TRACE(step);
        for (size_t i = 0; i < canvas().dataArray.size(); ++i) {
            const auto& row = canvas().dataArray[i];
            // Solo and mute belong to the lane but are stored on each clip, so all its clips must
            // match the first; a pasted clip that kept the state of its old lane would differ.
            for (auto& c : row) {
                EXPECT_EQ(c->solo, row.front()->solo) << "lane " << i;
                EXPECT_EQ(c->mute, row.front()->mute) << "lane " << i;
            }
            EXPECT_EQ(button(i, S).isSelected(), row.front()->solo == 1) << "lane " << i;
            EXPECT_EQ(button(i, M).isSelected(), row.front()->mute == 1) << "lane " << i;
        }
    }
};

// Each case's edit, as the user makes it.
const std::map<std::string, std::function<void(SoloEdits&)>> kSoloEditOf = {
    {"TheSoloedLaneLosesItsOnlyClip", [](SoloEdits& t) { t.deleteClipOf("B"); }},
    {"TheSoloedLaneIsDeleted", [](SoloEdits& t) { t.deleteLane("B"); }},
    {"AMutedLaneLosesItsOnlyClip", [](SoloEdits& t) { t.deleteClipOf("A"); }},
    {"AMutedLaneIsDeleted", [](SoloEdits& t) { t.deleteLane("A"); }},
    {"ALaneAddedWhileOneIsSoloed",
     [](SoloEdits& t) {
         t.editor->appendSpeechFile((fnd::Paths::documents() / "D.wav").string());
         t.ui.runClock(0.05);
     }},
    // By a paste.
    {"AClipInsertedIntoAMutedLane",
     [](SoloEdits& t) {
         // C is copied and A focused before the paste, so A is the lane that receives it. The size
         // check makes sure the clip joined lane 0 and did not open a lane of its own.
         t.focus("C");
         t.editor->copyFocusedClip();
         t.focus("A");
         t.editor->pasteClipboard();
         t.ui.runClock(0.05);
         ASSERT_EQ(t.canvas().dataArray[0].size(), 2u);
     }},
};

class SoloAfterEdits : public SoloEdits,
                       public ::testing::WithParamInterface<sessiontest::SoloEditCase>
{
};

TEST_P(SoloAfterEdits, LanesAndButtonsAgreeAfterTheEditItsUndoAndItsRedo)
{
    const auto& c = GetParam();
    // Cases are matched to edits by name, and a case without an edit fails here instead of passing
    // unnoticed.
    const auto edit = kSoloEditOf.find(c.name);
    ASSERT_NE(edit, kSoloEditOf.end()) << "no edit for " << c.name;
    openABC();
    press(c.setup.second, buttonFor(c.setup.first));
    ASSERT_EQ(lanes(), c.before);
    expectTrue("before");
    edit->second(*this);
    EXPECT_EQ(lanes(), c.after);
    expectTrue("edited");
    // Undo must bring back the state from before the edit, solo and mute included, and redo the
    // state after it; both go through the toolbar's codes.
    history(VxEditTopToolbar::undoCode);
    EXPECT_EQ(lanes(), c.before);
    expectTrue("undone");
    history(VxEditTopToolbar::redoCode);
    EXPECT_EQ(lanes(), c.after);
    expectTrue("redone");
}

INSTANTIATE_TEST_SUITE_P(Edits, SoloAfterEdits, ::testing::ValuesIn(sessiontest::kSoloEdits),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
