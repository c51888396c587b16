#pragma once

#include <memory>
#include <optional>
#include <string>

class VxBaseSliderView;

enum class SliderDirection
{
    horizon = 0,
    vertical = 1
};

// Receives a slider's changes. Main thread only.
class VxSliderDelegate
{
public:
    virtual ~VxSliderDelegate() = default;
    virtual void sliderValueChanging(VxBaseSliderView& slider, double value) = 0;
    virtual void sliderValueDidChange(VxBaseSliderView& /*slider*/, double /*value*/) {}
    virtual void sliderWillChange(VxBaseSliderView& /*slider*/) {}
};

// How a slider looks and what range it covers; shared between its creator and the slider.
class VxSliderParameters
{
public:
    std::weak_ptr<VxSliderDelegate> delegate; // weak: a slider never keeps its screen alive
    std::optional<SliderDirection> direction;
    std::optional<std::string> bgImageName;
    std::optional<std::string> bgColorStr; // track (horizontal), mask line (vertical)
    std::optional<std::string> sliderBlockImageName;
    std::optional<std::string> sliderBlockColorStr;
    std::optional<std::string> maskImageName;
    std::optional<std::string> maskColorStr; // mask line (horizontal), track (vertical)
    std::optional<double> maxValue;
    std::optional<double> minValue;
    std::optional<double> defaultValue;
    double bgHeightOrWidth = 4;
    double slideBlockWidth = 30;
    std::optional<std::string> sectionName; // "volume" or "pan" for the block slider's title
};

using VxSliderParametersPtr = std::shared_ptr<VxSliderParameters>;

// A horizontal slider's parameters: white track and block, "#434343" mask.
VxSliderParametersPtr makeSliderParameters(std::weak_ptr<VxSliderDelegate> delegate,
                                           double minValue, double maxValue, double defaultValue);
