// Undo and redo: each kind of command replays both ways in one function.
#include "Document/VxEditorSession.h"

#include "foundation/Dispatch.h"
#include "foundation/Log.h"

#include <algorithm>
#include <iterator>

namespace {

// The edited state of a clip: trim, position, fades, speed and volume. The file's length is
// the file's own (a stored project does not keep it), so it is never copied.
void copyClipState(VxFileModel& to, const VxFileModel& from)
{
    // The effect items are copied through their pointers, so `to` keeps its own objects and shares
    // none with the command's record; all four must be non-null on both sides. Id, file path, solo
    // and mute are left alone, so callers that need them set do it themselves.
    to.startTime = from.startTime;
    to.endTime = from.endTime;
    to.initStartTime = from.initStartTime;
    to.initEndTime = from.initEndTime;
    to.posOnTrack = from.posOnTrack;
    to.initPosOnTrack = from.initPosOnTrack;
    *to.fadeInEffectItem = *from.fadeInEffectItem;
    *to.fadeOutEffectItem = *from.fadeOutEffectItem;
    *to.rateEffectItem = *from.rateEffectItem;
    *to.volumeEffectItem = *from.volumeEffectItem;
}

std::string cmdName(const VxEditCmd& cmd)
{
    return cmd.cmdType ? std::to_string(int(*cmd.cmdType)) : "nil";
}

// Clips are matched by id, not by object, because a row can hold a copy of the clip a command
// keeps, as after an undone deletion. Null when the row has no such clip, which callers take as
// nothing to replay.
VxFileModelPtr clipWithId(const VxFileModelList& row, int64_t id)
{
    for (const auto& c : row)
        if (c && c->id == id) return c;
    return nullptr;
}

} // namespace

VxEditorSession::Replay VxEditorSession::replayOf(EditCmdType type)
{
    // In the order of EditCmdType; copy, scene and initState are never recorded.
    static constexpr Replay table[] = {
        &VxEditorSession::replayAdd,       // add
        &VxEditorSession::replayClipState, // resize
        &VxEditorSession::replayDel,       // del
        &VxEditorSession::replaySplit,     // split
        nullptr,                           // copy
        &VxEditorSession::replayClipState, // fade
        &VxEditorSession::replayClipState, // rate
        &VxEditorSession::replayClipState, // volume
        &VxEditorSession::replayClipState, // reduceNoise
        &VxEditorSession::replaySoloMute,  // solo
        &VxEditorSession::replaySoloMute,  // mute
        &VxEditorSession::replayClipState, // move
        nullptr,                           // scene
        &VxEditorSession::replayClipState, // reverse
        nullptr,                           // initState
    };
    // A kind added before initState breaks the build until the table has a row for it. Reordering
    // the kinds does not, so the rows must be moved along with them.
    static_assert(std::size(table) == size_t(EditCmdType::initState) + 1);
    return table[size_t(type)];
}

void VxEditorSession::replay(const VxEditCmd& cmd, VxReplay direction)
{
    // A command without a type counts as initState, whose entry is null: no clips are replayed,
    // but the solo and mute below are still applied.
    if (auto fn = replayOf(cmd.cmdType.value_or(EditCmdType::initState)))
        (this->*fn)(cmd, direction);
    // The lanes as the history has them now: the lists of the command in force hold them
    // after it.
    const auto previous = direction == VxReplay::backwards ? previousCmd(cmd) : nullptr;
    // Redoing command 3 applies the lists of 3 itself, undoing it those of command 2. Undoing the
    // first command leaves none in force, so the observers are only told. This runs after the
    // clips are replayed, when the lanes that the lists cover are back in place.
    const VxEditCmd* inForce = direction == VxReplay::forwards ? &cmd : previous.get();
    if (inForce)
        applySoloMuteLists(*inForce);
    else
        notify([](auto& o) { o.soloMuteChanged(); });
}

void VxEditorSession::undo()
{
    if (!parentProject) return;
    auto& q = *parentProject->cmdQueue;
    const int64_t k = q.curIndex;
    // curIndex is the last command in force, and -1 when nothing is left to undo.
    if (k < 0 || k >= int64_t(q.cmdArray.size()) || !q.cmdArray[size_t(k)]) return;
    auto cmd = q.cmdArray[size_t(k)];
    // The index moves now, not with the delayed replay: with curIndex at 2, two quick undos pick
    // commands 2 and 1 rather than 2 twice.
    q.curIndex = k - 1;
    fnd::log("undo cmd = " + cmdName(*cmd));
    notify([](auto& o) { o.historyChanged(); });
    replayLater(cmd, VxReplay::backwards);
}

void VxEditorSession::redo()
{
    if (!parentProject) return;
    auto cmd = parentProject->cmdQueue->redoCmd();
    if (!cmd) return;
    fnd::log("redo cmd = " + cmdName(*cmd));
    notify([](auto& o) { o.historyChanged(); });
    replayLater(cmd, VxReplay::forwards);
}

void VxEditorSession::replayLater(const VxEditCmdPtr& cmd, VxReplay direction)
{
    // The command is the one chosen now; the clips and the autosave follow together.
    std::weak_ptr<VxEditorSession> weak = weak_from_this();
    // The weak pointer lets the session go away during the delay, and the replay and its save are
    // then dropped. The command is held by a shared pointer, so it outlives a change of the queue.
    fnd::mainQueue().asyncAfter(0.1, [weak, cmd, direction] {
        auto s = weak.lock();
        if (!s) return;
        s->replay(*cmd, direction);
        s->saveAfterCmd(cmd);
        s->notify([](auto& o) { o.historyChanged(); });
        s->notify([&](auto& o) { o.commandReplayed(*cmd); });
    });
}

VxEditCmdPtr VxEditorSession::previousCmd(const VxEditCmd& cmd) const
{
    if (!parentProject) return nullptr;
    const auto& a = parentProject->cmdQueue->cmdArray;
    // Starts at 1 because the first command has none before it. The match is by address, so `cmd`
    // must be the queue's own object; a copy yields null.
    for (size_t i = 1; i < a.size(); ++i)
        if (a[i].get() == &cmd) return a[i - 1];
    return nullptr;
}

// --- The replays -------------------------------------------------------------------------

void VxEditorSession::replayAdd(const VxEditCmd& cmd, VxReplay direction)
{
    if (direction == VxReplay::forwards) {
        if (cmd.newParent)
            restoreLane(cmd);
        else if (cmd.fileModel && hasLane(cmd.parentIndex))
            insertClipInto(cmd.fileModel, size_t(*cmd.parentIndex),
                           cmd.fileModel->posOnTrack.value_or(0), &cmd);
        return;
    }
    // An added lane goes whole, its clip with it. Otherwise the added clip is removed first, then
    // the two halves it was put between are joined, and the pushed clips come last, so their
    // recorded states win over anything the join wrote.
    if (cmd.newParent) {
        removeLane(cmd.parentIndex.value_or(-1));
    } else if (cmd.fileModel) {
        if (hasLane(cmd.parentIndex)) removeClipById(*cmd.parentIndex, cmd.fileModel->id);
        if (cmd.fileModelArray && cmd.fileModelArray->size() > 1) joinSplit(cmd);
        restoreShifted(cmd);
    } else if (hasModels(cmd.fileModelArray) && hasLane(cmd.parentIndex)) {
        removeClipById(*cmd.parentIndex, cmd.fileModelArray->front()->id);
    }
}

void VxEditorSession::replayDel(const VxEditCmd& cmd, VxReplay direction)
{
    if (direction == VxReplay::forwards) {
        if (cmd.delParent) {
            removeLane(cmd.parentIndex.value_or(-1));
        } else if (hasLane(cmd.parentIndex)) {
            if (cmd.fileModel)
                removeClipById(*cmd.parentIndex, cmd.fileModel->id);
            else if (hasModels(cmd.fileModelArray))
                removeClipById(*cmd.parentIndex, cmd.fileModelArray->front()->id);
        }
        return;
    }
    if (cmd.delParent) {
        restoreLane(cmd);
    } else if (hasLane(cmd.parentIndex) && cmd.fileModel) {
        const auto k = size_t(*cmd.parentIndex);
        // The row gets a copy, so later edits of the clip do not alter the state this command has
        // recorded.
        auto clip = cmd.fileModel->deepCopy();
        auto& row = dataArray[k];
        // The place is kept within the row: in a row of 3 clips, a recorded 5 becomes 3 (the end),
        // -1 becomes 0, and no index means the end.
        const size_t at = std::min(
            size_t(std::max<int64_t>(cmd.clipIndex.value_or(int64_t(row.size())), 0)), row.size());
        row.insert(row.begin() + long(at), clip);
        notify([&](auto& o) { o.clipInserted(k, clip, at, false); });
    }
}

void VxEditorSession::replaySplit(const VxEditCmd& cmd, VxReplay direction)
{
    if (direction == VxReplay::forwards)
        redoSplit(cmd);
    else
        joinSplit(cmd);
}

void VxEditorSession::joinSplit(const VxEditCmd& cmd)
{
    if (!cmd.fileModelArray || cmd.fileModelArray->size() < 2) {
        fnd::log("error, fileModelArray");
        return;
    }
    if (!hasLane(cmd.parentIndex)) return;
    const auto k = size_t(*cmd.parentIndex);
    const auto& left = (*cmd.fileModelArray)[0];
    const auto& right = (*cmd.fileModelArray)[1];
    // Also reached from the undo of an add that cut a clip. The second half leaves the row first,
    // then the first half is widened over its part.
    if (auto second = clipWithId(dataArray[k], right->id)) {
        auto& row = dataArray[k];
        row.erase(std::find(row.begin(), row.end(), second));
        notify([&](auto& o) { o.clipRemoved(k, second); });
    }
    if (auto first = clipWithId(dataArray[k], left->id)) {
        // The recorded state before the cut brings back everything, fades included. Without it
        // only the end is taken from the second half: parts of 0 to 4 s and 4 to 10 s become 0 to
        // 10 s, the rest of the first half staying as it is.
        if (cmd.initFileModel && cmd.initFileModel->id == left->id) {
            copyClipState(*first, *cmd.initFileModel);
        } else {
            first->endTime = right->endTime;
            first->initEndTime = right->initEndTime;
        }
        notify([&](auto& o) { o.clipChanged(k, first, VxClipChange::layout); });
    }
}

void VxEditorSession::redoSplit(const VxEditCmd& cmd)
{
    if (!hasLane(cmd.parentIndex) || !cmd.fileModel || !cmd.fileModelArray ||
        cmd.fileModelArray->size() < 2)
        return;
    const auto k = size_t(*cmd.parentIndex);
    const auto& left = (*cmd.fileModelArray)[0];
    const auto& right = (*cmd.fileModelArray)[1];
    auto first = clipWithId(dataArray[k], cmd.fileModel->id);
    if (!first) return;
    // Takes off the 0.3 s gap the cut leaves: a second half recorded at 5.3 s means a cut at 5.0
    // s.
    auto second = cutClip(k, first, right->posOnTrack.value_or(0) - 0.3);
    if (!second) return;
    // The new half takes the recorded id, by which joinSplit and later commands look it up.
    second->id = right->id;
    // The recorded halves, exactly as the split left them.
    copyClipState(*first, *left);
    copyClipState(*second, *right);
    notify([&](auto& o) { o.clipChanged(k, first, VxClipChange::layout); });
    notify([&](auto& o) { o.clipChanged(k, second, VxClipChange::layout); });
}

void VxEditorSession::restoreShifted(const VxEditCmd& cmd)
{
    // The list holds the pushed clips as they were before the edit; one no longer in the row is
    // skipped.
    if (!hasLane(cmd.parentIndex) || !cmd.shiftedFileModelArray) return;
    const auto k = size_t(*cmd.parentIndex);
    for (const auto& was : *cmd.shiftedFileModelArray) {
        auto clip = clipWithId(dataArray[k], was->id);
        if (!clip) continue;
        copyClipState(*clip, *was);
        notify([&](auto& o) { o.clipChanged(k, clip, VxClipChange::layout); });
    }
}

void VxEditorSession::replayClipState(const VxEditCmd& cmd, VxReplay direction)
{
    const auto type = cmd.cmdType.value_or(EditCmdType::initState);
    const bool forwards = direction == VxReplay::forwards;
    VxFileModelPtr model = cmd.fileModel;
    if (!model && hasModels(cmd.fileModelArray)) model = cmd.fileModelArray->front();
    if (!hasLane(cmd.parentIndex) || !model) return;
    const auto k = size_t(*cmd.parentIndex);
    auto clip = clipWithId(dataArray[k], model->id);
    if (!clip) return;
    VxFileModelPtr source = forwards ? model : cmd.initFileModel;
    // If commands 1 and 4 both hold this clip, undoing 4 without a state before it walks back over
    // 3 and 2 and uses the state of 1.
    if (!source) {
        // Older histories keep no state before the edit: the latest earlier state of the
        // same clip stands in for it.
        for (auto previous = previousCmd(cmd); previous && !source;
             previous = previousCmd(*previous))
            if (previous->fileModel && previous->fileModel->id == model->id)
                source = previous->fileModel;
    }
    if (!source || source->id != model->id) return;
    copyClipState(*clip, *source);
    auto change = VxClipChange::layout;
    // copyClipState leaves the path alone, so only file edits switch it here, and the views hear
    // `file` only when the path really differs.
    const bool fileEdit = type == EditCmdType::reduceNoise || type == EditCmdType::reverse;
    if (fileEdit && source->filePath && clip->filePath != source->filePath) {
        clip->filePath = source->filePath;
        change = VxClipChange::file;
    }
    notify([&](auto& o) { o.clipChanged(k, clip, change); });
    // The other clips of the edit: those a speed change pushed, a lane's volume.
    if (!forwards) {
        restoreShifted(cmd);
    } else if (type == EditCmdType::rate && cmd.shiftedFileModelArray) {
        // The list has only the states before the push, so forwards the push is worked out again:
        // a clip at 0 s slowed from 4 s to 8 s moves the one at 5 s to 8 s.
        relayoutLane(k);
    } else if (hasModels(cmd.fileModelArray) && type == EditCmdType::volume) {
        // Here the list holds the lane's clips after the edit, so each is copied straight in.
        for (const auto& after : *cmd.fileModelArray)
            if (auto other = clipWithId(dataArray[k], after->id)) {
                copyClipState(*other, *after);
                notify([&](auto& o) { o.clipChanged(k, other, VxClipChange::layout); });
            }
    }
}

// Undoing a solo thus brings back the lists of the command before it, whatever its kind.
void VxEditorSession::replaySoloMute(const VxEditCmd&, VxReplay)
{
    // Nothing of its own: replay applies the lists of the command in force after every kind.
}
