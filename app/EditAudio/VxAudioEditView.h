#pragma once

#include "EditAudio/EditAudioDelegate.h"
#include "EditAudio/EditViewType.h"
#include "EditAudio/MixAudioDelegate.h"
#include "EditAudio/ScaleRulerView.h"
#include "EditAudio/VxAudioTrack.h"
#include "EditAudio/VxTrackToolbar.h"

#include "Common/Widgets/VxBaseTableViewCell.h"
#include "Document/VxEditorSession.h"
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
// Shows an editor session (its dataArray, one lane per row) and keeps the lane views in step
// with it; what the user does here goes to the session, which records and autosaves it.
// Make with ui::make<VxAudioEditView>(frame, delegate, session); without a session it shows a
// new one. Main thread only.
class VxAudioEditView : public ui::View,
                        public ui::ScrollViewDelegate,
                        public VxCellDelegate,
                        public TrackToolbarDelegate,
                        public EditAudioDelegate,
                        public VxEditorSessionObserver
{
public:
    static constexpr double kRulerHeight = 40;
    static constexpr double kTimelineWidth = 10000;
    static constexpr double kHeadSize = 30;
    static constexpr double kPlayLineWidth = 0.8;
    static constexpr double kPlayLineTop = 30;

    VxAudioEditView(const ui::Rect& frame, std::weak_ptr<MixAudioDelegate> delegate,
                    std::shared_ptr<VxEditorSession> session = nullptr);
    // Builds the flag and the timeline scroller, then the canvas, and observes the session.
    void setupViews() override;

    // Teardown by the screen: drops the screen, the clip views' waveforms and masks, the rows
    // and the toolbars.
    void resetCanvas();
    void setupCanvas();
    void setupHeaderBackgrounds();

    // Play line.
    // Seconds under the centre of the play-line head.
    double playLineTime();
    double oneSecondWidth();
    // Re-places the bubble and writes the play-line time into it.
    void updatePlayLineTime();
    void playLineDragHeadSlide(ui::PanGestureRecognizer& g);
    // The line's height from the number of lanes.
    void updatePlayLineHeight();
    // Puts the play line at the second, scrolling a page when it would leave the view.
    void movePlayLine(double second);
    // On a later turn: the timeline back to its start and the line at second 0; curSecond stays.
    void resetPlayLine();
    // Puts the line at curSecond without scrolling.
    void placePlayLine();

    // Zoom. time_step moves through 0.5, 1, 2 ... 10 seconds per 10 points, one step per call,
    // on a later turn; the play line keeps its second.
    void pinchGestureAction(ui::PinchGestureRecognizer& g);
    // Narrower clips (a larger step).
    void zoomIn();
    // Wider clips (a smaller step).
    void zoomOut();
    // Lanes, clips and the play line at the current step, from the width a second had before.
    void relayoutAfterZoom(double oldOneSecondWidth);

    // Scrolling keeps the play line in the visible part and the ruler on top; a horizontal
    // scroll at rest sets the play time to the second at the left edge.
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;

    // Lanes.
    // Loads a saved project into the session (its clip objects, not copies) and shows it.
    void loadProject(const VxProjectModelPtr& project);
    // A new lane for row `row` of dataArray, with its toolbars.
    std::shared_ptr<VxAudioTrack> makeTrack(size_t row);
    // Adds a copy of the clip at the play line on a new lane (newTrack, or no lane selected)
    // or on the selected one, focused, as one edit.
    void addFileToTrack(const VxFileModelPtr& clip, bool newTrack);
    // Inserts a copy of the clip into the selected lane at the play line, moving the clips
    // after it right; on a new lane as addFileToTrack when there is no lane to insert into.
    void insertPartAtPlayLine(const VxFileModelPtr& clip, bool newTrack);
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
    void addTrackToolbars(const ui::View& lane);
    // Enabled looks of the screen's feature bar and top bar from the selection, the
    // clipboard and the history, and the project's length; the flag is only logged.
    void showHideToolBar(bool isShow);
    void tapGestureAction(ui::GestureRecognizer& g);
    void clearTrackSelection();
    void updateToolbarHighlight();
    // The solo and mute buttons of every lane from its first clip.
    void showSoloMute();
    // Shows or hides the toolbar columns after the setting changed, on a later turn.
    void updateSideBarVisible();
    void layoutHorizonScrollView();

    // The add-track button.
    void addViewAction();
    void addTrackAction();
    void saveProjectAction();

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
    void confirmDeleteTrack(const ui::Rect& toolbarFrame);
    void deleteTrackConfirmed(int64_t index);
    void showTrackVolumeEdit(const ui::Rect& toolbarFrame);
    void showTrackPanEdit(const ui::Rect& toolbarFrame);

    // Clip values (VxAudioEditViewValues.cpp): the openers act on the focused clip.
    // The clip panel over the key window, reporting to `target` (the canvas when null).
    std::shared_ptr<VxEditView> showEditView(EditViewType mode, double value, double secondValue,
                                             double anchorX, double anchorY, double clipLength,
                                             std::weak_ptr<EditAudioDelegate> target = {});
    void showPartFadeEdit();
    void showPartVolumeEdit();
    void showPartSpeedEdit();
    // The volume or pan pop-up for a copy of the focused clip, on a later turn.
    void showPartVolumeUpdate();
    void showPartPanUpdate();
    void showPartUpdateView(EditViewType type);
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

    // File edits (VxAudioEditViewProcessing.cpp): a processed copy of the clip's sound
    // replaces its file, as one command. Both run behind the loading overlay.
    // Band-limits the clip's sound; a failure shows a hint and changes nothing.
    void reduceClipNoise(const VxFileModelPtr& clip);
    // The clip's whole file reversed, its trim mirrored so that it plays the same part.
    void reverseAudio(const VxFileModelPtr& clip);
    // VxCellDelegate: a feature (VxEditType); split and delete act, the rest are logged.
    void transfer(const std::any& event) override;

    // Clip edits reported by the lanes, recorded with the clip as it was before them.
    void resizeWithFileMode(const VxFileModelPtr& clip, const VxFileModelPtr& before) override;
    void moveWithTrack(const std::shared_ptr<ui::View>& track, const VxFileModelPtr& clip,
                       const VxFileModelPtr& before) override;
    void fadeWithFileMode(const VxFileModelPtr& clip, const VxFileModelPtr& before) override;

    // Puts every lane and its toolbars where the current geometry places them.
    void relayoutTracks();
    // relayoutTracks after the height preset changed, on a later turn.
    void applyTrackHeight();

    // Splits the focused clip of the selected lane at the play line, at least 1 s from its
    // edges.
    void splitAtPlayLine();
    // Removes the focused clips of the selected lanes (and lanes left empty), as one edit.
    void deleteFocusedParts();
    // Opens the effects dialog for the focused clip alone.
    void showClipFx();
    // Replaces the dialog by a new one over the editor screen and loads the tracks into it.
    void openFxSetting(const std::vector<VxFileModelList>& tracks, int64_t trackIndex);

    // VxEditorSessionObserver (VxAudioEditViewSession.cpp): the lanes follow the session.
    void projectLoaded() override;
    void laneInserted(size_t k, bool focus) override;
    void laneRemoved(size_t k) override;
    void clipInserted(size_t k, const VxFileModelPtr& clip, std::optional<size_t> at,
                      bool focus) override;
    void clipRemoved(size_t k, const VxFileModelPtr& clip) override;
    void clipSplit(size_t k, const VxFileModelPtr& left, const VxFileModelPtr& right) override;
    void clipChanged(size_t k, const VxFileModelPtr& clip, VxClipChange change) override;
    void soloMuteChanged() override;
    void historyChanged() override;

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

    // The document shown, and its rows and project.
    const std::shared_ptr<VxEditorSession> session;
    std::vector<VxFileModelList>& dataArray;
    VxProjectModelPtr& parentProject;
    // The pop-ups opened last.
    std::shared_ptr<VxUpdateView> volumeEditView;
    std::shared_ptr<VxUpdateView> panEditView;
    double timeCount = 0;
    double curSecond = 0;
    // Weak: the screen owns the canvas.
    std::weak_ptr<VxAudioEditController> parentController;
    std::weak_ptr<MixAudioDelegate> delegate;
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
    void unfocus(VxAudioPart& part);
    // Focuses the lane's clip view, the one before losing the focus.
    void focusPart(VxAudioTrack& lane, const std::shared_ptr<VxAudioPart>& part);
    // The lane of row k when both exist, else null.
    std::shared_ptr<VxAudioTrack> laneAt(std::optional<int64_t> k) const;
    // The lane's view of the clip (the object itself), if any.
    static std::shared_ptr<VxAudioPart> partOf(const VxAudioTrack& lane,
                                               const VxFileModelPtr& clip);
    // Frame, waveform offset, fades and handles of the clip's view from its model.
    void refitPart(VxAudioTrack& lane, const VxFileModelPtr& clip);
    // The lane's clip views for the clips of row k.
    void addParts(VxAudioTrack& lane, size_t k);
    // After an add of the screen's (its tools shown as it was recorded): the redraw and the
    // playback.
    void afterAdd();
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
    std::shared_ptr<VxAudioEditController> screen() const;
};
