#pragma once

#include "ScreenBase/VxFxSectionView.h"
#include "ScreenBase/VxFxTracks.h"
#include "Model/EqualizerType.h"

#include <functional>
#include <string>
#include <vector>

class VxVerticalSliderView;

// One band column: the gain on top, a vertical slider (+12 at the top), the band label below.
class VxFxColSettingView : public ui::View
{
public:
    VxFxColSettingView(std::optional<std::string> title, VxSliderParametersPtr parameters,
                       const ui::Rect& frame);
    void setupViews() override;
    void showDefaultValue();
    // Moves the slider and shows the gain.
    void showValue(double v);

    std::optional<std::string> title;
    VxSliderParametersPtr sliderParameters;
    std::shared_ptr<VxVerticalSliderView> verticalSlider;
    std::shared_ptr<ui::Label> curValueLabel;
    std::shared_ptr<ui::Label> maxValueLabel;
};

// Five presets, a Reset button and ten band columns; reports only. Main thread only.
class VxEqualizerSectionView : public VxFxSectionView, public VxSliderDelegate
{
public:
    explicit VxEqualizerSectionView(const ui::Rect& frame);
    void setupViews() override;
    void setupTypeButtons();
    void setupResetView();
    void setupEqualizerView();

    // Shows a clip's state; a missing band shows 0, extra values are ignored. Reports nothing.
    void setEqualizer(EqualizerType type, const std::vector<float>& values);
    void equalizerButtonAction(ui::Button& button);
    void resetAction(ui::Control& sender);
    void sliderValueChanging(VxBaseSliderView& slider, double value) override;

    // The gains the columns show now, left to right.
    std::vector<float> currentGains() const;
    const std::vector<float>& presetGains(EqualizerType type) const;

    std::shared_ptr<ui::View> typeScrollView;
    std::vector<std::string> typeTitles{"Pop", "Bass", "Soft", "Human", "Rock"};
    std::vector<EqualizerType> typeValues{EqualizerType::Pop, EqualizerType::Bass,
                                          EqualizerType::Soft, EqualizerType::Human,
                                          EqualizerType::Rock};
    std::vector<std::shared_ptr<ui::Button>> btnArray;
    EqualizerType selectedtype = EqualizerType::None;
    std::shared_ptr<ui::View> resetView;
    std::shared_ptr<ui::Button> resetBtn;
    std::shared_ptr<ui::View> equalizerView;
    std::vector<std::string> maxValueText{"32", "64", "125", "250", "500",
                                          "1k", "2k", "4k", "8k", "16k"};
    std::vector<float> gainDefault = std::vector<float>(10, 0.0f);
    std::vector<std::shared_ptr<VxFxColSettingView>> colSettingViews;
    std::vector<float> gainSoft{-2.5f, -1.25f, -0.2f, 1.25f, 3.6f, 2.4f, 0, -1.25f, 1.4f, 1.1f};
    std::vector<float> gainHuman{-2.8f, -0.2f, 0, 0.2f, 2.8f, 3.75f, 3.75f, 3.7f, 2.0f, 0};
    std::vector<float> gainRock{3.8f, 3.7f, 2.5f, 1.25f, -0.2f, -0.3f, 0.1f, 1.5f, 2.6f, 3.8f};
    std::vector<float> gainPop{3.2f, 1.7f, 0, -2.4f, -4.9f, -4.9f, -2.4f, 0, 0.8f, 2.4f};
    std::vector<float> gainBass{4.9f, 4.0f, 0, -4.0f, -3.3f, 0, 4.9f, 6.6f, 6.6f, 5.7f};
    std::function<void(const std::vector<float>&)> equalizerChanged;
    std::function<void(EqualizerType, const std::vector<float>&)> equalizerTypeChanged;
    VxTrackList initDataArray;
    VxTrackList dataArray;

private:
    void showGains(const std::vector<float>& gains);
    void reportGains();
};
