/*
 * Checks the undo history and the records that hang on it. The queue keeps a list of commands plus
 * curIndex, the position of the command in effect, with -1 meaning that none is. Pushing cuts off
 * what lies beyond curIndex before appending, and redoCmd steps forward again. The remaining tests
 * cover the clip copies a command stores and the state of a new project, which starts with its own
 * empty queue.
 */
#include "Model/VxEditCmdQueue.h"
#include "Model/VxProjectModel.h"

#include <gtest/gtest.h>

namespace {

VxEditCmdPtr command(EditCmdType type)
{
    return VxEditCmd::make(type, nullptr);
}

// The editor's undo: step back over the command in effect.
void undo(VxEditCmdQueue& q)
{
    // Stops at -1, so one undo too many leaves the index valid for the next push or redo.
    if (q.curIndex >= 0) --q.curIndex;
}

} // namespace

TEST(VxEditCmdQueue, PushAfterUndoDropsTheRedoableCommands)
{
    VxEditCmdQueue q;
    EXPECT_EQ(q.curIndex, -1);
    auto first = command(EditCmdType::add);
    q.pushCmd(first);
    EXPECT_EQ(q.curIndex, 0);
    q.pushCmd(command(EditCmdType::move));
    q.pushCmd(command(EditCmdType::fade));
    undo(q);
    undo(q);
    // Three pushes put the index at 2 and two undos bring it to 0. The next push therefore drops
    // move and fade and lands in slot 1.
    ASSERT_EQ(q.curIndex, 0);
    auto last = command(EditCmdType::split);
    q.pushCmd(last);
    ASSERT_EQ(q.cmdArray.size(), 2u);
    EXPECT_EQ(q.cmdArray[0], first);
    EXPECT_EQ(q.cmdArray[1], last);
    EXPECT_EQ(q.curIndex, 1);
    EXPECT_EQ(q.redoCmd(), nullptr);
    EXPECT_EQ(q.curIndex, 1);
}

TEST(VxEditCmdQueue, PushAfterUndoingEverythingKeepsOnlyTheNewCommand)
{
    VxEditCmdQueue q;
    q.pushCmd(command(EditCmdType::add));
    q.pushCmd(command(EditCmdType::del));
    undo(q);
    undo(q);
    auto fresh = command(EditCmdType::volume);
    q.pushCmd(fresh);
    ASSERT_EQ(q.cmdArray.size(), 1u);
    EXPECT_EQ(q.cmdArray[0], fresh);
    EXPECT_EQ(q.curIndex, 0);
}

TEST(VxEditCmdQueue, RedoWalksForwardToTheLastCommand)
{
    VxEditCmdQueue q;
    auto a = command(EditCmdType::add);
    auto b = command(EditCmdType::rate);
    q.pushCmd(a);
    q.pushCmd(b);
    undo(q);
    undo(q);
    // Redo advances first and then returns the command at the new index: from -1 it moves to 0 and
    // hands back a.
    EXPECT_EQ(q.redoCmd(), a);
    EXPECT_EQ(q.curIndex, 0);
    EXPECT_EQ(q.redoCmd(), b);
    EXPECT_EQ(q.redoCmd(), nullptr);
    EXPECT_EQ(q.curIndex, 1);
}

TEST(VxEditCmd, AppendFileModelStoresADeepCopy)
{
    auto clip = VxFileModel::make("c", "/d/c.wav", {}, {}, {}, {}, false, false);
    auto cmd = VxEditCmd::make(EditCmdType::split, clip);
    EXPECT_FALSE(cmd->fileModelArray);
    cmd->appendFileModel(*clip);
    ASSERT_TRUE(cmd->fileModelArray);
    ASSERT_EQ(cmd->fileModelArray->size(), 1u);
    EXPECT_NE((*cmd->fileModelArray)[0], clip);
    EXPECT_EQ((*cmd->fileModelArray)[0]->id, clip->id);
    // Editing the source after the append shows that the nested effect record was copied too, not
    // just the pointer to it.
    clip->fadeOutEffectItem->duration = 3;
    EXPECT_DOUBLE_EQ((*cmd->fileModelArray)[0]->fadeOutEffectItem->duration, 0);
}

TEST(VxProjectModel, NewProjectIsAnEmptyDraft)
{
    auto p = VxProjectModel::make();
    EXPECT_EQ(p->projectType, ProjectType::draft);
    EXPECT_EQ(p->sampleRate, 44100);
    EXPECT_TRUE(p->trackDataArray.empty());
    ASSERT_TRUE(p->cmdQueue);
    EXPECT_EQ(p->cmdQueue->curIndex, -1);
    EXPECT_FALSE(p->image);
    EXPECT_FALSE(p->index);
    auto named = VxProjectModel::make(ProjectType::separator, "Mix");
    EXPECT_EQ(named->projectType, ProjectType::separator);
    EXPECT_EQ(*named->name, "Mix");
    EXPECT_FALSE(projectTypeFromRaw(5));
}
