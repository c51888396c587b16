// The values of lanes and clips: solo and mute, volume, pan, fades, speed, and the file edits.
#include "Document/VxEditorSession.h"

#include "Document/ClipRate.h"

#include "Common/VxAESUtilsDuration.h"
#include "Common/VxTools.h"
#include "Engine/VxAudioGraphCtrl.h"
#include "Engine/VxFfmpegUtils.h"
#include "Storage/VxFilePathManager.h"

#include "audio/SampleSource.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// The front clip answers for the whole lane, because the lane setters write mute to each clip of a
// row. An empty lane does not count as audible.
bool audible(const VxFileModelList& row)
{
    return !row.empty() && row.front() && row.front()->mute == 0;
}

std::string documentsPath(const std::string& name)
{
    return VxFilePathManager::documentsDir() + "/" + name;
}

} // namespace

// --- Solo and mute -----------------------------------------------------------------------

void VxEditorSession::applySoloMuteLists(const VxEditCmd& cmd)
{
    // The shortest of the three sizes bounds the loop, so neither list is read past its end. With
    // two entries for three lanes, the third lane keeps its flags.
    const size_t n = std::min({cmd.soloList.size(), cmd.muteList.size(), dataArray.size()});
    for (size_t i = 0; i < n; ++i)
        for (auto& clip : dataArray[i]) {
            clip->solo = cmd.soloList[i];
            clip->mute = cmd.muteList[i];
        }
    notify([](auto& o) { o.soloMuteChanged(); });
}

bool VxEditorSession::hasSoloLane() const
{
    return std::any_of(dataArray.begin(), dataArray.end(), [](const VxFileModelList& row) {
        return !row.empty() && row.front() && row.front()->solo == 1;
    });
}

// A clip entering a lane takes over the front clip's flags, so the front still answers for the
// row. Without a lane both flags are cleared; with an empty or out-of-range lane the clip keeps
// its own.
void VxEditorSession::joinLane(VxFileModel& clip, std::optional<size_t> k) const
{
    if (!k) {
        clip.solo = 0;
        clip.mute = 0;
    } else if (*k < dataArray.size() && !dataArray[*k].empty() && dataArray[*k].front()) {
        clip.solo = dataArray[*k].front()->solo;
        clip.mute = dataArray[*k].front()->mute;
    }
}

// hadSoloLane is the state from before the caller's change; here it is compared with the lanes as
// they are now. Observers are notified even if neither branch changes a flag.
void VxEditorSession::settleSolo(bool hadSoloLane)
{
    // The soloed lane gone, every lane is heard again; a second lane heard ends the solo.
    if (hadSoloLane && !hasSoloLane()) {
        for (auto& row : dataArray)
            for (auto& c : row)
                if (c) c->mute = 0;
    } else if (std::count_if(dataArray.begin(), dataArray.end(), audible) > 1) {
        for (auto& row : dataArray)
            if (!row.empty() && row.front() && row.front()->solo == 1)
                for (auto& c : row)
                    c->solo = 0;
    }
    notify([](auto& o) { o.soloMuteChanged(); });
}

// Soloing lane 1 of three sets the mutes to 1, 0, 1. Turning the solo off unmutes the other lanes,
// including those muted before it, and leaves this lane's own mute as it is.
void VxEditorSession::setLaneSolo(size_t i, bool on)
{
    if (i >= dataArray.size()) return;
    for (size_t j = 0; j < dataArray.size(); ++j)
        for (auto& c : dataArray[j]) {
            if (j == i) {
                c->solo = on ? 1 : 0;
                if (on) c->mute = 0;
            } else {
                if (on) c->solo = 0;
                c->mute = on ? 1 : 0;
            }
        }
    notify([](auto& o) { o.soloMuteChanged(); });
    if (dataArray[i].empty()) return;
    // The command carries a copy of the front clip taken after the change, so an empty lane
    // returns before this point.
    auto cmd = VxEditCmd::make(EditCmdType::solo, dataArray[i].front()->deepCopy());
    cmd->parentIndex = int64_t(i);
    recordCmd(cmd);
}

// Keeps solo in step with mute: a lane that is the only one heard is the solo lane. With three
// plain lanes, muting lane 0 changes no solo, muting lane 1 then makes lane 2 solo, and unmuting
// lane 0 ends that solo.
void VxEditorSession::setLaneMute(size_t i, bool on)
{
    if (i >= dataArray.size()) return;
    auto makeSolo = [&](size_t k, bool solo) {
        for (auto& c : dataArray[k])
            c->solo = solo ? 1 : 0;
    };
    auto& row = dataArray[i];
    for (auto& c : row) {
        c->mute = on ? 1 : 0;
        if (on) c->solo = 0;
    }
    // Counted after the flags above are written, so this lane enters with its new state.
    // lastAudible means something only when the count is at least 1.
    size_t audibleCount = 0, lastAudible = 0;
    for (size_t j = 0; j < dataArray.size(); ++j)
        if (audible(dataArray[j])) {
            ++audibleCount;
            lastAudible = j;
        }
    if (on) {
        // The one lane left audible becomes the solo lane.
        if (audibleCount == 1 && dataArray[lastAudible].front()->solo == 0)
            makeSolo(lastAudible, true);
    } else if (audibleCount == 1 && audible(row)) {
        // Reached when all lanes were muted and this one is the first to be heard again.
        makeSolo(i, true);
    } else if (audibleCount > 1) {
        // Two lanes now heard: the first solo lane is no solo any more.
        for (size_t j = 0; j < dataArray.size(); ++j)
            if (!dataArray[j].empty() && dataArray[j].front()->solo == 1) {
                makeSolo(j, false);
                break;
            }
    }
    notify([](auto& o) { o.soloMuteChanged(); });
    if (row.empty()) return;
    auto cmd = VxEditCmd::make(EditCmdType::mute, row.front()->deepCopy());
    cmd->parentIndex = int64_t(i);
    recordCmd(cmd);
}

// --- Lane volume and pan -----------------------------------------------------------------

void VxEditorSession::setLaneVolume(size_t i, double volume, bool final)
{
    if (i >= dataArray.size() || dataArray[i].empty()) return;
    auto& row = dataArray[i];
    // Only the first call of a drag fills the list, before a volume is written; later calls find
    // it filled and leave it alone. A final call without earlier moves takes its copies here too.
    if (volumeDragBefore.empty())
        for (auto& c : row)
            volumeDragBefore.push_back(c->deepCopy());
    for (auto& c : row) {
        c->volumeEffectItem->volume = volume;
        if (final) c->volumeEffectItem->endTime = c->endTime.value_or(0);
        notify([&](auto& o) { o.clipVolumeChanged(i, *c); });
    }
    if (!final) return;
    // One command for the lane: its first clip as the command's clip, every clip after the
    // change in fileModelArray and before it in shiftedFileModelArray.
    VxFileModelList before;
    // The swap also empties the member, so the next drag takes fresh copies.
    before.swap(volumeDragBefore);
    auto cmd = VxEditCmd::make(EditCmdType::volume, row.front()->deepCopy());
    cmd->parentIndex = int64_t(i);
    // The front clip's earlier state is found by id. This must run before the list is moved into
    // the command below.
    for (auto& was : before)
        if (was->id == row.front()->id) cmd->initFileModel = was;
    for (auto& c : row)
        cmd->appendFileModel(*c);
    cmd->shiftedFileModelArray = std::move(before);
    recordCmd(cmd);
}

// Pan makes no command. Moves during a drag only notify, and the final call saves once.
void VxEditorSession::setLanePan(size_t i, double pan, bool final)
{
    if (i >= dataArray.size() || dataArray[i].empty()) return;
    for (auto& c : dataArray[i]) {
        c->pan = pan;
        notify([&](auto& o) { o.clipPanChanged(i, *c); });
    }
    if (final) saveAfterCmd(nullptr);
}

// --- Clip values -------------------------------------------------------------------------

void VxEditorSession::setClipFades(size_t k, const VxFileModelPtr& c, double fadeIn, double fadeOut)
{
    if (!c) return;
    // Copied before the new durations are written: the command needs the old state in
    // initFileModel and the new one as its clip.
    auto before = c->deepCopy();
    c->fadeInEffectItem->duration = fadeIn;
    c->fadeOutEffectItem->duration = fadeOut;
    auto cmd = VxEditCmd::make(EditCmdType::fade, c->deepCopy());
    cmd->parentIndex = int64_t(k);
    cmd->initFileModel = before;
    recordCmd(cmd);
    notify([&](auto& o) { o.clipChanged(k, c, VxClipChange::fades); });
}

bool VxEditorSession::setClipSpeed(size_t k, const VxFileModelPtr& c, double r)
{
    if (!c || k >= dataArray.size()) return false;
    // Below 0.2 the clip would grow without bound; such a value is no speed.
    if (!std::isfinite(r) || r < 0.2) {
        fnd::log("applyPartSpeed refused " + fnd::shortestText(r));
        return false;
    }
    auto before = c->deepCopy();
    // Read before the rate is overwritten. Only a drop, such as 1 to 0.5, lengthens the clip and
    // lays the lane out again; from 1 to 2 the later clips stay where they are.
    const double old = effectiveRate(*c);
    // Copies from before any move, so that noteShifted can be given the lane as it was before
    // relayoutLane.
    const VxFileModelList rowBefore = rowCopies(k);
    c->rateEffectItem->rate = r;
    // The end in played time: a clip ending at 10 s gives 5 at rate 2 and 20 at rate 0.5. The
    // check above keeps the divisor from being zero.
    c->rateEffectItem->endTime = c->endTime.value_or(0) / r;
    // The same stretch of the file, slower or faster: its start stays where the trim put it.
    placeAt(*c, c->posOnTrack.value_or(0));
    notify([&](auto& o) { o.clipChanged(k, c, VxClipChange::layout); });
    // A longer clip pushes the clips after it, in order of position; the pushes are undone
    // with the speed.
    if (r < old) relayoutLane(k);

    auto cmd = VxEditCmd::make(EditCmdType::rate, c->deepCopy());
    cmd->initFileModel = before;
    cmd->parentIndex = int64_t(k);
    // Must come before recordCmd, so that the command already holds the shifted clips when it is
    // recorded.
    noteShifted(*cmd, k, rowBefore);
    recordCmd(cmd);
    return true;
}

void VxEditorSession::previewClipVolume(size_t k, const VxFileModelPtr& c, double volume)
{
    if (!c) return;
    // The list is shared with setLaneVolume. Only the first move adds a copy, which setClipVolume
    // later takes as the state before the drag.
    if (volumeDragBefore.empty()) volumeDragBefore.push_back(c->deepCopy());
    c->volumeEffectItem->volume = volume;
    notify([&](auto& o) { o.clipVolumeChanged(k, *c); });
}

// The stored copy is used only if it is the single one and has this clip's id. After a plain tap,
// or with copies of other clips, the clip's present state is taken instead.
void VxEditorSession::setClipVolume(size_t k, const VxFileModelPtr& c, double volume)
{
    if (!c) return;
    // A drag is one edit: recorded from the state before its first move.
    VxFileModelPtr before = volumeDragBefore.size() == 1 && volumeDragBefore[0]->id == c->id
                                ? volumeDragBefore[0]
                                : c->deepCopy();
    // Left filled, the list would stop the next drag from storing its own starting state.
    volumeDragBefore.clear();
    c->volumeEffectItem->volume = volume;
    c->volumeEffectItem->endTime = c->endTime.value_or(0);
    auto cmd = VxEditCmd::make(EditCmdType::volume, c->deepCopy());
    cmd->parentIndex = int64_t(k);
    cmd->initFileModel = before;
    recordCmd(cmd);
    notify([&](auto& o) { o.clipVolumeChanged(k, *c); });
}

void VxEditorSession::previewClipPan(size_t k, const VxFileModelPtr& c, double pan)
{
    if (!c) return;
    c->pan = pan;
    notify([&](auto& o) { o.clipPanChanged(k, *c); });
}

void VxEditorSession::setClipPan(size_t k, const VxFileModelPtr& c, double pan)
{
    if (!c) return;
    // The preview sets the value and notifies, so drag moves and the final value take the same
    // path.
    previewClipPan(k, c, pan);
    // Not recorded, but kept: the autosave holds it should the editor be interrupted.
    saveAfterCmd(nullptr);
}

// --- File edits --------------------------------------------------------------------------

std::string VxEditorSession::noiseReductionWavPath()
{
    // Milliseconds, and the next free name should two runs share one.
    return VxAudioUtils::getUnrepeatedFileName(
        documentsPath("__Soundtrack_" + VxTools::makeTimestampName() + ".wav"));
}

// Converts the clip's file to WAV, filters that into a second file and points the clip at the
// result; trim and position stay. done is not called for a missing clip or path, nor after a
// failed conversion.
void VxEditorSession::reduceNoise(const VxFileModelPtr& m, int64_t laneHint,
                                  const std::function<void(const FileEditResult&)>& done)
{
    if (!m || !m->filePath) return;
    // Only the file name of the stored path counts: "/a/b/x.mp3" is looked up as x.mp3 in the
    // documents directory.
    const std::string input =
        documentsPath(std::filesystem::path(*m->filePath).filename().string());
    const std::string wav = noiseReductionWavPath();
    // Synchronous; a failed conversion shows its own hint and calls nothing.
    bool converted = false;
    // The callback writes to a local by reference, which works only because it runs before the
    // call returns.
    VxFfmpegUtils::convertMusicToWaveFile(input, wav,
                                          [&](bool ok, const std::string&) { converted = ok; });
    if (!converted) return;
    // The WAV exists by now, so the next free name differs from it and the filter does not write
    // over its own input.
    const std::string output = VxAudioUtils::getUnrepeatedFileName(wav);
    if (!VxFfmpegUtils::reduceNoise(wav, output, 300, 2500)) return done({false, "Denoise Failed"});
    auto before = m->deepCopy();
    m->filePath = output;
    // The hint stands only if the clip is in no lane; then no clipChanged is sent either, but the
    // edit is still recorded.
    int64_t lane = laneHint;
    if (const auto k = laneOf(m)) {
        lane = int64_t(*k);
        notify([&](auto& o) { o.clipChanged(*k, m, VxClipChange::file); });
    }
    auto cmd = VxEditCmd::make(EditCmdType::reduceNoise, m->deepCopy());
    cmd->initFileModel = before;
    cmd->parentIndex = lane;
    recordCmd(cmd);
    done({true, ""});
}

void VxEditorSession::reverseClip(const VxFileModelPtr& m, int64_t laneHint,
                                  std::shared_ptr<VxAudioGraphCtrl> engine,
                                  std::function<void(bool)> done)
{
    if (!m || !m->filePath) return;
    // The queued job must not keep the session alive. If the session is gone when the job runs, it
    // ends without calling done.
    std::weak_ptr<VxEditorSession> weak = weak_from_this();
    fnd::mainQueue().async([weak, m, laneHint, engine, done] {
        auto s = weak.lock();
        if (!s) return;
        // The whole file, backwards and plain: the clip's own position, trim, speed and
        // effects still apply when it plays.
        auto source = audio::openFileSource(*m->filePath);
        if (!source || source.value()->frames() <= 0) return done(false);
        // Length in seconds: 441000 frames at 44100 per second give 10.
        const double length =
            double(source.value()->frames()) / source.value()->format().sampleRate;
        // The source was needed only for its length and is let go before the render reads the same
        // file.
        source.value().reset();
        auto plain = VxFileModel::make();
        plain->filePath = m->filePath;
        plain->startTime = plain->initStartTime = 0;
        plain->endTime = plain->initEndTime = length;
        plain->posOnTrack = plain->initPosOnTrack = 0;
        plain->totalTime = length;

        const std::string output = VxAudioUtils::getUnrepeatedFileName(
            documentsPath(VxTools::makeTimestampName() + ".m4a"));
        auto renderer = engine ? engine : std::make_shared<VxAudioGraphCtrl>();
        // Only a progress of exactly 1 counts as finished, and a negative one as failed. Both
        // flags are read right after mixSave, so the progress calls must have come by then.
        bool rendered = false, failed = false;
        renderer->mixSave(
            output, {{plain}},
            [&](double p) {
                fnd::log("reverseAudio progressValue = " + fnd::shortestText(p));
                if (p < 0) failed = true;
                if (p == 1) rendered = true;
            },
            true, false);
        // The clip is changed only below this line, so a failed render leaves it as it was.
        if (failed || !rendered) return done(false);

        auto before = m->deepCopy();
        m->filePath = output;
        // The same sound, now at the mirrored place in the file.
        const double s0 = m->startTime.value_or(0), e0 = m->endTime.value_or(length);
        // Missing outer bounds fall back to the trim. All four old values are read first, because
        // the lines below overwrite them.
        const double is0 = m->initStartTime.value_or(s0), ie0 = m->initEndTime.value_or(e0);
        // With a length of 10, a trim of 2 to 5 becomes 5 to 8, and outer bounds of 0 to 6 become
        // 4 to 10.
        m->startTime = length - e0;
        m->endTime = length - s0;
        m->initStartTime = length - ie0;
        m->initEndTime = length - is0;
        // Where the outer start would lie on the track: in that example, at position 20 and rate
        // 2, it is 20 - (5 - 4) / 2 = 19.5.
        m->initPosOnTrack =
            m->posOnTrack.value_or(0) - (*m->startTime - *m->initStartTime) / effectiveRate(*m);
        int64_t lane = laneHint;
        if (const auto k = s->laneOf(m)) {
            lane = int64_t(*k);
            s->notify([&](auto& o) { o.clipChanged(*k, m, VxClipChange::file); });
        }
        auto cmd = VxEditCmd::make(EditCmdType::reverse, m->deepCopy());
        cmd->initFileModel = before;
        cmd->parentIndex = lane;
        s->recordCmd(cmd);
        done(true);
    });
}
