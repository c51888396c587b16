// The canvas's track operations: deleting a lane, its volume and pan, solo and mute.
#include "EditAudio/VxAudioEditView.h"

#include "EditAudio/VxAudioEditController.h"
#include "EditAudio/VxEditView.h"

#include "Common/Widgets/VxCommonWidget.h"
#include "Engine/VxClipChain.h"

#include "audio/nodes/FilePlayerNode.h"
#include "audio/nodes/MixerNode.h"
#include "audio/nodes/PannerNode.h"
#include "foundation/Log.h"
#include "ui/Deferred.h"
#include "ui/dialogs/AlertController.h"

#include <cmath>

namespace {

// Hands a lane control's values to the canvas for the lane it was opened for.
class LaneValueTarget : public EditAudioDelegate
{
public:
    LaneValueTarget(std::weak_ptr<VxAudioEditView> canvas, std::weak_ptr<VxAudioTrack> lane)
        : canvas(std::move(canvas)), lane(std::move(lane))
    {
    }
    void applyPartFade(double, double) override {}
    void applyPartSpeed(double) override {}
    void applyPartBlank() override {}
    void applyPartVolume(double v) override
    {
        send([v](auto& c, int64_t i) { c.setTrackVolume(i, v, true); });
    }
    void previewPartVolume(double v) override
    {
        send([v](auto& c, int64_t i) { c.setTrackVolume(i, v, false); });
    }
    void applyPartPan(double p) override
    {
        send([p](auto& c, int64_t i) { c.setTrackPan(i, p, true); });
    }
    void previewPartPan(double p) override
    {
        send([p](auto& c, int64_t i) { c.setTrackPan(i, p, false); });
    }

private:
    template <typename Fn> void send(Fn fn)
    {
        auto c = canvas.lock();
        auto l = lane.lock();
        if (!c || !l) return;
        // The lane's index now: lanes before it may have gone meanwhile.
        for (size_t i = 0; i < c->audioTrackArray.size(); ++i)
            if (c->audioTrackArray[i] == l) return fn(*c, int64_t(i));
    }

    std::weak_ptr<VxAudioEditView> canvas;
    std::weak_ptr<VxAudioTrack> lane;
};

bool audible(const VxFileModelList& row)
{
    return !row.empty() && row.front() && row.front()->mute == 0;
}

void setSelectedButton(VxTrackToolbar* bar, TrackToolbarType type, bool on)
{
    if (!bar) return;
    if (auto* b = bar->buttonForType(type)) b->setSelected(on);
}

} // namespace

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
            for (size_t k = 0; k < v->audioTrackArray.size(); ++k)
                if (v->audioTrackArray[k] == l) return v->deleteTrackConfirmed(int64_t(k));
        },
        [](const ui::AlertAction&) {});
    s->present(alert, true);
}

void VxAudioEditView::deleteTrackConfirmed(int64_t index)
{
    fnd::log("删除音轨，索引值=" + std::to_string(index));
    // Recorded with the lists of the lanes that remain, which undoing a later solo or mute
    // applies to them.
    deleteTrackWithCmd(index);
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
    updateVolumeTrackIndex = i;
    if (i < 0 || size_t(i) >= rightToolbarViewArray.size()) return;
    auto& lane = audioTrackArray[size_t(i)];
    if (lane->audioParts.empty() || !lane->audioParts.front()->fileItem) return;
    const auto& bar = *rightToolbarViewArray[size_t(i)];
    if (bar.btnArray.empty()) return;
    // Beside the column, level with the toolbar's first button, in window coordinates.
    const ui::Point column = rightToolbarBgView()->convertPointTo({0, 0}, nullptr);
    const ui::Point button = bar.convertPointTo(bar.btnArray.front()->frame().origin, nullptr);
    laneValueTarget = std::make_shared<LaneValueTarget>(
        std::static_pointer_cast<VxAudioEditView>(sharedFromThis()), lane);
    volumeDragBefore.clear();
    showEditView(EditViewType::volum, lane->audioParts.front()->fileItem->volumeEffectItem->volume,
                 0, column.x - 20, button.y, 0, laneValueTarget);
}

void VxAudioEditView::showTrackPanEdit(const ui::Rect& toolbarFrame)
{
    const int64_t i = laneIndexOfToolbar(toolbarFrame);
    currentTrackIndex = i;
    if (i < 0 || size_t(i) >= leftToolbarViewArray.size()) return;
    const auto& bar = *leftToolbarViewArray[size_t(i)];
    auto& lane = audioTrackArray[size_t(i)];
    if (bar.btnArray.size() < 3 || lane->audioParts.empty() || !lane->audioParts.front()->fileItem)
        return;
    const ui::Point corner = bar.convertPointTo({bar.bounds().width(), 0}, nullptr);
    const ui::Point button = bar.convertPointTo(bar.btnArray[2]->frame().origin, nullptr);
    laneValueTarget = std::make_shared<LaneValueTarget>(
        std::static_pointer_cast<VxAudioEditView>(sharedFromThis()), lane);
    showEditView(EditViewType::pan, lane->audioParts.front()->fileItem->pan, 0, corner.x,
                 button.y - 1, 0, laneValueTarget);
}

void VxAudioEditView::setTrackVolume(int64_t i, double volume, bool final)
{
    if (i < 0 || size_t(i) >= dataArray.size() || dataArray[size_t(i)].empty()) return;
    auto& row = dataArray[size_t(i)];
    if (volumeDragBefore.empty())
        for (auto& c : row)
            volumeDragBefore.push_back(c->deepCopy());
    for (auto& c : row) {
        c->volumeEffectItem->volume = volume;
        if (final) c->volumeEffectItem->endTime = c->endTime.value_or(0);
        setLiveVolume(i, *c, volume);
    }
    if (!final) return;
    // One command for the lane: its first clip as the command's clip, every clip after the
    // change in fileModelArray and before it in shiftedFileModelArray.
    VxFileModelList before;
    before.swap(volumeDragBefore);
    auto cmd = VxEditCmd::make(EditCmdType::volume, row.front()->deepCopy());
    cmd->parentIndex = i;
    for (auto& was : before)
        if (was->id == row.front()->id) cmd->initFileModel = was;
    for (auto& c : row)
        cmd->appendFileModel(*c);
    cmd->shiftedFileModelArray = std::move(before);
    recordCmd(cmd);
}

void VxAudioEditView::setTrackPan(int64_t i, double pan, bool final)
{
    if (i < 0 || size_t(i) >= dataArray.size() || dataArray[size_t(i)].empty()) return;
    for (auto& c : dataArray[size_t(i)]) {
        c->pan = pan;
        setLivePan(i, *c, pan);
    }
    if (final) saveAfterCmd(nullptr);
}

// --- Solo and mute -----------------------------------------------------------------------

void VxAudioEditView::trackSoloAction(const ui::Rect& toolbarFrame, bool selected)
{
    if (const int64_t i = laneIndexOfToolbar(toolbarFrame); i >= 0) setTrackSolo(i, selected);
}

void VxAudioEditView::trackMuteAction(const ui::Rect& toolbarFrame, bool selected)
{
    if (const int64_t i = laneIndexOfToolbar(toolbarFrame); i >= 0) setTrackMute(i, selected);
}

void VxAudioEditView::setTrackSolo(int64_t i, bool on)
{
    if (i < 0 || size_t(i) >= dataArray.size()) return;
    auto bar = [&](size_t k) {
        return k < leftToolbarViewArray.size() ? leftToolbarViewArray[k].get() : nullptr;
    };
    for (size_t j = 0; j < dataArray.size(); ++j) {
        const bool self = j == size_t(i);
        for (auto& c : dataArray[j]) {
            if (self) {
                c->solo = on ? 1 : 0;
                if (on) c->mute = 0;
            } else {
                if (on) c->solo = 0;
                c->mute = on ? 1 : 0;
            }
        }
        if (self) {
            if (on) setSelectedButton(bar(j), TrackToolbarType::mute, false);
        } else {
            setSelectedButton(bar(j), TrackToolbarType::mute, on);
            if (on) setSelectedButton(bar(j), TrackToolbarType::solo, false);
        }
    }
    if (dataArray[size_t(i)].empty()) return;
    auto cmd = VxEditCmd::make(EditCmdType::solo, dataArray[size_t(i)].front()->deepCopy());
    cmd->parentIndex = i;
    updateEngineMuteVolumes();
    recordCmd(cmd);
}

void VxAudioEditView::setTrackMute(int64_t i, bool on)
{
    if (i < 0 || size_t(i) >= dataArray.size()) return;
    auto bar = [&](size_t k) {
        return k < leftToolbarViewArray.size() ? leftToolbarViewArray[k].get() : nullptr;
    };
    auto makeSolo = [&](size_t k, bool solo) {
        setSelectedButton(bar(k), TrackToolbarType::solo, solo);
        for (auto& c : dataArray[k])
            c->solo = solo ? 1 : 0;
    };
    auto& row = dataArray[size_t(i)];
    for (auto& c : row) {
        c->mute = on ? 1 : 0;
        if (on) c->solo = 0;
    }
    size_t audibleCount = 0, lastAudible = 0;
    for (size_t j = 0; j < dataArray.size(); ++j)
        if (audible(dataArray[j])) {
            ++audibleCount;
            lastAudible = j;
        }
    if (on) {
        setSelectedButton(bar(size_t(i)), TrackToolbarType::solo, false);
        // The one lane left audible becomes the solo lane.
        if (audibleCount == 1 && dataArray[lastAudible].front()->solo == 0)
            makeSolo(lastAudible, true);
    } else if (audibleCount == 1 && audible(row)) {
        makeSolo(size_t(i), true);
    } else if (audibleCount > 1) {
        // Two lanes now heard: the first solo lane is no solo any more.
        for (size_t j = 0; j < dataArray.size(); ++j)
            if (!dataArray[j].empty() && dataArray[j].front()->solo == 1) {
                makeSolo(j, false);
                break;
            }
    }
    if (row.empty() || !screen()) return;
    auto cmd = VxEditCmd::make(EditCmdType::mute, row.front()->deepCopy());
    cmd->parentIndex = i;
    updateEngineMuteVolumes();
    recordCmd(cmd);
}

void VxAudioEditView::updateEngineMuteVolumes()
{
    if (!isPlaying()) return;
    auto& engine = *screen()->audioGraphCtrl;
    if (!engine.trackDataArray) return;
    for (auto& row : *engine.trackDataArray)
        for (auto& c : row) {
            const ClipNodes* n = c ? engine.nodesFor(*c) : nullptr;
            if (!n) continue;
            n->player->setVolume(vxClipVolume(*c));
            n->subMixer->setVolume(vxClipVolume(*c));
        }
}
