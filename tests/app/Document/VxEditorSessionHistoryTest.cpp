/*
 * Makes edits through the session and checks that undo, redo and the autosave agree with what the
 * lanes held. One parameterised test takes each edit case through the whole round, comparing the
 * lanes as text before and after. The other tests pin down single edits: which clips move, what
 * the command records and what happens at the ends of the history. Virtual time has to run before
 * a deferred result is compared.
 */
#include "app/Document/SessionEdits.h"

#include <cmath>

using namespace sessiontest;

namespace {

// The sound is written in the constructor, so it exists before a test opens a project.
struct History : SessionTest
{
    History() { writeSound(); }

    void openDefault() { open(defaultProject()); }
};

class RoundTrip : public History, public ::testing::WithParamInterface<EditCase>
{
};

TEST_P(RoundTrip, UndoRestoresTheStateBeforeAndRedoTheStateAfter)
{
    openDefault();
    // The setup comes before the snapshot and the count, so its own commands belong to the state
    // that undo must return to.
    if (GetParam().setup) GetParam().setup(*s);
    const std::string before = rows(*s);
    const size_t count = cmdCount();
    GetParam().apply(*s);
    runVirtualClock(0.2);
    const std::string after = rows(*s);
    // An edit that is refused or changes nothing must leave no command either, and then there is
    // nothing to undo.
    if (!GetParam().records) {
        EXPECT_EQ(after, before);
        EXPECT_EQ(cmdCount(), count);
        return;
    }
    // Without a visible change the comparisons after undo and redo would pass for nothing.
    ASSERT_NE(after, before);
    ASSERT_EQ(cmdCount(), count + 1);
    expectAutosaveMatches(*s);

    undo();
    EXPECT_EQ(rows(*s), before);
    expectAutosaveMatches(*s);
    redo();
    EXPECT_EQ(rows(*s), after);
    expectAutosaveMatches(*s);
    undo();
    EXPECT_EQ(rows(*s), before) << "a second undo finds the clips the redo made";
    // Leaves the edit applied, so the project loaded next must show it and still be able to undo
    // it.
    redo();

    // Through the autosave and a reopening.
    auto saved = VxCacheManager::shared().loadTempProject();
    ASSERT_TRUE(saved);
    open(saved);
    EXPECT_EQ(rows(*s), after);
    undo();
    EXPECT_EQ(rows(*s), before);
    redo();
    EXPECT_EQ(rows(*s), after);
}

// The case names become test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(EveryEditKind, RoundTrip, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(History, SpeedRippleKeepsTheOrderOfPositionsAndRecordsOneCommand)
{
    openDefault();
    s->insertClip(clip("n", 0, 3), 0, 11); // a 0-10, n 11-14, b 15-19
    const size_t count = cmdCount();
    ASSERT_TRUE(s->setClipSpeed(0, at(*s, 0, 0), 0.5));
    // The inserted clip n is last in the list though it lies before b on the track. The ripple has
    // to go by position, not by index.
    auto a = at(*s, 0, 0), b = at(*s, 0, 1), n = at(*s, 0, 2);
    EXPECT_DOUBLE_EQ(a->rateEffectItem->endTime, 20);
    EXPECT_NEAR(VxEditorSession::trackLength(*a), 20, 1e-9);
    // At half speed a lasts 20 s and covers n at 11, which moves to 20. It then ends at 23, past b
    // at 15, so b moves to 23.
    EXPECT_NEAR(*n->posOnTrack, 20, 1e-9);
    EXPECT_NEAR(*n->initPosOnTrack, 20, 1e-9);
    EXPECT_NEAR(*b->posOnTrack, 23, 1e-9);
    ASSERT_EQ(cmdCount(), count + 1);
    const auto& cmd = lastCmd();
    EXPECT_EQ(cmd.cmdType, EditCmdType::rate);
    EXPECT_DOUBLE_EQ(cmd.initFileModel->rateEffectItem->rate, 1);
    ASSERT_TRUE(cmd.shiftedFileModelArray);
    EXPECT_EQ(cmd.shiftedFileModelArray->size(), 2u);

    // Faster moves nothing; a refused speed changes nothing.
    EXPECT_TRUE(s->setClipSpeed(0, a, 2));
    // At rate 2 a lasts only 5 s, and the gap it leaves stays open.
    EXPECT_NEAR(*n->posOnTrack, 20, 1e-9);
    const std::string before = rows(*s);
    const size_t now = cmdCount();
    // Not a number fails every ordered comparison, so a plain test for too small or too large
    // would let it through.
    for (double r : {0.0, 0.19, -1.0, std::nan(""), HUGE_VAL})
        EXPECT_FALSE(s->setClipSpeed(0, a, r));
    EXPECT_EQ(rows(*s), before);
    EXPECT_EQ(cmdCount(), now);
}

TEST_F(History, LaneVolumeReachesOnlyItsLane)
{
    openDefault();
    // False is a step of the drag and true its end: both change the clips, but only one command
    // results.
    s->setLaneVolume(0, 0.6, false);
    s->setLaneVolume(0, 0.3, true);
    EXPECT_DOUBLE_EQ(at(*s, 0, 0)->volumeEffectItem->volume, 0.3);
    EXPECT_DOUBLE_EQ(at(*s, 0, 1)->volumeEffectItem->volume, 0.3);
    EXPECT_DOUBLE_EQ(at(*s, 1, 0)->volumeEffectItem->volume, 1);
    const auto& cmd = lastCmd();
    EXPECT_EQ(cmd.cmdType, EditCmdType::volume);
    EXPECT_EQ(cmd.parentIndex, 0);
    EXPECT_DOUBLE_EQ(cmd.initFileModel->volumeEffectItem->volume, 1); // from before the drag
    EXPECT_EQ(cmdCount(), 1u);
}

TEST_F(History, TheAutosaveAfterUndoHoldsTheReplayedClipsAndTheMovedCursor)
{
    openDefault();
    trimRight(*s);
    s->undo();
    runVirtualClock(0.2);
    auto saved = VxCacheManager::shared().loadTempProject();
    ASSERT_TRUE(saved);
    // -1 means no command is applied. The index and the clips must be saved in step, or a reopened
    // project would show a trim its history calls undone.
    EXPECT_EQ(saved->cmdQueue->curIndex, -1);
    EXPECT_DOUBLE_EQ(saved->trackDataArray.at(0).at(0)->endTime.value_or(0), 10);
}

TEST_F(History, TwoQuickUndosReplayTheirOwnCommandsInOrder)
{
    openDefault();
    const std::string before = rows(*s);
    trimRight(*s);
    fade(*s, 3);
    // The fade goes first, then the trim. The second call comes before the clock has run, so it
    // must not take the fade again.
    s->undo();
    s->undo(); // within the 0.1 s of the first
    runVirtualClock(0.3);
    EXPECT_EQ(rows(*s), before);
    EXPECT_EQ(s->parentProject->cmdQueue->curIndex, -1);
}

TEST_F(History, SplitKeepsTheEffectsAndSharesTheFades)
{
    openDefault();
    s->splitClip(0, at(*s, 0, 0), 4);
    auto left = at(*s, 0, 0), right = at(*s, 0, 1);
    EXPECT_NE(left->id, right->id);
    EXPECT_DOUBLE_EQ(left->endTime.value_or(0), 4);
    EXPECT_DOUBLE_EQ(right->startTime.value_or(0), 4);
    // The right part starts at source second 4 but is placed 0.3 s later on the track.
    EXPECT_DOUBLE_EQ(right->posOnTrack.value_or(0), 4.3);
    EXPECT_DOUBLE_EQ(right->pitch, 3);
    EXPECT_DOUBLE_EQ(left->fadeInEffectItem->duration, 2);
    // The cut edges get no fade: the left part keeps the fade in, the right part the fade out.
    EXPECT_DOUBLE_EQ(left->fadeOutEffectItem->duration, 0);
    EXPECT_DOUBLE_EQ(right->fadeOutEffectItem->duration, 2);
    EXPECT_DOUBLE_EQ(right->fadeInEffectItem->duration, 0);
    const auto& cmd = lastCmd();
    ASSERT_TRUE(cmd.fileModelArray);
    ASSERT_EQ(cmd.fileModelArray->size(), 2u);
    EXPECT_EQ(cmd.fileModel->id, left->id);
    EXPECT_EQ((*cmd.fileModelArray)[1]->id, right->id);
}

TEST_F(History, PastedTrimmedClipKeepsItsStartAndGetsAFreshId)
{
    openDefault();
    auto pasted = clip("p", 0, 6, 0, 0, 2);
    pasted->startTime = 2;
    // Placed again after the trim, so that its position fits the new start.
    VxEditorSession::placeAt(*pasted, 0);
    s->insertClip(pasted, 1, 20);
    auto added = s->dataArray.at(1).back();
    // With the old id, two pastes of one clip could not be told apart.
    EXPECT_NE(added->id, pasted->id);
    EXPECT_DOUBLE_EQ(added->startTime.value_or(-1), 2);
    EXPECT_DOUBLE_EQ(added->posOnTrack.value_or(-1), 20);
    // 4 source seconds at rate 2: 2 s of track time.
    EXPECT_NEAR(VxEditorSession::trackLength(*added), 2, 1e-9);
}

TEST_F(History, UndoAndRedoAtTheEndsOfTheHistoryDoNothing)
{
    openDefault();
    const std::string before = rows(*s);
    undo();
    redo();
    EXPECT_EQ(rows(*s), before);
    // No autosave exists, so neither the opening nor the empty undo and redo wrote one.
    EXPECT_FALSE(VxCacheManager::shared().loadTempProject());
}

TEST_F(History, OverlappingClipsArePushedToTheEndOfTheOneBefore)
{
    auto p = VxProjectModel::make();
    p->trackDataArray = {{clip("a", 0, 5), clip("b", 3, 4), clip("c", 4, 2), clip("d", 20, 1)}};
    open(p);
    // b moves from 3 to 5 and ends at 9, so c moves from 4 to 9 and ends at 11. d at 20 is clear
    // of it and stays.
    s->relayoutLane(0);
    const auto& row = s->dataArray[0];
    EXPECT_DOUBLE_EQ(*row[1]->posOnTrack, 5);
    EXPECT_DOUBLE_EQ(*row[2]->posOnTrack, 9);
    EXPECT_DOUBLE_EQ(*row[3]->posOnTrack, 20);
    EXPECT_DOUBLE_EQ(*row[2]->initPosOnTrack, 9);
}

} // namespace
