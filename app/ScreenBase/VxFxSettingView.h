#pragma once

#include "ScreenBase/VxCommonSectionView.h"
#include "ScreenBase/VxDistortionSectionView.h"
#include "ScreenBase/VxEqualizerSectionView.h"
#include "ScreenBase/VxFxEvent.h"
#include "ScreenBase/VxFxPlayerView.h"

#include "Engine/VxAudioGraphCtrl.h"

#include <functional>
#include <memory>

namespace audio {
class OutputDevice;
}
namespace ui {
class ScrollView;
class ViewController;
} // namespace ui

// The per-track effects dialog: pitch and tempo, reverb, distortion, delay and the equaliser
// for one track, every track (index -1) or one clip. It plays deep copies of the clips through
// its own engine while the user changes them, and writes the effect values into the clips only
// on confirm. Make with ui::make<VxFxSettingView>(frame, initPlayPos). Main thread only.
class VxFxSettingView : public ui::View, public VxFxDelegate
{
public:
    VxFxSettingView(const ui::Rect& frame, double initPlayPos,
                    std::shared_ptr<audio::OutputDevice> device = nullptr);
    ~VxFxSettingView() override;
    void setupViews() override;
    void didMoveToSuperview() override;

    void setupDialogViews();
    void setupToolbar();
    // The opener's tracks and the edited track, -1 for every track; an index beyond the last
    // track loads nothing.
    void setTrackData(const VxTrackList& tracks, int64_t trackIndex);
    void setupPlayView();
    void setupCommonSection();
    // Restarts a playing preview so that a changed value is heard.
    void refreshPreview();
    void setupReverbSection();
    void switchOnReverb();
    void setupDistortionSection();
    void setupDelaySection();
    void setupEqualizerSection();
    void stopPreview();
    // Confirm: stops, hides and writes the effect values into the edited clips.
    void applyEffects();
    void closeAction(ui::Control& sender);

    void transfer(const std::any& event) override;

    // Sets every working clip's five flags from the radios.
    void syncFlags();
    void applyReverb();
    void applyEqualizer(const std::vector<float>& gains);
    // Copies the effect fields, and nothing else, from one clip to another.
    static void copyEffects(const VxFileModel& from, VxFileModel& to);

    std::weak_ptr<ui::ViewController> parentController;
    VxTrackList initDataArray;
    VxTrackList dataArray;
    int64_t currentTrackIndex = -1;
    std::shared_ptr<VxFxPlayerView> playView;
    std::shared_ptr<VxCommonSectionView> commonSectionView;
    std::shared_ptr<VxReverbSectionView> reverbSectionView;
    std::shared_ptr<VxDistortionSectionView> distortionSectionView;
    std::shared_ptr<VxDelaySectionView> delaySectionView;
    std::shared_ptr<VxEqualizerSectionView> equalizerSectionView;
    std::shared_ptr<VxAudioGraphCtrl> audioGraphCtrl;
    double initPlayPos = 0;
    // Called after a confirm has written the values (the editor saves then).
    std::function<void()> confirmed;

    const std::shared_ptr<ui::View>& bgDialogView();
    const std::shared_ptr<ui::View>& bgToolbarView();
    const std::shared_ptr<ui::ScrollView>& bgScrollView();
    const std::shared_ptr<ui::Button>& closeBtn();
    const std::shared_ptr<ui::Button>& confirmBtn();
    const std::shared_ptr<ui::View>& topSplitLineView();

private:
    void startPreview();
    // Selects the section's radio when it is off, then refreshes the preview.
    void switchOnAndRefresh(VxFxSectionView& section);
    VxTrackList editedTracks() const;
    bool editsOneTrack() const;

    std::shared_ptr<audio::OutputDevice> outputDevice;
    std::shared_ptr<ui::View> dialogView, toolbarView, splitLine;
    std::shared_ptr<ui::ScrollView> scrollView;
    std::shared_ptr<ui::Button> closeButton, confirmButton;
};
