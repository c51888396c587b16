#pragma once

#include "Common/Widgets/VxVolumeChangeDelegate.h"

#include "ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VxTrackVolumeSlideView;

// The stems mixer's middle panel: one vertical volume fader per stem, side by side, each
// titled with the stem's name and reporting to the delegate. It keeps no volume itself.
// Make with ui::make<VxAllVolumeView>(frame), set delegate and trackNum, then setupViews().
// Main thread only.
class VxAllVolumeView : public ui::View
{
public:
    static constexpr double sliderWidth = 80;

    using ui::View::View;
    void setupViews() override;

    // The stem names for a count of 2, 4 or 6; none for any other.
    static std::vector<std::string> stemNames(std::optional<int64_t> trackNum);
    // The left edges of `count` columns on a screen `screenW` wide: equal gaps before and
    // between them, or, where those would be negative, equal shares of the width with no gap.
    static std::vector<double> columnOrigins(int count, double screenW, double& columnWidth);

    std::optional<int64_t> trackNum;
    std::vector<std::string> volumeNameArray;
    std::vector<std::shared_ptr<VxTrackVolumeSlideView>> volumeSlideArray;
    std::weak_ptr<VxVolumeChangeDelegate> delegate;
};
