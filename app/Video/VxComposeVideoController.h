#pragma once

#include "Common/Widgets/NameAndFormatDelegate.h"
#include "Common/Widgets/VxMenuDelegate.h"
#include "Common/Widgets/VxSliderParameters.h"
#include "Model/VxFileModel.h"
#include "ScreenBase/VxBaseViewController.h"
#include "ScreenBase/VxFileSelector.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace audio {
class Player;
}
namespace fnd {
class Timer;
}
namespace ui {
class Button;
class ImageView;
class Label;
class PlayerViewController;
class ScrollView;
class View;
} // namespace ui

class VxAudioGraphCtrlWithTimer;
class VxBaseSliderView;
class VxComposeVideoExportView;
class VxHorizonSliderView;
class VxTitleView;
class VxVideoTools;

// Puts new sound under a film: previews the film with its own sound and an added sound (each
// on its own clock, aligned at every start), sets both levels and whether the added sound
// repeats over the film, composes a MOV or MP4 file and offers it in the share sheet.
// The presenter sets `fileModel` before the page loads. Main thread only.
class VxComposeVideoController : public VxBaseViewController,
                                 public NameAndFormatDelegate,
                                 public VxSliderDelegate,
                                 public VxMenuDelegate,
                                 public VxFileSelectortDelegate
{
public:
    VxComposeVideoController();
    ~VxComposeVideoController() override;

    // Where the added sound starts for film time `t`, with the sound ending at `end`; nothing
    // when no added sound plays there.
    static std::optional<double> addedAudioStart(double t, double end, bool loop);
    // The clips composed under a film of `filmEnd` seconds: copies of `audio`, repeated
    // without gap up to the film's end with the loop on.
    static VxFileModelList makeAudioClips(double filmEnd, const VxFileModelPtr& audio, bool loop);

    void viewDidLoad() override;
    // The page stays dark in both themes.
    void applyTheme(const std::string& lightBackgroundHex,
                    const std::string& darkBackgroundHex) override;

    virtual void setupTitleView();
    virtual void setupPlayerView();
    virtual void setupViews();
    virtual void showExportView();
    virtual void startPlay();
    virtual void playAddedAudio();
    virtual void updatePlayTimeLabel();
    virtual void updateAddedAudioVolumeLabel();
    virtual void updateVideoVolumeLabel();
    virtual void cleanup();
    virtual void stopPlay();
    virtual void addAudio();
    virtual void deleteAudio();
    virtual void toggleAudioCycle();
    virtual VxFileModelList makeAudioClips();
    virtual void startCompose(const std::string& name, const std::string& format);
    // The overlay's Cancel while composing: the composition stops and leaves nothing behind.
    virtual void cancelCompose();

    // The title bar's export button.
    void exportAction();
    void playAction();
    void videoDidFinishPlaying();
    void audioPicked(const VxFileModelPtr& model);
    void confirmLeave();
    // The film's title (or "Video"), "-" and the milliseconds since 1970.
    std::string defaultExportName() const;

    // NameAndFormatDelegate: only makeFile acts.
    void makeFile(const std::string& name, const std::string& format) override;
    void shareFile(const std::string&, const std::string&) override {}
    void saveName(const std::string&) override {}
    void closeView() override {}
    // VxSliderDelegate
    void sliderValueChanging(VxBaseSliderView& slider, double value) override;
    void sliderValueDidChange(VxBaseSliderView& slider, double value) override;
    void sliderWillChange(VxBaseSliderView& slider) override;
    // VxMenuDelegate
    void menuItemSelected(int64_t, const std::string&) override {}

    std::shared_ptr<VxTitleView> titleView;
    VxFileModelPtr fileModel;
    VxFileModelPtr exportedFileModel;
    VxFileModelList addedAudioFileModel;
    std::shared_ptr<ui::PlayerViewController> playerViewController;
    std::shared_ptr<audio::Player> player;
    std::shared_ptr<ui::ImageView> thumbnailImageView;
    std::optional<uint64_t> timeObserverToken;
    double currentPlayTime = 0;
    std::optional<std::string> videoAllTimeStr;
    std::shared_ptr<VxComposeVideoExportView> composeVideoExportView;
    std::shared_ptr<VxVideoTools> videoTools;
    std::shared_ptr<VxAudioGraphCtrlWithTimer> audioGraphCtrl;
    std::shared_ptr<VxFileSelector> fileSelector;
    std::optional<std::string> inputTitle;
    std::optional<std::string> inputFormat;

    ui::ScrollView& bgScrollView();
    ui::View& videoPlayBgView();
    ui::Button& playBtn();
    ui::Label& playTimeLabel();
    VxHorizonSliderView& videoPlayProgressView();
    ui::View& videoBgmVolumeBgView();
    ui::Label& bgmAudioTitleLabel();
    ui::Label& bgmVolumeLabel();
    VxHorizonSliderView& bgmVolumeSliderView();
    ui::View& audioBgView();
    ui::Button& addAudioBtn();
    ui::View& addedAudioBgView();
    ui::Button& deleteAudioBtn();
    ui::Label& addedAudioTitleLabel();
    ui::Label& recycleTitleLabel();
    ui::Button& audioRecycleCheckBtn();
    ui::Label& addedAudioVolumeTitleLabel();
    ui::Label& addedAudioVolumeLabel();
    VxHorizonSliderView& addedAudioVolumeSliderView();

private:
    void addedAudioProgress(double position);
    void doExportFile();
    void composeFinished(int code, const std::string& message, const VxFileModelPtr& model);
    bool composing = false;
    void watchOpening();
    void setAudioSectionHeight(double height);
    double filmEnd() const;
    double filmVolume() const;
    std::shared_ptr<VxComposeVideoController> self();
    std::shared_ptr<VxHorizonSliderView> makeSlider(const ui::Rect& frame, double max, double value,
                                                    const char* blockImage);

    std::shared_ptr<ui::ScrollView> scroll;
    std::shared_ptr<ui::View> playRow;
    std::shared_ptr<ui::Button> play;
    std::shared_ptr<ui::Label> timeLabel;
    std::shared_ptr<VxHorizonSliderView> progressSlider;
    std::shared_ptr<ui::View> filmSoundRow;
    std::shared_ptr<ui::Label> filmSoundTitle;
    std::shared_ptr<ui::Label> filmSoundLabel;
    std::shared_ptr<VxHorizonSliderView> filmSoundSlider;
    std::shared_ptr<ui::View> audioSection;
    std::shared_ptr<ui::Button> addButton;
    std::shared_ptr<ui::View> addedPanel;
    std::shared_ptr<ui::Button> deleteButton;
    std::shared_ptr<ui::Label> addedTitle;
    std::shared_ptr<ui::Label> recycleTitle;
    std::shared_ptr<ui::Button> recycleCheck;
    std::shared_ptr<ui::Label> addedVolumeTitle;
    std::shared_ptr<ui::Label> addedVolumeLabel;
    std::shared_ptr<VxHorizonSliderView> addedVolumeSlider;
    std::shared_ptr<fnd::Timer> openingTimer;
    bool observingEnd = false;
    uint64_t endObserver = 0;
};
