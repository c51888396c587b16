#pragma once

#include "EditAudio/EditAudioDelegate.h"
#include "EditAudio/EditViewType.h"
#include "EditAudio/MixAudioDelegate.h"
#include "EditAudio/ScaleRulerView.h"
#include "EditAudio/VxAudioTrack.h"
#include "EditAudio/VxTrackToolbar.h"

#include "Common/Widgets/VxBaseTableViewCell.h"
#include "Model/VxEditCmd.h"
#include "Model/VxEditType.h"
#include "Model/VxProjectModel.h"

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"
#include "ui/scroll/ScrollView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class GestureRecognizer;
class PanGestureRecognizer;
class PinchGestureRecognizer;
} // namespace ui

class VxAudioEditController;
class VxEditView;
class VxFxSettingView;
class VxUpdateView;

// The editor's multitrack canvas: the time ruler, one lane per track with the toolbars beside
// it, the selected-lane mark, the play line with its time bubble and the add-track button.
// Keeps the project's clip rows (dataArray) in step with the views, and records every edit
// as one command on the project's history, autosaving the project after it.
// Make with ui::make<VxAudioEditView>(frame, delegate). Main thread only.
class VxAudioEditView : public ui::View,
                        public ui::ScrollViewDelegate,
                        public VxCellDelegate,
                        public TrackToolbarDelegate,
                        public EditAudioDelegate
{
public:
    static constexpr double kRulerHeight = 40;
    static constexpr double kTimelineWidth = 10000;
    static constexpr double kHeadSize = 30;
    static constexpr double kPlayLineWidth = 0.8;
    static constexpr double kPlayLineTop = 30;

    VxAudioEditView(const ui::Rect& frame, std::weak_ptr<MixAudioDelegate> delegate);
    // Builds the flag and the timeline scroller, then the canvas.
    void setupViews() override;

    // Teardown by the screen: drops the screen, the clip views' waveforms and masks, the rows
    // and the toolbars.
    virtual void resetCanvas();
    virtual void setupCanvas();
    virtual void setupHeaderBackgrounds();

    // Play line.
    // Seconds under the centre of the play-line head.
    double playLineTime();
    double oneSecondWidth();
    // Re-places the bubble and writes the play-line time into it.
    virtual void updatePlayLineTime();
    virtual void playLineDragHeadSlide(ui::PanGestureRecognizer& g);
    // The line's height from the number of lanes.
    virtual void updatePlayLineHeight();
    // Puts the play line at the second, scrolling a page when it would leave the view.
    virtual void movePlayLine(double second);
    // On a later turn: the timeline back to its start and the line at second 0; curSecond stays.
    virtual void resetPlayLine();
    // Puts the line at curSecond without scrolling.
    virtual void placePlayLine();

    // Zoom. time_step moves through 0.5, 1, 2 ... 10 seconds per 10 points, one step per call,
    // on a later turn; the play line keeps its second.
    virtual void pinchGestureAction(ui::PinchGestureRecognizer& g);
    // Narrower clips (a larger step).
    virtual void zoomIn();
    // Wider clips (a smaller step).
    virtual void zoomOut();
    // Lanes, clips and the play line at the current step, from the width a second had before.
    virtual void relayoutAfterZoom(double oldOneSecondWidth);

    // Scrolling keeps the play line in the visible part and the ruler on top; a horizontal
    // scroll at rest sets the play time to the second at the left edge.
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;

    // Lanes.
    // Builds the lanes and clip views of a saved project (its clip objects, not copies).
    virtual void loadProject(const VxProjectModelPtr& project);
    // A new lane for row `row` of dataArray, with its toolbars.
    virtual std::shared_ptr<VxAudioTrack> makeTrack(size_t row);
    // Adds a copy of the clip on a new lane (newTrack, or no lane selected) or on the selected
    // one, focused; records an add command unless `replayed` is the command being replayed.
    virtual void addFileToTrack(const VxFileModelPtr& clip, bool newTrack,
                                const VxEditCmdPtr& replayed = nullptr);
    // Inserts a copy of the clip into the selected lane at the play line, moving the clips
    // after it right; on a new lane as addFileToTrack when there is no lane to insert into.
    virtual void insertPartAtPlayLine(const VxFileModelPtr& clip, bool newTrack,
                                      const VxEditCmdPtr& replayed = nullptr);
    // Pushes every clip that overlaps the one before it to that one's end.
    virtual void relayoutTrackParts(VxAudioTrack& lane);
    // Moves a clip to track time t, keeping its trim.
    static void placeAt(VxFileModel& clip, double t);
    // The first selected lane's index, or -1.
    int64_t selectedTrackIndex() const;
    // In the selected lane, the first clip view with the focus.
    std::shared_ptr<VxAudioPart> focusedPart() const;
    VxFileModelPtr focusedClip() const;

    // VxCellDelegate: selection and focus reported by the lanes.
    void trackSelectWithTrack(const std::shared_ptr<ui::View>& track, bool selected) override;
    void itemFocusedWithFileMode(const VxFileModelPtr& fileModel, bool focused) override;
    void stopPlay() override;

    // Toolbars.
    virtual void addTrackToolbars(const ui::View& lane);
    // Enabled looks of the screen's feature bar and top bar from the selection, the
    // clipboard and the history; the flag is only logged.
    virtual void showHideToolBar(bool isShow);
    virtual void tapGestureAction(ui::GestureRecognizer& g);
    virtual void clearTrackSelection();
    virtual void updateToolbarHighlight();
    // Shows or hides the toolbar columns after the setting changed, on a later turn.
    virtual void updateSideBarVisible();
    virtual void layoutHorizonScrollView();

    // The add-track button.
    virtual void addViewAction();
    virtual void addTrackAction();
    virtual void saveProjectAction();

    // Commands.
    // Appends the first clip's solo and mute of every row that holds clips.
    virtual void setCmdSoloAndMute(VxEditCmd& cmd);
    // Sets the lanes' solo and mute buttons and clips from the command's lists.
    virtual void applySoloMuteLists(const VxEditCmd& cmd);
    // The solo and mute buttons of every lane from its first clip.
    void showSoloMute();
    // The recording sequence: solo and mute lists, pushed on the history, the tool states
    // refreshed, the rows copied into the project and the project autosaved.
    virtual void recordCmd(const VxEditCmdPtr& cmd);
    // Copies the rows into the project and writes the autosave archive.
    virtual void saveAfterCmd(const VxEditCmdPtr& cmd);

    // TrackToolbarDelegate (VxAudioEditViewTracks.cpp). Delete asks first; volume and pan
    // open their control beside the lane on a later turn and change that lane's clips.
    void deleteTrackAction(const ui::Rect& toolbarFrame) override;
    void trackVolumeAction(const ui::Rect& toolbarFrame) override;
    // Opens the effects dialog for the lane whose toolbar has the frame; a frame of no lane
    // opens it for every track.
    void showTrackFxSetting(const ui::Rect& toolbarFrame) override;
    void trackPanAction(const ui::Rect& toolbarFrame) override;
    void trackSoloAction(const ui::Rect& toolbarFrame, bool selected) override;
    void trackMuteAction(const ui::Rect& toolbarFrame, bool selected) override;
    // The lane whose top lies the ruler's height below the toolbar's top, or -1.
    int64_t laneIndexOfToolbar(const ui::Rect& toolbarFrame) const;
    virtual void confirmDeleteTrack(const ui::Rect& toolbarFrame);
    virtual void deleteTrackConfirmed(int64_t index);
    virtual void showTrackVolumeEdit(const ui::Rect& toolbarFrame);
    virtual void showTrackPanEdit(const ui::Rect& toolbarFrame);
    // Solo or mute of lane i, the other lanes following; recorded when the row has clips.
    virtual void setTrackSolo(int64_t i, bool on);
    virtual void setTrackMute(int64_t i, bool on);
    // While playing: every clip's nodes at its own volume, muted clips at 0.
    virtual void updateEngineMuteVolumes();
    // The lane's clips at the volume; `final` records one volume command for them (from the
    // values they had when the drag began) and autosaves, else it is heard only.
    virtual void setTrackVolume(int64_t i, double volume, bool final);
    // The lane's clips at the pan, heard at once; `final` autosaves (pan is not recorded).
    virtual void setTrackPan(int64_t i, double pan, bool final);

    // Clip values (VxAudioEditViewValues.cpp): the openers act on the focused clip.
    // The clip panel over the key window, reporting to `target` (the canvas when null).
    virtual std::shared_ptr<VxEditView>
    showEditView(EditViewType mode, double value, double secondValue, double anchorX,
                 double anchorY, double clipLength,
                 std::weak_ptr<EditAudioDelegate> target = {});
    virtual void showPartFadeEdit();
    virtual void showPartVolumeEdit();
    virtual void showPartSpeedEdit();
    // The volume or pan pop-up for a copy of the focused clip, on a later turn.
    virtual void showPartVolumeUpdate();
    virtual void showPartPanUpdate();
    virtual void showPartUpdateView(EditViewType type);
    // EditAudioDelegate: the focused clip's new values.
    void applyPartFade(double fadeIn, double fadeOut) override;
    void applyPartVolume(double volume) override;
    void previewPartVolume(double volume) override;
    // Refuses a speed below 0.2 or not finite; a slower clip pushes the later clips of its lane
    // right, in order of position, within the same command.
    void applyPartSpeed(double speed) override;
    void applyPartBlank() override {}
    void applyPartPan(double pan) override;
    void previewPartPan(double pan) override;
    // Records a one-clip command of the focused clip from its state before.
    virtual void pushFocusedPartCmd(EditCmdType type, const VxFileModelPtr& before);

    // File edits (VxAudioEditViewProcessing.cpp): a processed copy of the clip's sound
    // replaces its file, as one command. Both run behind the loading overlay.
    // Band-limits the clip's sound; a failure shows a hint and changes nothing.
    virtual void reduceClipNoise(const VxFileModelPtr& clip, bool fromCmdQueue);
    // The clip's whole file reversed, its trim mirrored so that it plays the same part.
    virtual void reverseAudio(const VxFileModelPtr& clip);
    // A free name in Documents for the intermediate sound of a noise reduction.
    static std::string noiseReductionWavPath();
    // VxCellDelegate: a feature (VxEditType); split and delete act, the rest are logged.
    void transfer(const std::any& event) override;

    // Clip edits reported by the lanes, recorded with the clip as it was before them.
    void resizeWithFileMode(const VxFileModelPtr& clip, const VxFileModelPtr& before) override;
    void moveWithTrack(const std::shared_ptr<ui::View>& track, const VxFileModelPtr& clip,
                       const VxFileModelPtr& before) override;
    void fadeWithFileMode(const VxFileModelPtr& clip, const VxFileModelPtr& before) override;

    // Puts every lane and its toolbars where the current geometry places them.
    virtual void relayoutTracks();
    // relayoutTracks after the height preset changed, on a later turn.
    virtual void applyTrackHeight();
    // Brings back a lane at the command's parentIndex (0 ... lane count) with its clips.
    virtual void restoreTrack(const VxEditCmd& cmd);

    // Splits the focused clip of the selected lane at the play line, at least 1 s from its
    // edges.
    virtual void splitAtPlayLine();
    // Cuts the lane's clip view partIndex at track time t; the right half starts 0.3 s later.
    // Records a split unless replaying. Returns the right half's view.
    virtual std::shared_ptr<VxAudioPart> splitPart(size_t laneIndex, size_t partIndex,
                                                   VxAudioTrack& lane, bool replaying, double t);
    std::shared_ptr<VxAudioTrack> selectedTrack() const;

    // Removal without recording: a clip (its lane too when it empties), a lane.
    virtual void deletePartById(int64_t laneIndex, int64_t id);
    virtual void deleteTrack(int64_t index);
    // Removes the focused clips of the selected lanes (and lanes left empty); records del.
    virtual void deleteFocusedParts();
    // Takes the clip out of its row; a row left empty goes too.
    virtual void removeFileModelFromData(const VxFileModelPtr& clip);
    // Removes a whole lane as one recorded edit.
    virtual void deleteTrackWithCmd(int64_t index);

    // History: moves the queue at once, replays the command 0.1 s later and then autosaves.
    virtual void undo();
    virtual void redo();
    // One replay, backwards or forwards, then the tool states.
    virtual void undoCmd(const VxEditCmd& cmd);
    virtual void redoCmd(const VxEditCmd& cmd);
    // resize, move, fade, rate, volume, reduceNoise from the command's own states; solo and
    // mute from the lists.
    virtual void applyCmdState(const VxEditCmd& cmd, bool forwards);
    virtual void undoSplit(const VxEditCmd& cmd);
    virtual void redoSplit(const VxEditCmd& cmd);
    // Opens the effects dialog for the focused clip alone.
    virtual void showClipFx();
    // Replaces the dialog by a new one over the editor screen and loads the tracks into it.
    void openFxSetting(const std::vector<VxFileModelList>& tracks, int64_t trackIndex);

    // Lazily made views.
    const std::shared_ptr<ui::View>& playLineView();
    const std::shared_ptr<ui::ImageView>& playLineDragHeadView();
    const std::shared_ptr<ui::ImageView>& playLineTimeView();
    const std::shared_ptr<ui::Label>& scrollTimeLabel();
    const std::shared_ptr<ui::View>& leftToolbarBgView();
    const std::shared_ptr<ui::View>& rightToolbarBgView();
    const std::shared_ptr<ui::Label>& timeLabel();
    const std::shared_ptr<ui::Button>& addView();
    const std::shared_ptr<ScaleRulerView>& rulerView();
    const std::shared_ptr<ui::ScrollView>& trackScrollView();

    VxProjectModelPtr parentProject;
    // The pop-ups opened last.
    std::shared_ptr<VxUpdateView> volumeEditView;
    std::shared_ptr<VxUpdateView> panEditView;
    std::optional<std::string> convertedFilePath;
    double timeCount = 0;
    double curSecond = 0;
    bool fromCmdQueue = false;
    int64_t updateVolumeTrackIndex = -1;
    // Weak: the screen owns the canvas.
    std::weak_ptr<VxAudioEditController> parentController;
    std::weak_ptr<MixAudioDelegate> delegate;
    std::vector<VxFileModelList> dataArray;
    // The effects dialog opened last (hidden once closed).
    std::shared_ptr<VxFxSettingView> fxSettingView;
    std::vector<std::shared_ptr<VxAudioTrack>> audioTrackArray;
    std::optional<int64_t> currentTrackIndex;
    std::vector<std::shared_ptr<VxTrackToolbar>> leftToolbarViewArray;
    std::vector<std::shared_ptr<VxTrackToolbar>> rightToolbarViewArray;
    bool pauseByDrag = false;
    std::shared_ptr<ui::View> selectedTrackFlagView;
    std::shared_ptr<ui::PanGestureRecognizer> playLinePanGes;
    std::shared_ptr<ui::PinchGestureRecognizer> pinchGes;
    std::shared_ptr<ui::ScrollView> horizonScrollView;
    double playLineHeadInitX = 0;
    double gesInitX = 0;
    double lastPinchScale = 1;
    double pinchInitTimeStep = 1;

private:
    double trackHeight() const;
    double trackMargin() const;
    // Height of the lanes' content (one lane pitch more than the lanes need).
    double trackContentHeight() const;
    // Raises the timeline's height to the bottom of the play line.
    void fitTimelineToPlayLine();
    void centreLineOnHead();
    // Head and line centred on the timeline point x.
    void centrePlayLineAt(double x);
    // Applies a step change on a later turn, the new step computed from the step then.
    void stepZoom(double (*next)(double step));
    // time_step once the queued zoom steps have run.
    double queuedTimeStep();
    // The second under the left edge of the visible timeline.
    void takeScrollRestTime();
    void setFeatureEnabled(VxEditType type, bool enabled);
    std::shared_ptr<VxAudioTrack> newLane(double y);
    // Moves every clip view of the lane but `except` whose left edge lies right of x.
    void shiftPartsRightOf(VxAudioTrack& lane, double x, double width,
                           const std::vector<const VxAudioPart*>& except);
    void unfocus(VxAudioPart& part);
    // Records the add command unless replaying, saves, and refreshes tools and playback.
    void finishAdd(const VxEditCmdPtr& cmd, const VxEditCmdPtr& replayed);
    // The lane at k when k names a lane and its row, else null.
    std::shared_ptr<VxAudioTrack> laneAt(std::optional<int64_t> k) const;
    // Frame, waveform offset, fades and handles of the clip's view from its model.
    void refitPart(VxAudioTrack& lane, const VxFileModelPtr& clip);
    // Takes one clip view and its model out of lane k (the lane stays).
    void removePart(size_t k, const std::shared_ptr<VxAudioPart>& part);
    // Notes in the command, as they were, the clips of row k that the edit moved.
    VxFileModelList rowCopies(size_t k) const;
    void noteShifted(VxEditCmd& cmd, size_t k, const VxFileModelList& before) const;
    void restoreShifted(const VxEditCmd& cmd);
    // The command before this one in the history, or null.
    VxEditCmdPtr previousCmd(const VxEditCmd& cmd) const;
    // Records a one-clip state edit of the lane holding the clip.
    void recordClipEdit(EditCmdType type, const VxFileModelPtr& clip, const VxFileModelPtr& before,
                        std::optional<int64_t> laneIndex);
    void replayLater(const VxEditCmdPtr& cmd, bool forwards);
    // A row's first clip is soloed.
    bool hasSoloLane() const;
    // A clip joining row k (none: a new lane) takes the lane's solo and mute; a new lane is
    // heard and not soloed.
    void joinLane(VxFileModel& clip, std::optional<size_t> k) const;
    // After lanes came or went: with the soloed lane gone every lane is heard again; with a
    // second lane heard beside the soloed one the solo is over. Then the buttons.
    void settleSolo(bool hadSoloLane);
    // The track time under a point of the timeline.
    double timeAtX(double x);
    double xAtTime(double t);

    std::shared_ptr<ui::View> lineView;
    std::shared_ptr<ui::ImageView> headView;
    std::shared_ptr<ui::ImageView> bubbleView;
    std::shared_ptr<ui::Label> bubbleLabel;
    std::shared_ptr<ui::View> leftColumn;
    std::shared_ptr<ui::View> rightColumn;
    std::shared_ptr<ui::Label> positionLabel;
    std::shared_ptr<ui::Button> addButton;
    std::shared_ptr<ScaleRulerView> ruler;
    std::shared_ptr<ui::ScrollView> trackScroller;
    std::shared_ptr<ui::View> rightHeaderBlock;
    // The step the queued zoom steps lead to, while any is queued.
    double pendingTimeStep = 1;
    int pendingZooms = 0;
    // Receives the lane control's values for the lane it was opened for.
    std::shared_ptr<EditAudioDelegate> laneValueTarget;
    // The clips as they were when a volume drag began, until the drag applies.
    VxFileModelList volumeDragBefore;
    // Live volume and pan of the clips of row `row` with the clip's index, unmuted ones only.
    void setLiveVolume(int64_t row, const VxFileModel& clip, double volume);
    void setLivePan(int64_t row, const VxFileModel& clip, double pan);
    bool isPlaying() const;
    std::shared_ptr<VxAudioEditController> screen() const;
};
