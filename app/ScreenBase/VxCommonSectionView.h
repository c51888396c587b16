/*
 * Declares two effect sections that sit between sliders or buttons and the code that applies the
 * sound. The owner fills dataArray and the callbacks, and calls reloadData to show the first
 * clip's values. User changes then come back through the callbacks, while getInitDataArray
 * supplies the values a reset returns to.
 */
#pragma once

#include "ScreenBase/VxFxSectionView.h"
#include "ScreenBase/VxFxTracks.h"

#include <functional>
#include <string>
#include <vector>

// Pitch and tempo: two rows; writes the values into the working clips itself and reports
// them. Make with ui::make<VxCommonSectionView>("Common", frame). Main thread only.
class VxCommonSectionView : public VxFxSectionView, public VxSliderDelegate, public VxFxDelegate
{
public:
    using VxFxSectionView::VxFxSectionView;
    void setupViews() override;
    void setupPitchRow();
    void setupTempoRow();
    void reloadData();

    void sliderValueChanging(VxBaseSliderView& slider, double value) override;
    void transfer(const std::any& event) override;

    std::shared_ptr<VxFxLineSettingView> pitchLineSettingView;
    std::shared_ptr<VxFxLineSettingView> tempoLineSettingView;
    // The working clips. reloadData reads only the first, while a pitch or tempo change is written
    // to each of them.
    VxTrackList dataArray;
    // Called at the moment of a reset, so it can answer with the current initial clips; when
    // unset, reset does nothing.
    std::function<VxTrackList()> getInitDataArray;
    std::function<void(double)> pitchChanged;
    std::function<void(double)> tempoChanged;

private:
    void resetRow(double VxFileModel::*field, VxFxLineSettingView& row,
                  const std::function<void(double)>& report);
};

// Twelve scene buttons and a dry/wet row; reports only.
class VxReverbSectionView : public VxFxSectionView, public VxSliderDelegate
{
public:
    explicit VxReverbSectionView(const ui::Rect& frame);
    void setupViews() override;
    void reloadData();
    void selectScene(ui::Button& button);
    void reverbButtonAction(ui::Button& button) { selectScene(button); }
    void resetDryWet();

    void sliderValueChanging(VxBaseSliderView& slider, double value) override;

    std::vector<std::string> btnTitles;
    // Paired with btnTitles by index, so both lists must keep the same length and order.
    std::vector<int64_t> btnTypes;
    std::vector<std::shared_ptr<ui::Button>> btnArray;
    std::shared_ptr<ui::View> bgButtonsView;
    std::shared_ptr<VxFxLineSettingView> dryWetLineSettingView;
    // 11 is the type of the "Disable" button.
    int64_t selectedScene = 11;
    std::function<void(int64_t)> sceneChanged;
    std::function<void(double)> drywetChanged;
    VxTrackList dataArray;
    std::function<VxTrackList()> getInitDataArray;
};
