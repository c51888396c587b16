#pragma once

#include "Model/VxEditCmd.h"
#include "Model/VxProjectModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class VxAudioGraphCtrl;

// Which way the history replays a command.
enum class VxReplay
{
    backwards,
    forwards
};

// What of a clip changed, for those who show it.
enum class VxClipChange
{
    layout, // times, position or speed
    fades,
    file, // it plays another file
};

// What an editor session tells the views and the screen that show it, on the main thread,
// right after each change. Rows are the session's dataArray; k is a row's index.
class VxEditorSessionObserver
{
public:
    virtual ~VxEditorSessionObserver() = default;
    // The rows of a newly loaded project.
    virtual void projectLoaded() {}
    // Row k is new: a lane an edit added, its clip to be focused (`focus`), or one the
    // history brought back.
    virtual void laneInserted(size_t /*k*/, bool /*focus*/) {}
    virtual void laneRemoved(size_t /*k*/) {}
    // The clip joined row k, last or at place `at` among the lane's clips; an add's new clip
    // is the one to focus (`focus`).
    virtual void clipInserted(size_t /*k*/, const VxFileModelPtr& /*clip*/,
                              std::optional<size_t> /*at*/, bool /*focus*/)
    {
    }
    virtual void clipRemoved(size_t /*k*/, const VxFileModelPtr& /*clip*/) {}
    // `left` was cut in two; `right` is its second part.
    virtual void clipSplit(size_t /*k*/, const VxFileModelPtr& /*left*/,
                           const VxFileModelPtr& /*right*/)
    {
    }
    virtual void clipChanged(size_t /*k*/, const VxFileModelPtr& /*clip*/, VxClipChange) {}
    // Lanes were soloed or muted: the clips' solo and mute changed.
    virtual void soloMuteChanged() {}
    // What is heard of the clip of row k changed: its volume or its pan.
    virtual void clipVolumeChanged(size_t /*k*/, const VxFileModel& /*clip*/) {}
    virtual void clipPanChanged(size_t /*k*/, const VxFileModel& /*clip*/) {}
    // A command was recorded, or the history moved or replayed one.
    virtual void historyChanged() {}
    // A command was replayed and the project autosaved.
    virtual void commandReplayed(const VxEditCmd& /*cmd*/) {}
};

// The editor's document, without a view: the project's clip rows (one per lane), every edit
// recorded as one command on the project's history and autosaved after it, undo and redo by
// replaying the commands, solo and mute. Views observe it and draw; they leave the clips'
// state to it except while a gesture of theirs edits a clip, which they report afterwards.
// Make with VxEditorSession::make(). Main thread only.
class VxEditorSession : public std::enable_shared_from_this<VxEditorSession>
{
public:
    static std::shared_ptr<VxEditorSession> make();

    // The observers are held weakly.
    void addObserver(std::weak_ptr<VxEditorSessionObserver> observer);

    // Rows of a saved project (its clip objects, not copies), with the solo and mute of its
    // current command. Records nothing.
    void loadProject(const VxProjectModelPtr& project);

    // Adding. A copy of the clip goes in with an id of its own; the copy is returned.
    // At track time t on a new lane (no lane) or appended to lane k, pushing the clips after
    // t right by its length.
    VxFileModelPtr addClip(const VxFileModelPtr& clip, std::optional<size_t> lane, double t);
    // Into lane k at t: a clip under t is cut in two around the copy; with no clip under t as
    // addClip; with no lane on a new lane.
    VxFileModelPtr insertClip(const VxFileModelPtr& clip, std::optional<size_t> lane, double t);
    // Cuts the clip of row k at track time t; the second part starts 0.3 s later. Returns it.
    VxFileModelPtr splitClip(size_t k, const VxFileModelPtr& clip, double t);

    // Removing, as one command: the clips (lanes they empty go too), a whole lane.
    void deleteClips(const std::vector<std::pair<size_t, VxFileModelPtr>>& clips);
    void deleteLane(size_t k);

    // Lanes: solo or mute of lane k, the other lanes following; recorded when it holds clips.
    void setLaneSolo(size_t k, bool on);
    void setLaneMute(size_t k, bool on);
    // The lane's clips at the volume; `final` records one command from the values they had
    // when the drag began, else it is heard only.
    void setLaneVolume(size_t k, double volume, bool final);
    // The lane's clips at the pan; `final` autosaves (pan is not recorded).
    void setLanePan(size_t k, double pan, bool final);

    // One clip's values, each recorded with the clip as it was before.
    void setClipFades(size_t k, const VxFileModelPtr& clip, double fadeIn, double fadeOut);
    // Refuses a speed below 0.2 or not finite (false); a slower clip pushes the later clips
    // of its lane right, in order of position, within the same command.
    bool setClipSpeed(size_t k, const VxFileModelPtr& clip, double speed);
    // A volume drag is one edit: heard while previewed, recorded once set.
    void previewClipVolume(size_t k, const VxFileModelPtr& clip, double volume);
    void setClipVolume(size_t k, const VxFileModelPtr& clip, double volume);
    // Not recorded; the set value is autosaved.
    void previewClipPan(size_t k, const VxFileModelPtr& clip, double pan);
    void setClipPan(size_t k, const VxFileModelPtr& clip, double pan);
    // Forgets the state a volume drag began with.
    void forgetVolumeDrag() { volumeDragBefore.clear(); }
    // A gesture changed the clip (a trim, a move, a fade): recorded from its state before, on
    // the lane that holds it.
    void recordClipEdit(EditCmdType type, const VxFileModelPtr& clip, const VxFileModelPtr& before);

    // File edits: a processed copy of the clip's sound replaces its file, as one command; the
    // views hear clipChanged(file).
    // The result of a noise reduction: the clip plays the new file, or the hint to show.
    struct FileEditResult
    {
        bool done = false;
        std::string hint; // what to tell the user when not done
    };
    // Band-limits the clip's sound (synchronously). The lane of the command is the clip's,
    // else `laneHint`. A file that cannot be converted is told by the converter's own hint,
    // and `done` is not called.
    void reduceNoise(const VxFileModelPtr& clip, int64_t laneHint,
                     const std::function<void(const FileEditResult&)>& done);
    // The clip's whole file reversed by `engine` (a new one when null), its trim mirrored so
    // that it plays the same part; on a later turn, then done(true), or done(false).
    void reverseClip(const VxFileModelPtr& clip, int64_t laneHint,
                     std::shared_ptr<VxAudioGraphCtrl> engine, std::function<void(bool done)> done);

    // History: moves the queue at once, replays the command 0.1 s later and then autosaves.
    void undo();
    void redo();
    // One replay, at once, without the autosave: the clips, then the lanes' solo and mute as
    // the command in force after it has them.
    void replay(const VxEditCmd& cmd, VxReplay direction);

    // saveAfterCmd without the console lines: the rows into the project, then the autosave.
    void save();
    // Copies the rows into the project and writes the autosave archive.
    void saveAfterCmd(const VxEditCmdPtr& cmd);

    // Pushes every clip of row k that overlaps the one before it (by position) to its end.
    void relayoutLane(size_t k);
    // Moves a clip to track time t, keeping its trim.
    static void placeAt(VxFileModel& clip, double t);
    // Track seconds the clip lasts: its trimmed length over its speed.
    static double trackLength(const VxFileModel& clip);
    // The end of the last clip: posOnTrack + (endTime - startTime) / rate over the clips with
    // a position, times and a positive rate; 0 without any.
    static double tracksEndTime(const std::vector<VxFileModelList>& tracks);
    // The row holding the clip (the object itself), if any.
    std::optional<size_t> laneOf(const VxFileModelPtr& clip) const;

    // The project edited; its trackDataArray takes dataArray at every save.
    VxProjectModelPtr parentProject;
    // The clips, one row per lane, in lane order.
    std::vector<VxFileModelList> dataArray;

private:
    template <typename Fn> void notify(Fn fn);
    // The row k when it names one.
    bool hasLane(std::optional<int64_t> k) const;
    // A list of a command that holds clips.
    static bool hasModels(const std::optional<VxFileModelList>& list)
    {
        return list && !list->empty();
    }

    // The recording sequence: solo and mute lists, pushed on the history, autosaved, then
    // historyChanged.
    void recordCmd(const VxEditCmdPtr& cmd);
    // Appends the first clip's solo and mute of every row that holds clips.
    void setCmdSoloAndMute(VxEditCmd& cmd) const;
    // The solo and mute of the lanes the command's lists cover, into their clips.
    void applySoloMuteLists(const VxEditCmd& cmd);
    // A free name in Documents for the intermediate sound of a noise reduction.
    static std::string noiseReductionWavPath();
    // The adding of addClip and insertClip; `replayed` is the command being replayed, which
    // names the lane and records nothing.
    VxFileModelPtr addClipTo(const VxFileModelPtr& clip, std::optional<size_t> lane, double t,
                             const VxEditCmd* replayed);
    VxFileModelPtr insertClipInto(const VxFileModelPtr& clip, std::optional<size_t> lane, double t,
                                  const VxEditCmd* replayed);
    // Cuts without recording; returns the second part.
    VxFileModelPtr cutClip(size_t k, const VxFileModelPtr& clip, double t);
    // Moves every clip of row k but those in `except` that starts after t right by `seconds`.
    void shiftClipsAfter(size_t k, double t, double seconds, const VxFileModelList& except);
    // Records the add command unless replaying, and autosaves.
    void finishAdd(const VxEditCmdPtr& cmd, const VxEditCmd* replayed);
    // The adds and removals of the replays, recording nothing.
    void restoreLane(const VxEditCmd& cmd);
    void removeLane(int64_t k);
    void removeClipById(int64_t k, int64_t id);
    // Takes the clip out of its row; a row left empty goes too (its lane with it).
    void removeFileModelFromData(const VxFileModelPtr& clip);
    void joinSplit(const VxEditCmd& cmd);
    void redoSplit(const VxEditCmd& cmd);
    // Copies of row k, and the clips of it an edit moved noted in the command as they were.
    VxFileModelList rowCopies(size_t k) const;
    void noteShifted(VxEditCmd& cmd, size_t k, const VxFileModelList& before) const;
    void restoreShifted(const VxEditCmd& cmd);
    // The command before this one in the history, or null.
    VxEditCmdPtr previousCmd(const VxEditCmd& cmd) const;
    void replayLater(const VxEditCmdPtr& cmd, VxReplay direction);

    // One replay per kind of command, both ways.
    void replayAdd(const VxEditCmd& cmd, VxReplay direction);
    void replayDel(const VxEditCmd& cmd, VxReplay direction);
    void replaySplit(const VxEditCmd& cmd, VxReplay direction);
    void replayClipState(const VxEditCmd& cmd, VxReplay direction);
    void replaySoloMute(const VxEditCmd& cmd, VxReplay direction);
    using Replay = void (VxEditorSession::*)(const VxEditCmd&, VxReplay);
    static Replay replayOf(EditCmdType type);

    // Solo and mute: a row's first clip soloed; a clip joining row k (none: a new lane) takes
    // the lane's state; after lanes came or went, the solo settles.
    bool hasSoloLane() const;
    void joinLane(VxFileModel& clip, std::optional<size_t> k) const;
    void settleSolo(bool hadSoloLane);

    std::vector<std::weak_ptr<VxEditorSessionObserver>> observers;
    // The clips as they were when a volume drag began, until it is set.
    VxFileModelList volumeDragBefore;
};

template <typename Fn> void VxEditorSession::notify(Fn fn)
{
    // A copy: an observer may come or go while the others hear.
    const auto list = observers;
    for (const auto& w : list)
        if (auto o = w.lock()) fn(*o);
}
