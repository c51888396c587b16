/*
 * Declares the distortion and delay sections, whose owner sets the callbacks and applies the
 * reported values itself. For distortion, the owner also fills the working and initial clips: the
 * first feed reloadData, and both are handed over on a reset. Delay gets its values through
 * setValues instead.
 */
#pragma once

#include "ScreenBase/VxFxSectionView.h"
#include "ScreenBase/VxFxTracks.h"

#include <functional>
#include <string>
#include <vector>

// Six distortion presets and a dry/wet row; reports only. Main thread only.
class VxDistortionSectionView : public VxFxSectionView, public VxSliderDelegate
{
public:
    explicit VxDistortionSectionView(const ui::Rect& frame);
    void setupViews() override;
    void reloadData();
    void distortionButtonAction(ui::Button& button);
    void resetDryWet();

    void sliderValueChanging(VxBaseSliderView& slider, double value) override;

    std::vector<std::string> btnTitles;
    // Matched to btnTitles by index; a tap reports the button's tag.
    std::vector<int64_t> btnTypes;
    // 0 is the type of "Drums Brush", the button setupViews marks as selected.
    int64_t selectedDistortion = 0;
    std::shared_ptr<ui::View> bgButtonsView;
    std::vector<std::shared_ptr<ui::Button>> btnArray;
    std::shared_ptr<VxFxLineSettingView> drywetLineSettingView;
    std::function<void(int64_t)> distortionChanged;
    std::function<void(double)> drywetChanged;
    // Held as a list, not fetched on demand, so the owner must fill it before a reset can find a
    // value.
    VxTrackList initDataArray;
    VxTrackList dataArray;
};

// Duration, feedback and dry/wet rows without reset buttons; reports only.
class VxDelaySectionView : public VxFxSectionView, public VxSliderDelegate
{
public:
    explicit VxDelaySectionView(const ui::Rect& frame) : VxFxSectionView("Delay", frame) {}
    void setupViews() override;
    void setupLineSettings();
    void setValues(float duration, float feedback, float dryWet);

    void sliderValueChanging(VxBaseSliderView& slider, double value) override;

    std::shared_ptr<VxFxLineSettingView> durationLineSettingView;
    std::shared_ptr<VxFxLineSettingView> feedbackLineSettingView;
    std::shared_ptr<VxFxLineSettingView> mixLineSettingView;
    std::function<void(double)> durationChanged;
    std::function<void(double)> feedbackChanged;
    std::function<void(double)> drywetChanged;
    VxTrackList initDataArray;
    VxTrackList dataArray;
};
