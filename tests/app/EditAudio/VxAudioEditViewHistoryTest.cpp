/*
 * Checks that the canvas and its editing session stay in step through edits, undo and redo. The
 * shared table of edit cases is run in two ways: on the session, to see whether the lanes follow,
 * and through the canvas's own calls, to see whether they make the same edit as the session call
 * of that name. A common check compares lane views with clip rows after each run. The fixture
 * opens a project on a canvas without an editor around it.
 */
#include "EditAudio/VxAudioEditView.h"

#include "app/Document/SessionEdits.h"

#include "Common/SystemUtils.h"

#include "support/ui/UiHarness.h"

#include <algorithm>
#include <map>

using namespace sessiontest;
using ui::Rect;

namespace {

constexpr double W = 375, H = 600;

// Each lane's clip views against its row: the same clips (by id), each view at its clip's
// place, as wide as the clip lasts and holding the waveform of its whole file; a toolbar pair
// per lane.
void expectLanesShowRows(VxAudioEditView& v)
{
    // The ASSERT ends the check on a mismatch, as the loop below indexes the views by row number.
    ASSERT_EQ(v.audioTrackArray.size(), v.dataArray.size());
    EXPECT_EQ(v.leftToolbarViewArray.size(), v.dataArray.size());
    EXPECT_EQ(v.rightToolbarViewArray.size(), v.dataArray.size());
    const double osw = v.oneSecondWidth(), ruler = v.rulerView()->frame().minX();
    for (size_t i = 0; i < v.dataArray.size(); ++i) {
        SCOPED_TRACE("lane " + std::to_string(i));
        auto& lane = *v.audioTrackArray[i];
        EXPECT_DOUBLE_EQ(lane.frame().minY(), VxAudioEditView::kRulerHeight + double(i) * 90);
        // Views are looked up by clip id because their order in a lane need not be that of the
        // row. Two views with one id would collapse into one entry and show as a wrong count.
        std::map<int64_t, VxAudioPart*> parts;
        for (auto& p : lane.audioParts)
            parts[p->fileItem->id] = p.get();
        ASSERT_EQ(parts.size(), v.dataArray[i].size());
        for (auto& c : v.dataArray[i]) {
            SCOPED_TRACE(c->title.value_or(""));
            ASSERT_TRUE(parts.count(c->id));
            VxAudioPart& p = *parts[c->id];
            EXPECT_EQ(p.fileItem, c);
            // Points are turned back into seconds: the distance from the ruler's left edge divided
            // by the width of a second.
            EXPECT_NEAR((p.frame().minX() - ruler) / osw, *c->posOnTrack, 1e-6);
            EXPECT_NEAR(p.frame().width() / osw, VxEditorSession::trackLength(*c), 1e-6);
            // The waveform covers the file at the clip's speed. At a rate of 2 it is half as wide,
            // and multiplying by the rate gives the file's full length again.
            EXPECT_NEAR(p.waveView()->frame().width() / osw * c->rateEffectItem->rate, kFileSeconds,
                        1e-6);
        }
    }
}

// The rows without the clips' ids, which each run gives anew.
std::string rowsWithoutIds(const VxEditorSession& s)
{
    // Cuts from each "#" up to the next space, so "#12 a" becomes " a". With no space after it,
    // the rest of the text goes.
    std::string text = rows(s);
    for (size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at)) {
        const size_t end = text.find(' ', at);
        text.erase(at, end - at);
    }
    return text;
}

struct CanvasHistory : ::testing::Test
{
    TempHome home;
    ui::test::UiHarness ui;
    std::shared_ptr<VxAudioEditView> v;

    // The sound is written in the constructor's body, when the temporary home already exists.
    CanvasHistory() { writeSound(); }
    // The page sizes are shared by the process, so a test that changed them must not pass them on
    // to the next.
    ~CanvasHistory() override { SystemUtils::shared().editPageProperty->applyStandardSize(); }

    // A canvas showing the project, as the editor shows an opened one.
    void open(const VxProjectModelPtr& p)
    {
        // The delegate is an empty weak pointer: the canvas has to do its edits with nobody
        // listening.
        v = ui::make<VxAudioEditView>(Rect(0, 0, W, H), std::weak_ptr<MixAudioDelegate>());
        ui.show(v);
        v->parentProject = p;
        v->loadProject(p);
        ui.runClock(0.05);
    }
    VxEditorSession& session() { return *v->session; }
    // Sets by hand what a tap on a clip would: the canvas's focused clip, the clip's flag and the
    // lane's selection and frame. The canvas's own edits act on these.
    void focus(size_t lane, size_t part)
    {
        auto& l = *v->audioTrackArray.at(lane);
        auto& p = l.audioParts.at(part);
        v->itemFocusedWithFileMode(p->fileItem, true);
        p->isFocus = true;
        l.setSelected(true);
        l.showFocus(p);
    }
    // Centres the head on second t and the line on the head. At 10 points a second, t = 4 puts
    // both middles 40 points right of the ruler's left edge.
    void setPlayLine(double t)
    {
        auto& head = *v->playLineDragHeadView();
        Rect f = head.frame();
        f.origin.x = v->rulerView()->frame().minX() + t * v->oneSecondWidth() - f.width() / 2;
        head.setFrame(f);
        Rect line = v->playLineView()->frame();
        line.origin.x = f.midX() - line.width() / 2;
        v->playLineView()->setFrame(line);
    }
    size_t cmdCount() { return session().parentProject->cmdQueue->cmdArray.size(); }
    void history(bool forwards)
    {
        forwards ? session().redo() : session().undo();
        ui.runClock(0.2);
    }
};

class LanesFollow : public CanvasHistory, public ::testing::WithParamInterface<EditCase>
{
};

// The views are checked after the edit, after its undo and after its redo, since each may rebuild
// the lanes in its own way.
TEST_P(LanesFollow, TheClipViewsShowTheSessionsClipsAfterTheEditItsUndoAndRedo)
{
    open(defaultProject());
    if (GetParam().setup) GetParam().setup(session());
    GetParam().apply(session());
    ui.runClock(0.2);
    // A lane's own trim or move has its views in place already; the session only records it.
    if (!GetParam().byALane) expectLanesShowRows(*v);
    history(false);
    expectLanesShowRows(*v);
    history(true);
    expectLanesShowRows(*v);
}

INSTANTIATE_TEST_SUITE_P(EveryEditKind, LanesFollow, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The canvas's own edits: the focused clip, the selected lane and the play line's time.
struct GestureCase
{
    const char* name; // the edit of kEditCases it makes
    // Gets the fixture, so that a case can set the focus and the play line before it calls the
    // canvas.
    std::function<void(CanvasHistory&)> apply;
};

const GestureCase kGestures[] = {
    {"Split",
     [](CanvasHistory& t) {
         t.focus(0, 0);
         t.setPlayLine(4);
         t.v->splitAtPlayLine();
     }},
    {"InsertThatSplits",
     [](CanvasHistory& t) {
         t.focus(0, 0);
         t.setPlayLine(5);
         t.v->insertPartAtPlayLine(clip("n", 0, 3), false);
     }},
    {"PasteOfATrimmedClipInsideAClip",
     [](CanvasHistory& t) {
         auto pasted = clip("p", 0, 6, 0, 0, 2);
         pasted->startTime = 2;
         VxEditorSession::placeAt(*pasted, 0);
         t.focus(0, 0);
         t.setPlayLine(5);
         t.v->insertPartAtPlayLine(pasted, false);
     }},
    {"ClipDelete",
     [](CanvasHistory& t) {
         t.focus(0, 0);
         t.v->deleteFocusedParts();
     }},
    {"DeleteOfTheLastClipOfTheLastLane",
     [](CanvasHistory& t) {
         t.focus(1, 0);
         t.v->deleteFocusedParts();
     }},
    {"LaneDelete", [](CanvasHistory& t) { t.v->deleteTrackConfirmed(0); }},
    {"FadesFromThePanel",
     [](CanvasHistory& t) {
         t.focus(0, 0);
         t.v->applyPartFade(1, 3);
     }},
    {"SpeedOfZeroIsRefused",
     [](CanvasHistory& t) {
         t.focus(0, 0);
         t.v->applyPartSpeed(0);
     }},
    {"ClipVolumeDragIsOneEdit",
     [](CanvasHistory& t) {
         t.focus(0, 0);
         for (double x : {0.9, 0.7, 0.5})
             t.v->previewPartVolume(x);
         // The previews before this must not be recorded: the test compares the number of commands
         // with that of the direct edit.
         t.v->applyPartVolume(0.5);
     }},
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const GestureCase& c, std::ostream* os)
{
    *os << c.name;
}

class Gestures : public CanvasHistory, public ::testing::WithParamInterface<GestureCase>
{
};

// Makes the edit twice from equal projects, once on a bare session and once through the canvas.
// Both must end with the same rows and the same number of new commands. Ids are left out, since
// new clips get different ones in the two runs.
TEST_P(Gestures, MakeTheSameEditOfTheSessionAsItsOwnCall)
{
    // The cases are paired by name, compared as text and not as pointers. A gesture whose name is
    // not in the table fails at the ASSERT below.
    const auto edit = std::find_if(std::begin(kEditCases), std::end(kEditCases), [](const auto& c) {
        return c.name == std::string(GetParam().name);
    });
    ASSERT_NE(edit, std::end(kEditCases));
    auto direct = openSession(defaultProject());
    edit->apply(*direct);

    open(defaultProject());
    const size_t count = cmdCount();
    GetParam().apply(*this);
    ui.runClock(0.2);
    EXPECT_EQ(rowsWithoutIds(session()), rowsWithoutIds(*direct));
    EXPECT_EQ(cmdCount(), count + direct->parentProject->cmdQueue->cmdArray.size());
    expectLanesShowRows(*v);
}

INSTANTIATE_TEST_SUITE_P(OfTheCanvas, Gestures, ::testing::ValuesIn(kGestures),
                         [](const auto& info) { return std::string(info.param.name); });

// A refused split must leave the rows as they were and add no command, or an undo would later step
// over an edit that changed nothing.
TEST_F(CanvasHistory, ASplitTooNearAnEdgeIsRefusedWithAHint)
{
    open(defaultProject());
    const std::string before = rows(session());
    focus(0, 0);
    setPlayLine(9.5);
    v->splitAtPlayLine();
    EXPECT_EQ(rows(session()), before);
    EXPECT_EQ(cmdCount(), 0u);
}

} // namespace
