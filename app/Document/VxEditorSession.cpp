/*
 * Holds the timeline's lanes of clips and applies edits to them, such as adding, inserting,
 * splitting and deleting. An edit changes dataArray, notifies the observers as it goes and ends in
 * recordCmd, which queues a command in the project and saves. A replay enters the same add and
 * insert methods with a recorded command: it takes the lane from that, keeps the clip's own id and
 * place, and records nothing. Live clips are compared by pointer, while copies kept in commands
 * are matched to them by id.
 */
#include "Document/VxEditorSession.h"

#include "Document/ClipRate.h"

#include "Storage/VxCacheManager.h"

#include "foundation/Log.h"
#include "foundation/NumberText.h"

#include <algorithm>

namespace {

// Compares pointers, so a deep copy of a clip in the list does not count as contained.
bool contains(const VxFileModelList& list, const VxFileModelPtr& clip)
{
    return std::find(list.begin(), list.end(), clip) != list.end();
}

} // namespace

std::shared_ptr<VxEditorSession> VxEditorSession::make()
{
    return std::make_shared<VxEditorSession>();
}

void VxEditorSession::addObserver(std::weak_ptr<VxEditorSessionObserver> observer)
{
    std::erase_if(observers, [](const auto& w) { return w.expired(); });
    observers.push_back(std::move(observer));
}

bool VxEditorSession::hasLane(std::optional<int64_t> k) const
{
    return k && *k >= 0 && *k < int64_t(dataArray.size());
}

std::optional<size_t> VxEditorSession::laneOf(const VxFileModelPtr& clip) const
{
    for (size_t k = 0; k < dataArray.size(); ++k)
        if (contains(dataArray[k], clip)) return k;
    return std::nullopt;
}

// Length on the timeline, not in the source: 10 s to 16 s at rate 2 takes 3 s.
double VxEditorSession::trackLength(const VxFileModel& clip)
{
    return (clip.endTime.value_or(0) - clip.startTime.value_or(0)) / effectiveRate(clip);
}

double VxEditorSession::tracksEndTime(const std::vector<VxFileModelList>& tracks)
{
    double end = 0;
    for (const auto& track : tracks)
        for (const auto& clip : track) {
            // Clips with an unset time or a rate that is not positive count for nothing. A clip at
            // 4 playing 6 s at rate 2 ends at 7; no clips at all give 0.
            if (!clip || !clip->posOnTrack || !clip->endTime || !clip->startTime) continue;
            const double rate = clip->rateEffectItem ? clip->rateEffectItem->rate : 1;
            if (!(rate > 0)) continue;
            end = std::max(end, *clip->posOnTrack + (*clip->endTime - *clip->startTime) / rate);
        }
    return end;
}

void VxEditorSession::placeAt(VxFileModel& clip, double t)
{
    // The views keep startTime = initStartTime + (posOnTrack - initPosOnTrack) x rate.
    const double trimmed = clip.startTime.value_or(0) - clip.initStartTime.value_or(0);
    // With initStartTime 1, startTime 3 and rate 2, placing at 10 sets initPosOnTrack to 10 - 2 /
    // 2 = 9, and 1 + (10 - 9) x 2 gives 3 again.
    clip.posOnTrack = t;
    clip.initPosOnTrack = t - trimmed / effectiveRate(clip);
}

// --- Loading -----------------------------------------------------------------------------

void VxEditorSession::loadProject(const VxProjectModelPtr& project)
{
    if (!project) return;
    dataArray = project->trackDataArray;
    // Later shifts move initPosOnTrack along with posOnTrack and would count an unset one from 0,
    // so it starts at the clip's present place.
    for (auto& row : dataArray)
        for (auto& clip : row)
            if (clip && !clip->initPosOnTrack) clip->initPosOnTrack = clip->posOnTrack;
    notify([](auto& o) { o.projectLoaded(); });
    // Solo and mute come from the command the history stands at; with an index outside the queue
    // or an empty slot the observers are only told to refresh.
    const auto& q = *project->cmdQueue;
    if (q.curIndex >= 0 && q.curIndex < int64_t(q.cmdArray.size()) &&
        q.cmdArray[size_t(q.curIndex)])
        applySoloMuteLists(*q.cmdArray[size_t(q.curIndex)]);
    else
        notify([](auto& o) { o.soloMuteChanged(); });
}

// --- Adding ------------------------------------------------------------------------------

VxFileModelPtr VxEditorSession::addClip(const VxFileModelPtr& clip, std::optional<size_t> lane,
                                        double t)
{
    return addClipTo(clip, lane, t, nullptr);
}

VxFileModelPtr VxEditorSession::insertClip(const VxFileModelPtr& clip, std::optional<size_t> lane,
                                           double t)
{
    return insertClipInto(clip, lane, t, nullptr);
}

VxFileModelList VxEditorSession::rowCopies(size_t k) const
{
    VxFileModelList copies;
    if (k < dataArray.size())
        for (auto& clip : dataArray[k])
            if (clip) copies.push_back(clip->deepCopy());
    return copies;
}

// Opens room on a lane. Only clips starting strictly after t move, both positions together so that
// their trim relation holds: with t 5 and 3 s, a clip at 8 goes to 11 while one at 5 stays for
// relayoutLane to settle. k must be a valid lane.
void VxEditorSession::shiftClipsAfter(size_t k, double t, double seconds,
                                      const VxFileModelList& except)
{
    for (auto& clip : dataArray[k]) {
        if (!clip || contains(except, clip) || clip->posOnTrack.value_or(0) <= t) continue;
        clip->posOnTrack = clip->posOnTrack.value_or(0) + seconds;
        clip->initPosOnTrack = clip->initPosOnTrack.value_or(0) + seconds;
        notify([&](auto& o) { o.clipChanged(k, clip, VxClipChange::layout); });
    }
}

// Works on a deep copy, and the copy returned is the live clip in the lane. Without a usable lane
// it opens a new one at the end; otherwise it appends the clip, pushes later clips back and lets
// relayoutLane clear what still overlaps. A replay uses the recorded lane and ignores the lane
// argument.
VxFileModelPtr VxEditorSession::addClipTo(const VxFileModelPtr& clip, std::optional<size_t> lane,
                                          double t, const VxEditCmd* replayed)
{
    if (!clip) return nullptr;
    const bool hadSolo = hasSoloLane();
    auto copy = clip->deepCopy();
    if (!replayed) {
        // A clip enters the project with an id of its own, so that the history never
        // confuses it with another clip made from the same item.
        copy->id = IdGenerater::shared().next();
        placeAt(*copy, t);
    }
    auto cmd = VxEditCmd::make(EditCmdType::add, copy);
    std::optional<size_t> k = lane;
    if (replayed)
        k = hasLane(replayed->parentIndex) ? std::optional<size_t>(*replayed->parentIndex)
                                           : std::nullopt;
    if (k && *k >= dataArray.size()) k.reset();

    if (!k) {
        joinLane(*copy, std::nullopt);
        dataArray.push_back({copy});
        cmd->parentIndex = int64_t(dataArray.size()) - 1;
        cmd->newParent = true;
        notify([&](auto& o) { o.laneInserted(dataArray.size() - 1, true); });
    } else {
        // Taken before anything moves, as noteShifted compares the lane against it.
        const VxFileModelList before = rowCopies(*k);
        joinLane(*copy, *k);
        dataArray[*k].push_back(copy);
        notify([&](auto& o) { o.clipInserted(*k, copy, std::nullopt, true); });
        // From the clip's own place, so that a replay pushes the same clips.
        shiftClipsAfter(*k, copy->posOnTrack.value_or(0), trackLength(*copy), {copy});
        cmd->parentIndex = int64_t(*k);
        cmd->newParent = false;
        relayoutLane(*k);
        noteShifted(*cmd, *k, before);
    }
    settleSolo(hadSolo);
    finishAdd(cmd, replayed);
    return copy;
}

// Puts a clip inside another: one from 0 to 10, hit at 3 by a clip of 4 s, becomes 0 to 3, then
// the new clip from 3 to 7 and the rest from 7 to 14, and later clips move by 4. When t hits no
// clip or the lane is not valid, addClipTo does the work.
VxFileModelPtr VxEditorSession::insertClipInto(const VxFileModelPtr& clip,
                                               std::optional<size_t> lane, double t,
                                               const VxEditCmd* replayed)
{
    if (!clip) return nullptr;
    std::optional<size_t> k = lane;
    if (replayed)
        k = hasLane(replayed->parentIndex) ? std::optional<size_t>(*replayed->parentIndex)
                                           : std::nullopt;
    if (!k || *k >= dataArray.size()) return addClipTo(clip, std::nullopt, t, replayed);
    auto& row = dataArray[*k];
    VxFileModelPtr target;
    for (auto& c : row)
        if (c && c->posOnTrack.value_or(0) < t && t < c->posOnTrack.value_or(0) + trackLength(*c)) {
            target = c;
            break;
        }
    if (replayed) {
        // The recorded list tells how the insert first went: no clips means a plain add, and the
        // first one's id names the clip to cut.
        if (!hasModels(replayed->fileModelArray)) return addClipTo(clip, k, t, replayed);
        target = nullptr;
        for (auto& c : row)
            if (c && c->id == replayed->fileModelArray->front()->id) {
                target = c;
                break;
            }
    } else if (!target) {
        return addClipTo(clip, k, t, nullptr);
    }
    // A replay whose clip is not in the lane stops here, before anything has changed.
    if (row.empty() || !target) return nullptr;

    auto copy = clip->deepCopy();
    if (!replayed) {
        copy->id = IdGenerater::shared().next();
        placeAt(*copy, t);
    }
    joinLane(*copy, *k);
    auto cmd = VxEditCmd::make(EditCmdType::add, copy);
    const VxFileModelList before = rowCopies(*k);
    const double at = copy->posOnTrack.value_or(0);
    const double targetAt = target->posOnTrack.value_or(0);
    // A fresh insert chose its target because t lies inside it, so it splits; a replay splits when
    // both halves were recorded.
    const bool split = replayed ? replayed->fileModelArray->size() > 1
                                : targetAt < at && at < targetAt + trackLength(*target);
    if (split) {
        auto left = target;
        cmd->initFileModel = left->deepCopy();
        auto right = cutClip(*k, left, at);
        if (right && replayed && replayed->fileModelArray->size() > 1)
            right->id = (*replayed->fileModelArray)[1]->id;
        dataArray[*k].push_back(copy);
        notify([&](auto& o) { o.clipInserted(*k, copy, std::nullopt, true); });
        if (right) {
            // Replaces the place 0.3 s after the cut that cutClip gave it: the right half starts
            // where the inserted clip ends.
            right->posOnTrack = right->initPosOnTrack = at + trackLength(*copy);
            notify([&](auto& o) { o.clipChanged(*k, right, VxClipChange::layout); });
            shiftClipsAfter(*k, at, trackLength(*copy), {left, right, copy});
            // The left half goes in first: a replay reads entry 0 as the clip to cut and gives the
            // id of entry 1 to the right half.
            cmd->fileModelArray.emplace();
            cmd->appendFileModel(*left);
            cmd->appendFileModel(*right);
        }
    } else {
        dataArray[*k].push_back(copy);
        notify([&](auto& o) { o.clipInserted(*k, copy, std::nullopt, false); });
    }
    cmd->parentIndex = int64_t(*k);
    cmd->newParent = false;
    relayoutLane(*k);
    noteShifted(*cmd, *k, before);
    notify([](auto& o) { o.soloMuteChanged(); });
    finishAdd(cmd, replayed);
    return copy;
}

void VxEditorSession::finishAdd(const VxEditCmdPtr& cmd, const VxEditCmd* replayed)
{
    if (replayed) return; // the replay autosaves once it has run
    // Copied last, once shifting and layout have settled the clip's place, and so that later edits
    // of the live clip stay out of the history.
    cmd->fileModel = cmd->fileModel->deepCopy();
    recordCmd(cmd);
}

// Removes overlaps by pushing clips later and leaves gaps alone. One push can cause the next:
// clips of 5 s and 4 s at 0 and 3, with a third at 6, end up at 0, 5 and 9. The sort works on a
// copy of the list, so the lane's own order stays as it was.
void VxEditorSession::relayoutLane(size_t k)
{
    if (k >= dataArray.size()) return;
    auto clips = dataArray[k];
    std::erase(clips, nullptr);
    std::stable_sort(clips.begin(), clips.end(), [](const auto& a, const auto& b) {
        return a->posOnTrack.value_or(0) < b->posOnTrack.value_or(0);
    });
    const VxFileModel* previous = nullptr;
    for (auto& clip : clips) {
        fnd::log("relayoutTrackParts part.pos=" + fnd::shortestText(clip->posOnTrack.value_or(0)));
        const double start = clip->posOnTrack.value_or(0);
        if (previous) {
            const double end = previous->posOnTrack.value_or(0) + trackLength(*previous);
            if (start < end) {
                clip->posOnTrack = start + (end - start);
                clip->initPosOnTrack = clip->initPosOnTrack.value_or(0) + (end - start);
                notify([&](auto& o) { o.clipChanged(k, clip, VxClipChange::layout); });
            }
        }
        previous = clip.get();
    }
}

// --- Splitting ---------------------------------------------------------------------------

VxFileModelPtr VxEditorSession::cutClip(size_t k, const VxFileModelPtr& c, double t)
{
    if (k >= dataArray.size() || !c) return nullptr;
    const double r = effectiveRate(*c), e = c->endTime.value_or(0);
    // The timeline distance turned into source seconds. A clip at 10 playing 2 to 12 at rate 2,
    // cut at 13, gives h = 6 and o = 8: the left half keeps 2 to 8 and the right takes 8 to 12.
    // The caller must pass a t inside the clip.
    const double h = (t - c->posOnTrack.value_or(0)) * r;
    const double o = c->startTime.value_or(0) + h;

    // A copy keeps every effect of the clip; only the times, fades and id are its own.
    auto d = c->deepCopy();
    d->id = IdGenerater::shared().next();
    d->startTime = d->initStartTime = o;
    d->endTime = e;
    d->posOnTrack = d->initPosOnTrack = t + 0.3;
    d->fadeInEffectItem->duration = 0;
    d->fadeOutEffectItem->duration = 0;
    c->endTime = c->initEndTime = o;
    if (c->fadeInEffectItem->duration > 0 && h < c->fadeInEffectItem->duration)
        c->fadeInEffectItem->duration = 0;
    // The fade-out belongs to the clip's end, so it passes to the right half if it fits there:
    // with 4 s left, a fade of 3 moves over and one of 5 is dropped.
    if (const double fade = c->fadeOutEffectItem->duration; fade > 0) {
        d->fadeOutEffectItem->duration = fade <= e - o ? fade : 0;
        c->fadeOutEffectItem->duration = 0;
    }
    auto& row = dataArray[k];
    auto at = std::find(row.begin(), row.end(), c);
    row.insert(at == row.end() ? row.end() : at + 1, d);
    notify([&](auto& o) { o.clipSplit(k, c, d); });
    return d;
}

VxFileModelPtr VxEditorSession::splitClip(size_t k, const VxFileModelPtr& c, double t)
{
    if (k >= dataArray.size() || !c) return nullptr;
    // Copied first, because cutClip shortens c itself and the command has to keep the whole clip.
    auto before = c->deepCopy();
    auto d = cutClip(k, c, t);
    if (!d) return nullptr;
    auto cmd = VxEditCmd::make(EditCmdType::split, c->deepCopy());
    cmd->parentIndex = int64_t(k);
    cmd->initFileModel = before;
    cmd->appendFileModel(*c);
    cmd->appendFileModel(*d);
    recordCmd(cmd);
    return d;
}

// --- Removing ----------------------------------------------------------------------------

void VxEditorSession::removeFileModelFromData(const VxFileModelPtr& clip)
{
    // Takes the clip out of the last lane that holds it. Observers hear of the clip before the
    // lane; a lane left empty goes too, which lowers the index of every lane after it.
    for (size_t i = dataArray.size(); i-- > 0;) {
        auto& row = dataArray[i];
        auto it = std::find(row.begin(), row.end(), clip);
        if (it == row.end()) continue;
        row.erase(it);
        notify([&](auto& o) { o.clipRemoved(i, clip); });
        if (row.empty()) {
            dataArray.erase(dataArray.begin() + long(i));
            notify([&](auto& o) { o.laneRemoved(i); });
        }
        return;
    }
}

void VxEditorSession::deleteClips(const std::vector<std::pair<size_t, VxFileModelPtr>>& clips)
{
    auto cmd = VxEditCmd::make(EditCmdType::del, nullptr);
    const bool hadSolo = hasSoloLane();
    for (const auto& [k, clip] : clips) {
        if (k >= dataArray.size()) continue;
        const auto& row = dataArray[k];
        const auto at = std::find(row.begin(), row.end(), clip);
        if (at == row.end()) continue;
        cmd->fileModel = clip;
        cmd->parentIndex = int64_t(k);
        cmd->clipIndex = int64_t(at - row.begin());
        // Read before the removal, which may erase the whole lane, after which row would no longer
        // refer to it.
        const bool last = row.size() == 1;
        removeFileModelFromData(clip);
        if (last) cmd->delParent = true;
    }
    settleSolo(hadSolo);
    if (cmd->fileModel) cmd->fileModel = cmd->fileModel->deepCopy();
    recordCmd(cmd);
}

void VxEditorSession::deleteLane(size_t k)
{
    if (k >= dataArray.size()) return;
    auto cmd = VxEditCmd::make(EditCmdType::del, nullptr);
    cmd->parentIndex = int64_t(k);
    cmd->delParent = true;
    for (auto& clip : dataArray[k])
        cmd->appendFileModel(*clip);
    const bool hadSolo = hasSoloLane();
    removeLane(int64_t(k));
    settleSolo(hadSolo);
    // Recorded with the lists of the lanes that remain, which undoing a later solo or mute
    // applies to them.
    recordCmd(cmd);
}

void VxEditorSession::removeLane(int64_t k)
{
    if (!hasLane(k)) return;
    dataArray.erase(dataArray.begin() + long(k));
    notify([&](auto& o) { o.laneRemoved(size_t(k)); });
}

void VxEditorSession::removeClipById(int64_t k, int64_t id)
{
    if (!hasLane(k)) {
        fnd::log("deletePartById track index error");
        return;
    }
    // Walks a copy of the row, since the loop erases from the real one.
    for (auto clip : VxFileModelList(dataArray[size_t(k)])) {
        if (!clip || clip->id != id) continue;
        auto& row = dataArray[size_t(k)];
        row.erase(std::find(row.begin(), row.end(), clip));
        notify([&](auto& o) { o.clipRemoved(size_t(k), clip); });
    }
    if (dataArray[size_t(k)].empty()) removeLane(k);
}

void VxEditorSession::restoreLane(const VxEditCmd& cmd)
{
    if (!cmd.parentIndex) return;
    const int64_t k = *cmd.parentIndex;
    // k may equal the number of lanes, which puts the lane back at the end.
    if (k < 0 || k > int64_t(dataArray.size())) return;
    VxFileModelList row;
    // The recorded list comes first, and the single clip serves when there is none. Copies go in,
    // so later edits leave the command's clips as they were.
    if (hasModels(cmd.fileModelArray)) {
        for (auto& clip : *cmd.fileModelArray)
            if (clip) row.push_back(clip->deepCopy());
    } else if (cmd.fileModel) {
        row.push_back(cmd.fileModel->deepCopy());
    }
    for (auto& clip : row)
        if (!clip->initPosOnTrack) clip->initPosOnTrack = clip->posOnTrack;
    dataArray.insert(dataArray.begin() + k, row);
    notify([&](auto& o) { o.laneInserted(size_t(k), false); });
}

// --- Recording and the autosave ----------------------------------------------------------

void VxEditorSession::setCmdSoloAndMute(VxEditCmd& cmd) const
{
    // The first clip speaks for its whole lane. Lanes that are empty or start with null are
    // skipped, so an entry's index counts only the others.
    for (const auto& row : dataArray) {
        if (row.empty() || !row.front()) continue;
        cmd.soloList.push_back(row.front()->solo);
        cmd.muteList.push_back(row.front()->mute);
        fnd::log("setCmdSoloAndMute solo=" + std::to_string(row.front()->solo) +
                 ",mute=" + std::to_string(row.front()->mute));
    }
}

// Solo and mute are noted before the push, and the save follows it so that the stored project
// already contains the command.
void VxEditorSession::recordCmd(const VxEditCmdPtr& cmd)
{
    setCmdSoloAndMute(*cmd);
    if (parentProject) parentProject->cmdQueue->pushCmd(cmd);
    saveAfterCmd(cmd);
    notify([](auto& o) { o.historyChanged(); });
}

void VxEditorSession::saveAfterCmd(const VxEditCmdPtr& cmd)
{
    const auto firstRow = dataArray.empty() ? VxFileModelList{} : dataArray.front();
    fnd::log("cmd=" + (cmd && cmd->cmdType ? std::to_string(int(*cmd->cmdType)) : "nil") +
             ",count=" + std::to_string(firstRow.size()));
    for (const auto& clip : firstRow)
        fnd::log("audioParts index=" + std::to_string(clip->id));
    fnd::log(std::string(27, '-'));
    save();
}

void VxEditorSession::save()
{
    // The session edits its own lane lists, so the project's are brought up to date just before
    // saving. Without a project nothing is saved.
    if (!parentProject) return;
    parentProject->trackDataArray = dataArray;
    VxCacheManager::shared().saveTempProject(parentProject);
}

// Called once the edit is done: clip is the result and before its earlier state. The lane index
// stays unset when no lane holds the clip.
void VxEditorSession::recordClipEdit(EditCmdType type, const VxFileModelPtr& clip,
                                     const VxFileModelPtr& before)
{
    if (!clip) return;
    auto cmd = VxEditCmd::make(type, clip->deepCopy());
    if (before) cmd->initFileModel = before->deepCopy();
    if (const auto k = laneOf(clip)) cmd->parentIndex = int64_t(*k);
    recordCmd(cmd);
}

// Matches clips by id and stores the earlier copy of each one whose position changed. The array is
// created on the first hit, so it stays unset when nothing moved; a newly added clip has no
// earlier copy and is passed over.
void VxEditorSession::noteShifted(VxEditCmd& cmd, size_t k, const VxFileModelList& before) const
{
    for (const auto& was : before)
        for (const auto& now : dataArray[k])
            if (now->id == was->id && (now->posOnTrack != was->posOnTrack ||
                                       now->initPosOnTrack != was->initPosOnTrack)) {
                if (!cmd.shiftedFileModelArray) cmd.shiftedFileModelArray.emplace();
                cmd.shiftedFileModelArray->push_back(was);
            }
}
