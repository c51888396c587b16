// The canvas's track operations: deleting a lane, its volume and pan, solo and mute.
#include "EditAudio/VxAudioEditView.h"

#include "EditAudio/VxAudioEditController.h"
#include "EditAudio/VxEditView.h"

#include "Common/Widgets/VxCommonWidget.h"

#include "foundation/Log.h"
#include "ui/Deferred.h"
#include "ui/dialogs/AlertController.h"

#include <cmath>

namespace {

// Hands a lane control's values to the canvas for the lane it was opened for.
class LaneValueTarget : public EditAudioDelegate
{
public:
    // Both references are weak, so an editor left open keeps neither the canvas nor a deleted lane
    // alive.
    LaneValueTarget(std::weak_ptr<VxAudioEditView> canvas, std::weak_ptr<VxAudioTrack> lane)
        : canvas(std::move(canvas)), lane(std::move(lane))
    {
    }
    // A lane takes only volume and pan from its editors, so the clip edits do nothing here.
    void applyPartFade(double, double) override {}
    void applyPartSpeed(double) override {}
    void applyPartBlank() override {}
    void applyPartVolume(double v) override
    {
        // Apply passes true and preview false; otherwise both take the same way to the session.
        send([v](auto& c, size_t i) { c.session->setLaneVolume(i, v, true); });
    }
    void previewPartVolume(double v) override
    {
        send([v](auto& c, size_t i) { c.session->setLaneVolume(i, v, false); });
    }
    void applyPartPan(double p) override
    {
        send([p](auto& c, size_t i) { c.session->setLanePan(i, p, true); });
    }
    void previewPartPan(double p) override
    {
        send([p](auto& c, size_t i) { c.session->setLanePan(i, p, false); });
    }

private:
    // Runs fn with the canvas and the lane's current index. If either is gone, or the lane is no
    // longer in the canvas, the value is dropped instead of reaching another lane.
    template <typename Fn> void send(Fn fn)
    {
        auto c = canvas.lock();
        auto l = lane.lock();
        if (!c || !l) return;
        // The lane's index now: lanes before it may have gone meanwhile.
        for (size_t i = 0; i < c->audioTrackArray.size(); ++i)
            if (c->audioTrackArray[i] == l) return fn(*c, i);
    }

    std::weak_ptr<VxAudioEditView> canvas;
    std::weak_ptr<VxAudioTrack> lane;
};

} // namespace

// Finds the lane beside a toolbar by its top edge. Lane tops include the ruler height and toolbar
// tops do not, so it is subtracted first. A lane 100.6 below the ruler matches a toolbar at 100,
// as 0.6 is under 1. Returns -1 when none matches, which callers must check before using it as an
// index.
int64_t VxAudioEditView::laneIndexOfToolbar(const ui::Rect& toolbarFrame) const
{
    // Lanes lie a lane height apart; the toolbars' tops may be cut to whole points.
    for (size_t i = 0; i < audioTrackArray.size(); ++i)
        if (std::abs(audioTrackArray[i]->frame().minY() - kRulerHeight - toolbarFrame.minY()) < 1)
            return int64_t(i);
    return -1;
}

// --- Deleting a lane ---------------------------------------------------------------------

void VxAudioEditView::deleteTrackAction(const ui::Rect& toolbarFrame)
{
    // The frame is copied into the closure, since the caller's reference may be gone when it runs.
    // The lane is looked up then, not now.
    ui::runLater<VxAudioEditView>(
        std::static_pointer_cast<VxAudioEditView>(sharedFromThis()),
        [toolbarFrame](VxAudioEditView& v) { v.confirmDeleteTrack(toolbarFrame); });
}

void VxAudioEditView::confirmDeleteTrack(const ui::Rect& toolbarFrame)
{
    const int64_t i = laneIndexOfToolbar(toolbarFrame);
    auto s = screen();
    if (i < 0 || !s) return;
    // The lane itself, so that a lane deleted meanwhile is not mistaken for its neighbour.
    std::weak_ptr<VxAudioTrack> lane = audioTrackArray[size_t(i)];
    std::weak_ptr<VxAudioEditView> weak =
        std::static_pointer_cast<VxAudioEditView>(sharedFromThis());
    auto alert = VxCommonWidget::makeOkCancelAlert(
        "确定删除这个音轨吗？", "",
        [weak, lane](const ui::AlertAction&) {
            auto v = weak.lock();
            auto l = lane.lock();
            if (!v || !l) return;
            // The index is searched again when the user confirms. If lane 0 went while the alert
            // was open, the lane that was at 2 is now deleted at 1.
            for (size_t k = 0; k < v->audioTrackArray.size(); ++k)
                if (v->audioTrackArray[k] == l) return v->deleteTrackConfirmed(int64_t(k));
        },
        [](const ui::AlertAction&) {});
    s->present(alert, true);
}

void VxAudioEditView::deleteTrackConfirmed(int64_t index)
{
    fnd::log("删除音轨，索引值=" + std::to_string(index));
    if (index >= 0) session->deleteLane(size_t(index));
    // Comes after the deletion, so that the refresh works on the rows that are left.
    if (auto s = screen()) s->refreshPlayback();
}

// --- Lane volume and pan -----------------------------------------------------------------

void VxAudioEditView::trackVolumeAction(const ui::Rect& toolbarFrame)
{
    ui::runLater<VxAudioEditView>(
        std::static_pointer_cast<VxAudioEditView>(sharedFromThis()),
        [toolbarFrame](VxAudioEditView& v) { v.showTrackVolumeEdit(toolbarFrame); });
}

void VxAudioEditView::trackPanAction(const ui::Rect& toolbarFrame)
{
    ui::runLater<VxAudioEditView>(
        std::static_pointer_cast<VxAudioEditView>(sharedFromThis()),
        [toolbarFrame](VxAudioEditView& v) { v.showTrackPanEdit(toolbarFrame); });
}

void VxAudioEditView::showTrackVolumeEdit(const ui::Rect& toolbarFrame)
{
    const int64_t i = laneIndexOfToolbar(toolbarFrame);
    // The index comes from the lanes but is used on the toolbars too, so it is checked against
    // their array as well.
    if (i < 0 || size_t(i) >= rightToolbarViewArray.size()) return;
    auto& lane = audioTrackArray[size_t(i)];
    // The first clip's volume stands for the lane as the editor's starting value, so a lane
    // without clips opens no editor.
    if (lane->audioParts.empty() || !lane->audioParts.front()->fileItem) return;
    const auto& bar = *rightToolbarViewArray[size_t(i)];
    if (bar.btnArray.empty()) return;
    // Beside the column, level with the toolbar's first button, in window coordinates.
    const ui::Point column = rightToolbarBgView()->convertPointTo({0, 0}, nullptr);
    const ui::Point button = bar.convertPointTo(bar.btnArray.front()->frame().origin, nullptr);
    // The member holds the only lasting reference, because showEditView takes a weak one. A local
    // target would expire on return, and the editor's values would reach nobody. Opening another
    // lane editor replaces it.
    laneValueTarget = std::make_shared<LaneValueTarget>(
        std::static_pointer_cast<VxAudioEditView>(sharedFromThis()), lane);
    // A new edit must not start from what an earlier volume drag left in the session.
    session->forgetVolumeDrag();
    showEditView(EditViewType::volum, lane->audioParts.front()->fileItem->volumeEffectItem->volume,
                 0, column.x - 20, button.y, 0, laneValueTarget);
}

void VxAudioEditView::showTrackPanEdit(const ui::Rect& toolbarFrame)
{
    const int64_t i = laneIndexOfToolbar(toolbarFrame);
    // Set before the checks, so it becomes -1 when no lane matches the toolbar.
    currentTrackIndex = i;
    if (i < 0 || size_t(i) >= leftToolbarViewArray.size()) return;
    const auto& bar = *leftToolbarViewArray[size_t(i)];
    auto& lane = audioTrackArray[size_t(i)];
    // The editor is placed by the third button, so the toolbar needs at least three. As with
    // volume, the first clip supplies the starting value.
    if (bar.btnArray.size() < 3 || lane->audioParts.empty() || !lane->audioParts.front()->fileItem)
        return;
    // The right edge of the toolbar gives the horizontal anchor and the third button the vertical
    // one, both in window coordinates.
    const ui::Point corner = bar.convertPointTo({bar.bounds().width(), 0}, nullptr);
    const ui::Point button = bar.convertPointTo(bar.btnArray[2]->frame().origin, nullptr);
    laneValueTarget = std::make_shared<LaneValueTarget>(
        std::static_pointer_cast<VxAudioEditView>(sharedFromThis()), lane);
    showEditView(EditViewType::pan, lane->audioParts.front()->fileItem->pan, 0, corner.x,
                 button.y - 1, 0, laneValueTarget);
}

// --- Solo and mute -----------------------------------------------------------------------

void VxAudioEditView::trackSoloAction(const ui::Rect& toolbarFrame, bool selected)
{
    // Runs at once, unlike the volume and pan editors, which are deferred. A toolbar without a
    // matching lane is ignored.
    if (const int64_t i = laneIndexOfToolbar(toolbarFrame); i >= 0)
        session->setLaneSolo(size_t(i), selected);
}

void VxAudioEditView::trackMuteAction(const ui::Rect& toolbarFrame, bool selected)
{
    if (const int64_t i = laneIndexOfToolbar(toolbarFrame); i >= 0)
        session->setLaneMute(size_t(i), selected);
}
