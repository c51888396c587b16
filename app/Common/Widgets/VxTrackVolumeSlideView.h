#pragma once

#include "Common/Widgets/VxVolumeChangeDelegate.h"

#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
class Control;
class GestureRecognizer;
class ImageView;
class Label;
} // namespace ui

// A vertical volume fader for one named stem: 0 to 200 (100 in the middle), a value bubble
// while dragging, the stem's icon as a mute switch, the title at the bottom and a "more"
// button at the top. It holds no audio or model object: everything is keyed by its title.
// Make with ui::make<VxTrackVolumeSlideView>(title, frame). Main thread only.
class VxTrackVolumeSlideView : public ui::View
{
public:
    static constexpr double max_volume = 200;

    VxTrackVolumeSlideView(std::optional<std::string> title, const ui::Rect& frame);
    void setupViews() override;

    const std::optional<std::string>& title() const { return stemTitle; }
    std::weak_ptr<VxVolumeChangeDelegate> delegate;
    // The level the mute switch brings back.
    double last_volume = 0;

    // Moves the block to v (0 to 200) and reports it; leaves last_volume and the icon alone.
    void setVolume(double v);
    // The number the fader shows.
    double labelValue() const;

    std::shared_ptr<ui::Button> moreBtnView;
    std::shared_ptr<ui::View> volumeValueBgView;
    std::shared_ptr<ui::Label> volumeLabel;
    std::shared_ptr<ui::View> sliderAreaBgView;
    std::shared_ptr<ui::ImageView> sliderBgImageView;
    std::shared_ptr<ui::ImageView> sliderBlockImageView;
    std::shared_ptr<ui::View> sliderMaskView;
    std::shared_ptr<ui::Button> trackTypeImageBtn;
    std::shared_ptr<ui::Label> titleLabel;

private:
    void layoutViews();
    void updateTrackType();
    double trackHeight() const;
    double blockHeight() const;
    double valueAt(double centreY) const;
    void placeBlockCentre(double centreY);
    void showValue(double v);
    void report();
    void updateValueFromBlock();
    void sliderBgAction(ui::GestureRecognizer& g);
    void slideBlockGes(ui::GestureRecognizer& g);
    void trackTypeBtnAction(ui::Control& sender);
    void moreBtnAction(ui::Control& sender);

    std::optional<std::string> stemTitle;
    double initYPos = 0;
    double initYBlockPos = 0;
};
