#pragma once

#include "Effects/EffectsDelegate.h"
#include "Effects/EffectsType.h"
#include "Engine/VxAudioGraphCtrl.h"
#include "Model/VxFileModel.h"

#include "foundation/Timer.h"
#include "media/FfmpegCommand.h"
#include "ui/Control.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
class Label;
} // namespace ui
class VxWavePlotView;

// One tool of the audio tools page: its title, subtitle and Apply button; Apply runs the tool
// once on the page's file into a new file in Documents, then a result strip plays it and
// hands it to the page's export. Four tools are ffmpeg command lines, Reverse renders the file
// backwards. Main thread only.
class VxEffectsItemView : public ui::View
{
public:
    VxEffectsItemView(VxFileModelPtr fileModel, std::optional<std::string> title,
                      std::optional<std::string> subTitle, Effects_Type type,
                      const ui::Rect& frame);
    ~VxEffectsItemView() override;
    void setupViews() override;

    void applyAction(ui::Control& sender);
    void downloadAction(ui::Control& sender);
    void playAction(ui::Control& sender);
    void foTimer();
    // Stops the shared player and the play timer and unselects the play button.
    void stopSound();

    // The ffmpeg route: the file to a 16-bit stereo 44.1 kHz WAV, then the tool's command
    // line into that WAV's "(1)" name.
    void applyEffect(const VxFileModelPtr& model);
    // The Reverse route: the file rendered backwards into Documents/<ms>.m4a.
    void reverseAudio();
    void showApplyResult(const std::string& path);
    void loadApplyResult();

    // The tool's command line with the intermediate WAV and the result path; none for the
    // tools that are not ffmpeg command lines.
    static std::optional<media::FfmpegCommand>
    effectCommand(Effects_Type type, const std::string& input, const std::string& output);
    static const char* applyEvent(Effects_Type type);
    static const char* downloadEvent(Effects_Type type);

    VxFileModelPtr fileModel;
    VxFileModelPtr releaseFileModel;
    std::optional<std::string> convertedFilePath;
    std::optional<std::string> title;
    std::optional<std::string> subTitle;
    std::optional<Effects_Type> type;
    double page_margin = 10;
    double startPlayTime = 0; // fnd::now() seconds
    double currentTimeOfPlay = 0;
    std::weak_ptr<EffectsDelegate> delegate;
    std::shared_ptr<fnd::Timer> timer;
    std::shared_ptr<VxAudioGraphCtrl> audioGraphCtrl = std::make_shared<VxAudioGraphCtrl>();

    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Label> subTitleLabel;
    std::shared_ptr<ui::Button> applyButton;
    std::shared_ptr<ui::View> bgPlayView;
    std::shared_ptr<ui::Button> playBtn;
    std::shared_ptr<VxWavePlotView> waveView;
    std::shared_ptr<ui::Button> downloadBtn;
    std::shared_ptr<ui::View> playLineView;

private:
    void setupPlayViews();
    // Apply's deferred step: the tool of `type`.
    void runTool();
    void movePlayLine(double x);
    // Runs on the main queue after `seconds` while the item lives.
    void later(double seconds, void (VxEffectsItemView::*step)());
};
