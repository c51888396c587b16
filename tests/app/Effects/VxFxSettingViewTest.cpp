/*
 * Runs the whole effect dialog, from opening on tracks to confirm or close, with a test device the
 * tests pull from. The dialog edits working copies: section views write to them and pass changes
 * on to the running audio graph, confirm copies effect fields back to the caller's clips, and
 * close drops them. The preview starts only when the clock next runs, so a dialog has to be shown,
 * given its tracks and then clocked before its audio nodes can be examined; the fixture's open()
 * does this in that order.
 */
#include "ScreenBase/VxFxSettingView.h"

#include "Common/Widgets/VxHorizonSliderView.h"
#include "audio/TestDevice.h"
#include "audio/nodes/DelayNode.h"
#include "audio/nodes/EqBandNode.h"
#include "audio/nodes/ReverbNode.h"
#include "audio/nodes/TimePitchNode.h"
#include "media/AudioFileWriter.h"
#include "support/TempHome.h"
#include "support/audio/Fixtures.h"
#include "support/ui/UiHarness.h"

#include "ui/Button.h"
#include "ui/scroll/ScrollView.h"

#include <gtest/gtest.h>

using ui::Rect;
using ui::test::UiHarness;

namespace {

// Files and device share this rate, so seconds turn into frames the same way on both sides: 3.5 s
// is 28000 frames.
constexpr int kRate = 8000;

// Writes a mono file, which is why the sample count can serve as the frame count. A failure is
// recorded as a test failure and the path is returned anyway, as callers use the result inside
// initialisers. finish() comes before the return so that readers get a completed file.
std::string writeSound(const std::filesystem::path& path, const std::vector<float>& samples)
{
    auto w = media::AudioFileWriter::create(path.string(), kRate, 1);
    EXPECT_TRUE(w) << w.message();
    if (!w) return path.string();
    EXPECT_TRUE((*w)->write(samples.data(), int64_t(samples.size())));
    EXPECT_TRUE((*w)->finish());
    return path.string();
}

// start and end cut a range out of the file, pos places it on the track. A clip at 1 with the
// range 2 to 6 is therefore heard from second 1 to second 5.
VxFileModelPtr clip(const std::string& path, double pos, double start, double end)
{
    auto c = VxFileModel::make("clip", path, std::nullopt, std::nullopt, std::nullopt, {}, false,
                               false);
    c->posOnTrack = pos;
    c->startTime = start;
    c->endTime = end;
    return c;
}

// The effect fields and the fields a confirm leaves alone, as one comparable text.
std::string effects(const VxFileModel& c)
{
    std::string s = std::to_string(c.commonFlag) + std::to_string(c.reverbFlag) +
                    std::to_string(c.distortionFlag) + std::to_string(c.delayFlag) +
                    std::to_string(c.equalizerFlag) + " p" + std::to_string(c.pitch) + " t" +
                    std::to_string(c.pitchRate) + " s" + std::to_string(c.scene) + " r" +
                    std::to_string(c.reverbsDryWetMix) + " d" + std::to_string(c.distortion) +
                    "/" + std::to_string(c.distortionDryWetMix) + " l" +
                    std::to_string(c.delayTime) + "/" + std::to_string(c.delayFeedback) + "/" +
                    std::to_string(c.delayDryWetMix) + " e" + std::to_string(int(c.equalizerType));
    // The gains are appended with separators, so lists of different length or order give different
    // texts.
    for (float g : c.equalizerValues) s += "," + std::to_string(g);
    return s;
}

// An unset time becomes -1, which keeps it apart from a time of 0.
std::string untouched(const VxFileModel& c)
{
    return std::to_string(c.posOnTrack.value_or(-1)) + std::to_string(c.startTime.value_or(-1)) +
           std::to_string(c.endTime.value_or(-1)) + std::to_string(c.volumeEffectItem->volume) +
           std::to_string(c.pan);
}

// Members are initialised in the order they are declared: the sound file needs the path of the
// home, so home has to stay above it. The sound is 12 s long and covers the ranges the tests cut
// from it.
class FxDialog : public ::testing::Test
{
protected:
    TempHome home;
    UiHarness h;
    std::shared_ptr<audio::TestDevice> device = std::make_shared<audio::TestDevice>(
        audio::TestDevice::Options{{kRate, 1}, audio::TestDevice::Pull::ByCaller, false, true, 200});
    std::string tone = writeSound(home.path / "tone.wav", audiotest::sine(440, kRate, kRate * 12, 1));

    // An index picks one track, -1 takes every track, and an index past the end opens the dialog
    // without clips. The dialog uses the fixture's device, so a test can pull the sound it
    // produces.
    std::shared_ptr<VxFxSettingView> open(const VxTrackList& tracks, int64_t index, double pos = 0)
    {
        auto v = ui::make<VxFxSettingView>(Rect(0, 0, 375, 812), pos, device);
        h.show(v);
        v->setTrackData(tracks, index);
        h.runClock(0.01); // the deferred preview start
        return v;
    }

    // The clips differ in pitch, scene or delay on purpose of comparison: a value copied to the
    // wrong clip shows up. Scene and delay defaults remain wherever they are not set here.
    VxTrackList twoTracks()
    {
        auto a1 = clip(tone, 0, 0, 4), a2 = clip(tone, 4, 0, 4), b1 = clip(tone, 1, 2, 6);
        a1->pitch = 100;
        a2->pitch = 200;
        a2->scene = 3;
        b1->delayTime = 2;
        a1->pan = 0.5;
        return {{a1, a2}, {b1}};
    }
};

} // namespace

// The dialog must also open and confirm with no clips at all, without starting the engine.
TEST_F(FxDialog, LaysOutFiveSectionsInAScrollOf1224)
{
    auto v = open({}, -1);
    EXPECT_EQ(v->bgScrollView()->contentSize().height, 1224);
    EXPECT_EQ(v->commonSectionView->frame(), Rect(8, 12, 359, 134));
    EXPECT_EQ(v->equalizerSectionView->frame().minY(), 874);
    EXPECT_FALSE(v->audioGraphCtrl->getInProgressing()) << "no clip: nothing plays";
    v->applyEffects();
    EXPECT_TRUE(v->isHidden());
}

// Texts taken before opening and after closing are compared, so an edit that leaked from a working
// copy into the caller's clips would show, even if it were only a flag.
TEST_F(FxDialog, OpensForOneTrackAndCloseLeavesTheClipsAsTheyWere)
{
    auto tracks = twoTracks();
    std::vector<std::string> before;
    vxForEachClip(tracks, [&](VxFileModel& c) { before.push_back(effects(c) + untouched(c)); });
    auto v = open(tracks, 0, 1.5);
    ASSERT_EQ(v->dataArray.size(), 1u);
    ASSERT_EQ(v->dataArray[0].size(), 2u);
    EXPECT_NE(v->dataArray[0][0], tracks[0][0]) << "working copies";
    // With several clips in the track, the controls show the first one: pitch 100, and not 200.
    EXPECT_EQ(UiHarness::labelText(*v->commonSectionView->pitchLineSettingView->valueLabel), "+100");
    EXPECT_EQ(v->reverbSectionView->selectedScene, 11);
    EXPECT_TRUE(v->audioGraphCtrl->getInProgressing());
    // The position given on opening is carried over to the strip. The margin leaves room for the
    // 0.01 s the clock has already run.
    EXPECT_NEAR(v->playView->playProgress->currentValue(), 1.5, 0.05);

    v->reverbSectionView->selectScene(*v->reverbSectionView->btnArray[4]);
    v->equalizerSectionView->equalizerButtonAction(*v->equalizerSectionView->btnArray[1]);
    v->distortionSectionView->distortionButtonAction(*v->distortionSectionView->btnArray[2]);
    // Choosing an option switches its section on; the radio buttons were not touched here.
    EXPECT_TRUE(v->reverbSectionView->radioButton->isSelected());
    EXPECT_TRUE(v->distortionSectionView->radioButton->isSelected());
    v->closeAction(*v->closeBtn());
    EXPECT_TRUE(v->isHidden());
    EXPECT_FALSE(v->audioGraphCtrl->getInProgressing());
    std::vector<std::string> after;
    vxForEachClip(tracks, [&](VxFileModel& c) { after.push_back(effects(c) + untouched(c)); });
    EXPECT_EQ(after, before) << "flags included";
}

TEST_F(FxDialog, ConfirmForOneTrackCopiesClipByClipAndNothingElse)
{
    auto tracks = twoTracks();
    const auto b1Before = effects(*tracks[1][0]);
    std::vector<std::string> kept;
    vxForEachClip(tracks, [&](VxFileModel& c) { kept.push_back(untouched(c)); });
    auto v = open(tracks, 0);
    int confirms = 0;
    v->confirmed = [&] { ++confirms; };
    // Index 6 is scene 5, because the first button is scene 11 and the others count from 0.
    v->reverbSectionView->selectScene(*v->reverbSectionView->btnArray[6]);
    // This sets the button without its action, so the common flag expected below depends on
    // confirm reading the button's state.
    v->commonSectionView->radioButton->setSelected(true);
    v->applyEffects();
    EXPECT_EQ(confirms, 1);
    for (auto& c : tracks[0]) {
        EXPECT_EQ(c->scene, 5);
        EXPECT_EQ(c->reverbFlag, 1);
        EXPECT_EQ(c->commonFlag, 1);
        EXPECT_EQ(c->equalizerFlag, 0);
    }
    // The edited scene reaches both clips, while the pitch, which nobody moved, must not be
    // levelled to the first clip's value.
    EXPECT_EQ(tracks[0][0]->pitch, 100) << "each clip from its own copy";
    EXPECT_EQ(tracks[0][1]->pitch, 200);
    EXPECT_EQ(effects(*tracks[1][0]), b1Before);
    std::vector<std::string> after;
    vxForEachClip(tracks, [&](VxFileModel& c) { after.push_back(untouched(c)); });
    EXPECT_EQ(after, kept);
}

// Opening on every track changes the meaning of confirm: all effect fields of the first clip go to
// all clips, so the pitch of 200 and the delay of 2 are replaced as well.
TEST_F(FxDialog, ConfirmForEveryTrackGivesEachClipTheFirstClipsValues)
{
    VxTrackList tracks = twoTracks();
    // The first clip is now in the second track, so the search for it has to step over an empty
    // list and not read its front.
    tracks.insert(tracks.begin(), VxFileModelList{}); // an empty first track
    const auto first = effects(*tracks[1][0]);
    auto v = open(tracks, -1);
    EXPECT_EQ(v->dataArray.size(), 3u);
    v->applyEffects();
    vxForEachClip(tracks, [&](VxFileModel& c) { EXPECT_EQ(effects(c), first); });
}

TEST_F(FxDialog, OpensForOneClipAndIgnoresATrackBeyondTheLast)
{
    auto tracks = twoTracks();
    auto one = tracks[1][0];
    // A single clip is edited by wrapping it in a list with one track. The pointer is shared, so
    // confirm writes into the caller's clip.
    auto v = open({{one}}, 0);
    EXPECT_EQ(UiHarness::labelText(*v->delaySectionView->durationLineSettingView->valueLabel),
              "2.0S");
    // setValues only changes what is shown. The slider call after it acts as the drag, and it is
    // what puts the duration into the clip and switches the delay on.
    v->delaySectionView->setValues(3, 50, 50);
    auto& slider = *v->delaySectionView->durationLineSettingView->horizonSliderView;
    v->delaySectionView->sliderValueChanging(slider, 3);
    v->applyEffects();
    EXPECT_EQ(one->delayTime, 3.0f);
    EXPECT_EQ(one->delayFlag, 1);

    // Two tracks have the indexes 0 and 1, so 2 is just past the end. Confirming must then leave
    // the clips alone.
    auto none = open(tracks, 2);
    EXPECT_TRUE(none->dataArray.empty());
    EXPECT_FALSE(none->audioGraphCtrl->getInProgressing());
    none->applyEffects();
    EXPECT_EQ(tracks[0][0]->pitch, 100);
}

// These two effects are adjusted on live nodes. Node pointers taken at the start must still be the
// ones in use after a change, as a rebuilt chain would interrupt the sound.
TEST_F(FxDialog, ReverbAndEqualizerChangeTheRunningNodesWithoutARestart)
{
    auto tracks = twoTracks();
    auto v = open(tracks, 0);
    auto working = v->dataArray[0][0];
    // Lookup goes by the working copy, not by the caller's clip. It is repeated after changes, so
    // the comparison is with the chain then in use.
    const auto* nodes = v->audioGraphCtrl->nodesFor(*working);
    ASSERT_TRUE(nodes && nodes->reverb && nodes->equalizer.size() == 10);
    auto reverb = nodes->reverb;
    auto band = nodes->equalizer[0];
    EXPECT_TRUE(reverb->isBypassed());

    v->reverbSectionView->selectScene(*v->reverbSectionView->btnArray[5]); // Large Hall
    EXPECT_EQ(v->audioGraphCtrl->nodesFor(*working)->reverb, reverb);
    // Index 5 is scene 4, and the scene number is used as the preset number.
    EXPECT_EQ(reverb->preset(), 4);
    EXPECT_FALSE(reverb->isBypassed());
    v->reverbSectionView->selectScene(*v->reverbSectionView->btnArray[0]); // Disable
    EXPECT_EQ(reverb->preset(), 0) << "scene 11 plays preset 0";
    // Choosing a scene has switched the section on, so this action switches it off and the node is
    // bypassed but kept.
    v->reverbSectionView->radioButtonAction(*v->reverbSectionView->radioButton);
    EXPECT_TRUE(reverb->isBypassed());

    v->equalizerSectionView->equalizerButtonAction(*v->equalizerSectionView->btnArray[1]);
    EXPECT_EQ(v->audioGraphCtrl->nodesFor(*working)->equalizer[0], band);
    // 4.9 is the first gain of the Bass preset, applied to the same band object.
    EXPECT_FLOAT_EQ(band->gain(), 4.9f);
    // Switching the equalizer off sets its ten gains to 0 and leaves the preset's values out of
    // the sound.
    v->equalizerSectionView->radioButtonAction(*v->equalizerSectionView->radioButton);
    for (const auto& b : v->audioGraphCtrl->nodesFor(*working)->equalizer)
        EXPECT_EQ(b->gain(), 0.0f);
}

// These effects need a new chain. The engine must keep playing through the change and resume where
// the strip stands, not at the start.
TEST_F(FxDialog, PitchDistortionAndDelayRestartFromTheStripsPosition)
{
    auto tracks = twoTracks();
    auto v = open(tracks, 0);
    auto working = v->dataArray[0][0];
    // The mixer pointer serves as the identity of a chain; a different one proves that the nodes
    // were rebuilt.
    auto before = v->audioGraphCtrl->nodesFor(*working)->subMixer;
    v->playView->playProgress->setValue(2);
    std::vector<std::function<void()>> changes = {
        [&] {
            auto& s = *v->commonSectionView->pitchLineSettingView->horizonSliderView;
            s.setValue(300);
            v->commonSectionView->sliderValueChanging(s, 300);
        },
        [&] { v->distortionSectionView->distortionButtonAction(*v->distortionSectionView->btnArray[1]); },
        [&] {
            auto& s = *v->delaySectionView->mixLineSettingView->horizonSliderView;
            s.setValue(30);
            v->delaySectionView->sliderValueChanging(s, 30);
        },
    };
    for (auto& change : changes) {
        // The timer is stopped while the position is set, so every round starts at 2 and the
        // position checked afterwards can only come from the restart.
        v->playView->stopProgressTimer();
        v->playView->playProgress->setValue(2);
        v->playView->startProgressTimer();
        change();
        const auto* now = v->audioGraphCtrl->nodesFor(*working);
        ASSERT_TRUE(now);
        EXPECT_NE(now->subMixer, before) << "a new chain";
        EXPECT_TRUE(v->audioGraphCtrl->getInProgressing());
        EXPECT_NEAR(v->playView->currentTimeOfPlay, 2, 0.05);
        // Each round is compared with the chain of the round before it, so all three changes must
        // cause a rebuild of their own.
        before = now->subMixer;
    }
    EXPECT_EQ(working->pitch, 300);
    EXPECT_EQ(working->commonFlag, 1) << "flags synced before the restart";
    EXPECT_EQ(working->distortionFlag, 1);
    EXPECT_EQ(working->delayFlag, 1);
    EXPECT_TRUE(v->audioGraphCtrl->nodesFor(*working)->timePitch);
}

// A single full sample followed by silence makes the delay countable in frames. It must hold for
// 3.5 s exactly.
TEST_F(FxDialog, ADelayOf3AndAHalfSecondsEchoesThenAfterTheOnset)
{
    std::vector<float> click(kRate * 6, 0.0f);
    click[0] = 1.0f;
    auto c = clip(writeSound(home.path / "click.wav", click), 0, 0, 6);
    c->delayFlag = 1;
    // Without feedback there is one echo, and a mix of 50 keeps the dry click audible beside it.
    c->delayFeedback = 0;
    c->delayDryWetMix = 50;
    auto v = open({{c}}, 0);
    auto& s = *v->delaySectionView->durationLineSettingView->horizonSliderView;
    s.setValue(3.5);
    v->delaySectionView->sliderValueChanging(s, 3.5);
    // Five seconds are 40000 frames, enough for the click and an echo 28000 frames later.
    auto out = device->pull(kRate * 5);
    const int64_t first = audiotest::onset(out);
    ASSERT_GE(first, 0);
    // The search goes on one frame after the click. Only the distance is compared, so silence
    // ahead of the click does not matter.
    const int64_t echo = audiotest::onset(out, 1e-4f, size_t(first + 1));
    EXPECT_EQ(echo - first, int64_t(3.5 * kRate));
}

// Covers three ways for a preview to end early: hidden before its start, removed while playing,
// and released with the start still queued.
TEST_F(FxDialog, NothingPlaysOnceTheDialogIsRemovedOrGone)
{
    auto tracks = twoTracks();
    auto v = ui::make<VxFxSettingView>(Rect(0, 0, 375, 812), 0, device);
    h.show(v);
    v->setTrackData(tracks, 0);
    v->setHidden(true);
    h.runClock(0.01);
    EXPECT_FALSE(v->audioGraphCtrl->getInProgressing()) << "hidden before the deferred start";

    v->setHidden(false);
    v->playView->playBtnAction(*v->playView->playBtn);
    EXPECT_TRUE(v->audioGraphCtrl->getInProgressing());
    // Holding the engine separately allows its state to be read after the dialog has been taken
    // down.
    auto engine = v->audioGraphCtrl;
    v->removeFromSuperview();
    EXPECT_FALSE(engine->getInProgressing());
    EXPECT_FALSE(v->playView->timer);

    auto w = ui::make<VxFxSettingView>(Rect(0, 0, 375, 812), 0, device);
    h.show(w);
    w->setTrackData(tracks, 0);
    w->removeFromSuperview();
    // Gives up the test's own reference while the start is still waiting, so the queued call must
    // not rely on the dialog being alive.
    w.reset();
    h.runClock(0.5); // the queued start finds nothing
}

TEST_F(FxDialog, RendersWithTheReverbAndTheEqualizerInView)
{
    auto tracks = twoTracks();
    auto v = open(tracks, 0);
    v->stopPreview();
    // An environment variable can direct the pictures to another folder; otherwise they go to the
    // temporary home.
    const auto dir = std::getenv("TEMBRIX_FX_PNG_DIR") ? std::filesystem::path(std::getenv("TEMBRIX_FX_PNG_DIR"))
                                                       : home.path;
    v->bgScrollView()->setContentOffset({0, 100});
    auto status = h.savePng(dir / "fx-reverb.png", v.get());
    EXPECT_TRUE(status) << status.message();
    // Content height minus visible height is the lowest scroll position, which brings the
    // equalizer at 874 into view.
    v->bgScrollView()->setContentOffset({0, 1224 - v->bgScrollView()->bounds().height()});
    status = h.savePng(dir / "fx-equalizer.png", v.get());
    EXPECT_TRUE(status) << status.message();
}
