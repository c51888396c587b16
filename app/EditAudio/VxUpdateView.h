#pragma once

#include "EditAudio/EditViewType.h"

#include "Common/Widgets/VxSliderParameters.h"
#include "Model/VxFileModel.h"
#include "ScreenBase/VxFxEvent.h"

#include "ui/View.h"

#include <functional>
#include <memory>
#include <optional>

namespace audio {
class OutputDevice;
}
namespace ui {
class Button;
class Control;
class GestureRecognizer;
class ImageView;
class Label;
} // namespace ui

class VxAudioGraphCtrl;
class VxBaseViewController;
class VxFxPlayerView;
class VxHorizonBlockSliderView;

// The volume or pan pop-up over the editor screen: a dimmed screen with a 230-point bottom
// panel holding a preview strip, which plays the clip at once from the start time, and one
// slider. It edits a copy of the clip: slider moves change the copy and the preview, only the
// confirm button hands the value on; a tap above the panel drops the change.
// Make with VxUpdateView::show. Main thread only.
class VxUpdateView : public ui::View, public VxFxDelegate, public VxSliderDelegate
{
public:
    // Adds a pop-up of the kind for the copy to the screen's view, covering it, and returns it.
    static std::shared_ptr<VxUpdateView>
    show(VxBaseViewController& screen, const VxFileModelPtr& fileModel,
         std::function<void(double)> valueUpdated, EditViewType type, double startTime,
         std::shared_ptr<audio::OutputDevice> device = nullptr);

    VxUpdateView(EditViewType type, VxFileModelPtr fileModel, const ui::Rect& frame,
                 double startTime, std::shared_ptr<audio::OutputDevice> device = nullptr);
    ~VxUpdateView() override;
    void setupViews() override;

    virtual void setupPlayView();
    virtual void setupPanViews();
    // Hands the copy's value to valueUpdated (volume or pan kinds only), then closes.
    virtual void confirmAction();
    virtual void closeView();
    // Stops the preview and leaves the pop-up open.
    virtual void stopPreview();
    // Plays the copy from the strip's position; true when it started.
    bool startPreview();

    // VxFxDelegate: the strip's play button.
    void transfer(const std::any& event) override;
    // VxSliderDelegate: the two sliders, while dragged and on a tap.
    void sliderValueChanging(VxBaseSliderView& slider, double value) override;

    const std::shared_ptr<ui::View>& bgFuncView();
    const std::shared_ptr<ui::Label>& titleLabel();
    const std::shared_ptr<ui::Button>& confirmBtn();
    const std::shared_ptr<ui::View>& volumeBgView();
    const std::shared_ptr<ui::ImageView>& volumeIv();
    const std::shared_ptr<VxHorizonBlockSliderView>& volumeSliderView();
    const std::shared_ptr<ui::View>& panBgView();
    const std::shared_ptr<ui::Label>& panAlertLabel();
    const std::shared_ptr<ui::Label>& leftLabel();
    const std::shared_ptr<ui::Label>& rightLabel();
    const std::shared_ptr<VxHorizonBlockSliderView>& panSliderView();

    std::weak_ptr<VxBaseViewController> parentController;
    std::function<void(double)> valueUpdated;
    std::optional<EditViewType> updateType;
    VxFileModelPtr fileModel;
    std::shared_ptr<VxFxPlayerView> playView;
    std::shared_ptr<VxAudioGraphCtrl> audioGraphCtrl;

    static constexpr double kPanelHeight = 230;

private:
    void tapSelf(ui::GestureRecognizer& g);
    void confirmTapped(ui::Control&);

    double startTime = 0;
    std::shared_ptr<audio::OutputDevice> outputDevice;
    std::shared_ptr<ui::View> panel;
    std::shared_ptr<ui::Label> title;
    std::shared_ptr<ui::Button> confirm;
    std::shared_ptr<ui::View> volumeRow;
    std::shared_ptr<ui::ImageView> volumeIcon;
    std::shared_ptr<VxHorizonBlockSliderView> volumeSlider;
    std::shared_ptr<ui::View> panRow;
    std::shared_ptr<ui::Label> panAlert;
    std::shared_ptr<ui::Label> left;
    std::shared_ptr<ui::Label> right;
    std::shared_ptr<VxHorizonBlockSliderView> panSlider;
};
