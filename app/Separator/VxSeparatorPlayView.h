#pragma once

#include "Common/Widgets/VxWavePlotView.h"
#include "Model/VxFileModel.h"
#include "Separator/VxSeparatorPlayCard.h"

#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
class Label;
} // namespace ui
class VxBaseViewController;

// The separation page's card (Separator_home): one item's file row and waveform and a red play
// line moving over it. It plays its own file with the shared single-file player, starting by
// itself once the waveform is drawn and looping at the end. Make with ui::make. Main thread
// only.
class VxSeparatorPlayView : public VxSeparatorPlayCard
{
public:
    VxSeparatorPlayView(VxFileModelPtr fileModel, std::optional<SeparatorType> separatorType,
                        const ui::Rect& frame);
    void setupViews() override;

    // The play/stop toggle; `keepNowPlaying` leaves the system's now-playing text on a stop.
    void playButtonClick(bool keepNowPlaying);
    void stopPlay();
    bool isPlaying() const;
    void foTimer() override;
    void updateTime(double position, double total);
    void playPause();
    void playerFinished();

    VxWavePlotView& waveView();
    ui::View& playLineView();
    ui::View& textBgView();
    ui::Label& titleLabel();
    ui::Label& sizeLabel();
    ui::Label& typeLabel();
    ui::Label& timeLabel();
    ui::Button& playButton();
    ui::View& playBgView();

    // The text after the path's last "." (empty pieces dropped), upper-cased.
    static std::string fileTypeText(const std::string& path);

private:
    void fillFileInfo();
    void loadWaveform();
    void placePlayLine(double position, double end);

    std::shared_ptr<ui::View> bg, textBg, playLine, playBg;
    std::shared_ptr<VxWavePlotView> wave;
    std::shared_ptr<ui::Label> title, size, type, time, split1, split2;
    std::shared_ptr<ui::Button> button;
};
