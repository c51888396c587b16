/*
 * Builds the effects dialog and runs the live preview behind it. setTrackData keeps the opener's
 * clips in initDataArray and deep copies in dataArray; the section callbacks change the copies,
 * and applyEffects writes the values back on confirm. Reverb and equaliser changes go straight to
 * the engine's running nodes, while pitch, tempo, distortion and delay restart a playing preview.
 * The section radios decide the on/off flags, which syncFlags writes into the copies before a
 * preview starts. setupViews has to run before setTrackData, because the latter fills the section
 * views.
 */
#include "ScreenBase/VxFxSettingView.h"

#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxHorizonSliderView.h"
#include "Engine/VxGraphTables.h"

#include "audio/nodes/EqBandNode.h"
#include "audio/nodes/ReverbNode.h"
#include "foundation/Log.h"
#include "ui/Button.h"
#include "ui/Deferred.h"
#include "ui/Image.h"
#include "ui/WeakTarget.h"
#include "ui/scroll/ScrollView.h"

#include <algorithm>

using ui::Rect;

VxFxSettingView::VxFxSettingView(const Rect& frame, double playPos,
                                 std::shared_ptr<audio::OutputDevice> device)
    : View(frame), initPlayPos(playPos), outputDevice(std::move(device))
{
}

// The engine is made in setupViews, so a dialog destroyed before that has nothing to stop.
VxFxSettingView::~VxFxSettingView()
{
    if (audioGraphCtrl) audioGraphCtrl->stop();
}

// The sections are stacked: from reverb on, each takes its y from the frame of the one before, so
// these calls cannot be reordered. Common ends at 146, reverb runs from 166 to 452, distortion
// from 472 to 662, delay from 682 to 854 and the equaliser from 874 to 1194, which makes the
// scroll content 1224 high.
void VxFxSettingView::setupViews()
{
    setupDialogViews();
    setupToolbar();
    setupPlayView();
    setupCommonSection();
    setupReverbSection();
    setupDistortionSection();
    setupDelaySection();
    setupEqualizerSection();
    bgScrollView()->setContentSize({bounds().width(), equalizerSectionView->frame().maxY() + 30});
    // The section callbacks installed above read this pointer when they run, not when they are
    // installed, so the engine can be made after them.
    audioGraphCtrl = std::make_shared<VxAudioGraphCtrl>(outputDevice);
    layer().setZPosition(999);
}

// Removal from the parent leaves superview() null. The preview is stopped then, because a dialog
// that somebody still holds would go on sounding.
void VxFxSettingView::didMoveToSuperview()
{
    if (!superview()) stopPreview();
}

// Built on first use and then kept, like the other view getters here, so the set-up steps can call
// a getter without caring who called it first. The size comes from the bounds at that first call.
const std::shared_ptr<ui::View>& VxFxSettingView::bgDialogView()
{
    if (!dialogView) {
        dialogView = std::make_shared<ui::View>(
            Rect(0, 100, bounds().width(), bounds().height() - 100));
        dialogView->setBackgroundColor(colorFromHex("#414141"));
    }
    return dialogView;
}

const std::shared_ptr<ui::View>& VxFxSettingView::bgToolbarView()
{
    if (!toolbarView) toolbarView = std::make_shared<ui::View>(Rect(0, 0, bounds().width(), 145));
    return toolbarView;
}

// The height is what the dialog leaves under the 145-point toolbar: a view 800 high gives a dialog
// of 700 and a scroll area of 555.
const std::shared_ptr<ui::ScrollView>& VxFxSettingView::bgScrollView()
{
    if (!scrollView) {
        scrollView = ui::make<ui::ScrollView>(
            Rect(0, 145, bounds().width(), bgDialogView()->bounds().height() - 145));
    }
    return scrollView;
}

const std::shared_ptr<ui::Button>& VxFxSettingView::closeBtn()
{
    if (!closeButton) {
        closeButton = std::make_shared<ui::Button>(Rect(0, 0, 23, 23));
        closeButton->setImage(ui::Image::named("fx_close"));
        closeButton->addTarget(ui::TouchUpInside,
                               ui::weakTarget(*this, &VxFxSettingView::closeAction));
    }
    return closeButton;
}

const std::shared_ptr<ui::Button>& VxFxSettingView::confirmBtn()
{
    if (!confirmButton) {
        confirmButton = std::make_shared<ui::Button>(Rect(0, 0, 28, 20));
        confirmButton->setImage(ui::Image::named("fx_ok"));
        // sharedFromThis needs a shared_ptr to own the view already, so this getter cannot be used
        // in the constructor. The handler holds a weak pointer because the view owns the button
        // that keeps the handler; a strong one would form a cycle.
        std::weak_ptr<View> weak = sharedFromThis();
        confirmButton->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            if (auto v = weak.lock()) static_cast<VxFxSettingView&>(*v).applyEffects();
        });
    }
    return confirmButton;
}

const std::shared_ptr<ui::View>& VxFxSettingView::topSplitLineView()
{
    if (!splitLine) {
        splitLine = std::make_shared<ui::View>(Rect(0, 54.5, bgToolbarView()->bounds().width(), 0.5));
        splitLine->setBackgroundColor(colorFromHex("#FFFFFF", 0.2));
    }
    return splitLine;
}

void VxFxSettingView::setupDialogViews()
{
    setBackgroundColor(colorFromHex("FFFFFF", 0.4));
    addSubview(bgDialogView());
    bgDialogView()->addSubview(bgToolbarView());
    bgDialogView()->addSubview(bgScrollView());
}

void VxFxSettingView::setupToolbar()
{
    const double w = bgToolbarView()->bounds().width();
    closeBtn()->setCenter({80, 27.5});
    confirmBtn()->setCenter({w - 80, 27.5});
    bgToolbarView()->addSubview(closeBtn());
    bgToolbarView()->addSubview(confirmBtn());
    bgToolbarView()->addSubview(topSplitLineView());
}

void VxFxSettingView::setupPlayView()
{
    playView = ui::make<VxFxPlayerView>("#434343", "#FFFFFF", 4, Rect(0, 70, bounds().width(), 60));
    // sharedFromThis gives a ui::View pointer, and VxFxDelegate is the other base of this class,
    // so crossing over takes a dynamic cast.
    playView->delegate = std::dynamic_pointer_cast<VxFxDelegate>(sharedFromThis());
    bgToolbarView()->addSubview(playView);
}

// The radio has to be on before the refresh, since startPreview turns the radios into clip flags.
// In the other order the restart would still carry the section as off.
void VxFxSettingView::switchOnAndRefresh(VxFxSectionView& section)
{
    if (!section.radioButton->isSelected()) section.radioButton->setSelected(true);
    refreshPreview();
}

void VxFxSettingView::setupCommonSection()
{
    commonSectionView = ui::make<VxCommonSectionView>("Common", Rect(8, 12, bounds().width() - 16, 134));
    bgScrollView()->addSubview(commonSectionView);
    auto& s = *commonSectionView;
    // Like those of the other sections, these callbacks capture a raw this, so a section must not
    // call back once the dialog is gone. The pitch and tempo callbacks drop the value they receive
    // and write no clip themselves.
    s.getInitDataArray = [this] { return editedTracks(); };
    s.pitchChanged = [this](double) { switchOnAndRefresh(*commonSectionView); };
    s.tempoChanged = [this](double) { switchOnAndRefresh(*commonSectionView); };
    s.radioButtonChecked = [this] { refreshPreview(); };
}

void VxFxSettingView::setupReverbSection()
{
    reverbSectionView = ui::make<VxReverbSectionView>(
        Rect(8, commonSectionView->frame().maxY() + 20, bounds().width() - 16, 286));
    bgScrollView()->addSubview(reverbSectionView);
    auto& s = *reverbSectionView;
    s.getInitDataArray = [this] { return editedTracks(); };
    // The scene goes into the working clips first, because applyReverb reads its values from there
    // and not from an argument. The mix callback below relies on the same order.
    s.sceneChanged = [this](int64_t scene) {
        vxForEachClip(dataArray, [&](VxFileModel& c) { c.scene = scene; });
        switchOnReverb();
    };
    s.drywetChanged = [this](double v) {
        vxForEachClip(dataArray, [&](VxFileModel& c) { c.reverbsDryWetMix = v; });
        switchOnReverb();
    };
    s.radioButtonChecked = [this] {
        if (reverbSectionView->radioButton->isSelected()) return applyReverb();
        if (!audioGraphCtrl->trackDataArray) return;
        // Switching off bypasses the nodes and leaves scene and mix in the clips, so applyReverb
        // can restore them when the radio comes back on.
        vxForEachClip(*audioGraphCtrl->trackDataArray, [&](VxFileModel& c) {
            if (auto* n = audioGraphCtrl->nodesFor(c); n && n->reverb) n->reverb->setBypass(true);
        });
    };
}

void VxFxSettingView::switchOnReverb()
{
    if (!reverbSectionView->radioButton->isSelected()) reverbSectionView->radioButton->setSelected(true);
    applyReverb();
}

// Takes scene and mix from the first working clip and puts them on the engine's own clips and
// their reverb nodes, with no restart. While the engine has no tracks it changes nothing, and the
// values wait in dataArray for the next start.
void VxFxSettingView::applyReverb()
{
    auto first = vxFirstClip(dataArray);
    if (!first || !audioGraphCtrl->trackDataArray) return;
    const int64_t scene = first->scene;
    const double mix = first->reverbsDryWetMix;
    vxForEachClip(*audioGraphCtrl->trackDataArray, [&](VxFileModel& c) {
        c.scene = scene;
        c.reverbsDryWetMix = mix;
        auto* n = audioGraphCtrl->nodesFor(c);
        if (!n || !n->reverb) return;
        n->reverb->loadFactoryPreset(vxReverbPresetForScene(scene));
        // The clip holds a fraction and the node is given a percentage: 0.35 becomes 35.
        n->reverb->setWetDryMix(static_cast<float>(mix * 100));
        if (n->reverb->isBypassed()) n->reverb->start();
    });
}

void VxFxSettingView::setupDistortionSection()
{
    distortionSectionView = ui::make<VxDistortionSectionView>(
        Rect(8, reverbSectionView->frame().maxY() + 20, bounds().width() - 16, 190));
    bgScrollView()->addSubview(distortionSectionView);
    auto& s = *distortionSectionView;
    s.distortionChanged = [this](int64_t type) {
        vxForEachClip(dataArray, [&](VxFileModel& c) { c.distortion = type; });
        switchOnAndRefresh(*distortionSectionView);
    };
    s.drywetChanged = [this](double v) {
        vxForEachClip(dataArray, [&](VxFileModel& c) { c.distortionDryWetMix = v; });
        switchOnAndRefresh(*distortionSectionView);
    };
    s.radioButtonChecked = [this] { refreshPreview(); };
}

void VxFxSettingView::setupDelaySection()
{
    delaySectionView = ui::make<VxDelaySectionView>(
        Rect(8, distortionSectionView->frame().maxY() + 20, bounds().width() - 16, 172));
    bgScrollView()->addSubview(delaySectionView);
    auto& s = *delaySectionView;
    // Makes a callback for one delay field, chosen by a pointer to member. The inner lambda copies
    // field, because the parameter of setter is gone by the time a slider moves.
    auto setter = [this](float VxFileModel::*field) {
        return [this, field](double v) {
            vxForEachClip(dataArray, [&](VxFileModel& c) { c.*field = static_cast<float>(v); });
            switchOnAndRefresh(*delaySectionView);
        };
    };
    s.durationChanged = setter(&VxFileModel::delayTime);
    s.feedbackChanged = setter(&VxFileModel::delayFeedback);
    s.drywetChanged = setter(&VxFileModel::delayDryWetMix);
    s.radioButtonChecked = [this] { refreshPreview(); };
}

void VxFxSettingView::setupEqualizerSection()
{
    equalizerSectionView = ui::make<VxEqualizerSectionView>(
        Rect(8, delaySectionView->frame().maxY() + 20, bounds().width() - 16, 320));
    bgScrollView()->addSubview(equalizerSectionView);
    auto& s = *equalizerSectionView;
    // The gains are stored in the working clips for the next start and also set on the running
    // bands, so no restart is needed.
    s.equalizerChanged = [this](const std::vector<float>& gains) {
        vxForEachClip(dataArray, [&](VxFileModel& c) { c.equalizerValues = gains; });
        equalizerSectionView->radioButton->setSelected(true);
        applyEqualizer(gains);
    };
    s.equalizerTypeChanged = [this](EqualizerType type, const std::vector<float>& gains) {
        vxForEachClip(dataArray, [&](VxFileModel& c) {
            c.equalizerType = type;
            c.equalizerValues = gains;
        });
        equalizerSectionView->radioButton->setSelected(true);
        applyEqualizer(gains);
    };
    s.radioButtonChecked = [this] {
        if (equalizerSectionView->radioButton->isSelected()) {
            if (auto first = vxFirstClip(dataArray)) applyEqualizer(first->equalizerValues);
            return;
        }
        // Off is played as ten bands at zero gain. The clips keep their own gains, which the
        // branch above applies again when the radio is switched on.
        applyEqualizer(std::vector<float>(10, 0.0f));
    };
}

// Band k gets gains[k], up to the end of the shorter list, so bands beyond gains keep their
// setting.
void VxFxSettingView::applyEqualizer(const std::vector<float>& gains)
{
    if (!audioGraphCtrl->trackDataArray) return;
    vxForEachClip(*audioGraphCtrl->trackDataArray, [&](VxFileModel& c) {
        auto* n = audioGraphCtrl->nodesFor(c);
        if (!n) return;
        for (size_t k = 0; k < gains.size() && k < n->equalizer.size(); ++k)
            if (n->equalizer[k]) n->equalizer[k]->setGain(gains[k]);
    });
}

// The returned lists are new, but their entries still point to the opener's clips. An index
// outside the list, negative or too large, gives all tracks.
VxTrackList VxFxSettingView::editedTracks() const
{
    if (editsOneTrack()) return {initDataArray[static_cast<size_t>(currentTrackIndex)]};
    return initDataArray;
}

bool VxFxSettingView::editsOneTrack() const
{
    return currentTrackIndex >= 0 && currentTrackIndex < static_cast<int64_t>(initDataArray.size());
}

// initDataArray and currentTrackIndex are set first because editsOneTrack and editedTracks read
// them further down.
void VxFxSettingView::setTrackData(const VxTrackList& tracks, int64_t trackIndex)
{
    initDataArray = tracks;
    dataArray.clear();
    currentTrackIndex = trackIndex;
    // Deep copies keep slider moves away from the opener's clips, so closing without a confirm
    // leaves those as they were.
    auto copies = [](const VxFileModelList& track) {
        VxFileModelList out;
        for (const auto& c : track)
            if (c) out.push_back(c->deepCopy());
        return out;
    };
    if (trackIndex < 0) {
        for (const auto& t : tracks) dataArray.push_back(copies(t));
    } else if (editsOneTrack()) {
        dataArray.push_back(copies(tracks[static_cast<size_t>(trackIndex)]));
    }
    // An index past the last track must give an empty list here, whereas editedTracks alone would
    // answer with all tracks.
    const VxTrackList edited = trackIndex < 0 ? tracks : (editsOneTrack() ? editedTracks() : VxTrackList{});
    distortionSectionView->initDataArray = edited;
    delaySectionView->initDataArray = edited;
    equalizerSectionView->initDataArray = edited;

    playView->dataArray = dataArray;
    playView->resetProgress();
    commonSectionView->dataArray = dataArray;
    reverbSectionView->dataArray = dataArray;
    distortionSectionView->dataArray = dataArray;
    delaySectionView->dataArray = dataArray;
    equalizerSectionView->dataArray = dataArray;
    commonSectionView->reloadData();
    reverbSectionView->reloadData();
    distortionSectionView->reloadData();

    // The first clip stands for the whole selection: radios and rows show its values even where
    // later clips differ.
    if (auto c = vxFirstClip(dataArray)) {
        commonSectionView->radioButton->setSelected(c->commonFlag == 1);
        reverbSectionView->radioButton->setSelected(c->reverbFlag == 1);
        distortionSectionView->radioButton->setSelected(c->distortionFlag == 1);
        delaySectionView->radioButton->setSelected(c->delayFlag == 1);
        equalizerSectionView->radioButton->setSelected(c->equalizerFlag == 1);
        commonSectionView->pitchLineSettingView->setValue(c->pitch);
        commonSectionView->tempoLineSettingView->setValue(c->pitchRate);
        delaySectionView->setValues(c->delayTime, c->delayFeedback, c->delayDryWetMix);
        equalizerSectionView->setEqualizer(c->equalizerType, c->equalizerValues);
    }
    playView->playProgress->setValue(initPlayPos);
    // The start waits for a later turn, and by then the dialog may be hidden or detached, so both
    // are checked at that moment.
    ui::runLater<VxFxSettingView>(std::static_pointer_cast<VxFxSettingView>(sharedFromThis()),
                                  [](VxFxSettingView& v) {
                                      if (!v.isHidden() && v.superview()) v.startPreview();
                                  });
}

// A radio change does not touch the flags, so they can be stale until this runs. It therefore
// comes before each mixPlay and before the values are copied back.
void VxFxSettingView::syncFlags()
{
    const auto on = [](const std::shared_ptr<VxFxSectionView>& s) -> int64_t {
        return s->radioButton->isSelected() ? 1 : 0;
    };
    vxForEachClip(dataArray, [&](VxFileModel& c) {
        c.commonFlag = on(commonSectionView);
        c.reverbFlag = on(reverbSectionView);
        c.distortionFlag = on(distortionSectionView);
        c.delayFlag = on(delaySectionView);
        c.equalizerFlag = on(equalizerSectionView);
    });
}

// Starts from the progress slider's position, which lets a restart carry on from there. The timer
// runs only if the engine did start.
void VxFxSettingView::startPreview()
{
    if (!vxFirstClip(dataArray)) return;
    syncFlags();
    if (audioGraphCtrl->mixPlay(nullptr, dataArray, false, false,
                                playView->playProgress->currentValue()))
        playView->startProgressTimer();
}

// With nothing playing, a changed value simply stays in the working clips until the next start.
void VxFxSettingView::refreshPreview()
{
    if (!audioGraphCtrl->getInProgressing()) return;
    audioGraphCtrl->stop();
    playView->stopProgressTimer();
    startPreview();
}

// An event of another type is logged and dropped, and kinds other than PlayAudio are ignored.
// Unlike startPreview, this path leaves the progress timer alone.
void VxFxSettingView::transfer(const std::any& event)
{
    const auto* e = std::any_cast<VxFxEvent>(&event);
    if (!e) {
        fnd::log(std::string("VxFxSettingView transfer unmatch=") + event.type().name());
        return;
    }
    if (e->kind != VxFxEvent::Kind::PlayAudio) return;
    if (!e->on) {
        audioGraphCtrl->stop();
        return;
    }
    if (!vxFirstClip(dataArray)) return;
    syncFlags();
    if (!audioGraphCtrl->mixPlay(nullptr, dataArray, false, false,
                                 playView->playProgress->currentValue()))
        fnd::log("VxFxSettingView preview did not start");
}

// The checks allow a call before setupViews has made the player and the engine.
void VxFxSettingView::stopPreview()
{
    if (playView) playView->stopProgressTimer();
    if (audioGraphCtrl) audioGraphCtrl->stop();
}

// The dialog is hidden but stays in its parent, and the changes remain in dataArray without
// reaching the opener's clips.
void VxFxSettingView::closeAction(ui::Control&)
{
    stopPreview();
    setHidden(true);
}

// This list decides what a confirm saves. An effect field added to VxFileModel must be added here
// too, or its new value is lost on confirm.
void VxFxSettingView::copyEffects(const VxFileModel& from, VxFileModel& to)
{
    to.commonFlag = from.commonFlag;
    to.reverbFlag = from.reverbFlag;
    to.distortionFlag = from.distortionFlag;
    to.delayFlag = from.delayFlag;
    to.equalizerFlag = from.equalizerFlag;
    to.pitch = from.pitch;
    to.pitchRate = from.pitchRate;
    to.scene = from.scene;
    to.reverbsDryWetMix = from.reverbsDryWetMix;
    to.distortion = from.distortion;
    to.distortionDryWetMix = from.distortionDryWetMix;
    to.delayTime = from.delayTime;
    to.delayFeedback = from.delayFeedback;
    to.delayDryWetMix = from.delayDryWetMix;
    to.equalizerValues = from.equalizerValues;
    to.equalizerType = from.equalizerType;
}

void VxFxSettingView::applyEffects()
{
    stopPreview();
    setHidden(true);
    syncFlags();
    if (editsOneTrack()) {
        const auto& edited = initDataArray[static_cast<size_t>(currentTrackIndex)];
        // For a valid index setTrackData pushed one list, so front() exists.
        const auto& working = dataArray.front();
        for (size_t p = 0; p < edited.size() && p < working.size(); ++p)
            if (edited[p] && working[p]) copyEffects(*working[p], *edited[p]);
    } else if (auto first = vxFirstClip(dataArray)) {
        // Here each clip of the opener takes the first working clip's values, so earlier
        // differences between clips disappear. A too large index left dataArray empty and does not
        // get this far.
        for (auto& track : initDataArray)
            for (auto& c : track)
                if (c) copyEffects(*first, *c);
    }
    if (confirmed) confirmed();
}
