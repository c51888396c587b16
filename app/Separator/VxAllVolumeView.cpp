/*
 * Lays out one volume slider per stem, side by side. setupViews takes the names from trackNum, or
 * keeps those already in volumeNameArray when the count is not a known one, then places the
 * sliders by columnOrigins or, for two stems, around the middle. Names, trackNum and delegate must
 * be set before it runs.
 */
#include "Separator/VxAllVolumeView.h"

#include "Common/Widgets/VxTrackVolumeSlideView.h"

#include "Common/Widgets/AppConstants.h"

#include <cmath>

std::vector<std::string> VxAllVolumeView::stemNames(std::optional<int64_t> trackNum)
{
    switch (trackNum.value_or(0)) {
    case 2:
        return {"Vocals", "Instruments"};
    case 4:
        return {"Vocals", "Bass", "Drums", "Piano"};
    case 6:
        return {"Vocals", "Bass", "Drums", "Piano", "Guitar", "Other"};
    default:
        return {};
    }
}

std::vector<double> VxAllVolumeView::columnOrigins(int count, double screenW, double& columnWidth)
{
    std::vector<double> xs;
    if (count <= 0) return xs;
    const int64_t w = int64_t(std::floor(screenW));
    // Equal gaps go before, between and after the columns, in whole units. If sliderWidth were 40,
    // four columns on a width of 375 would get a gap of (375 - 160) / 5 = 43 and start at 43, 126,
    // 209 and 292.
    const int64_t gap = (w - int64_t(sliderWidth) * count) / (count + 1);
    if (gap < 0) {
        // Too narrow for the gaps: equal shares, nothing off the screen or overlapping.
        columnWidth = double(w) / count;
        for (int i = 0; i < count; ++i)
            xs.push_back(i * columnWidth);
        return xs;
    }
    columnWidth = sliderWidth;
    for (int i = 0; i < count; ++i)
        xs.push_back(double((i + 1) * gap) + sliderWidth * i);
    return xs;
}

void VxAllVolumeView::setupViews()
{
    const double h = bounds().height();
    if (auto names = stemNames(trackNum); !names.empty()) volumeNameArray = std::move(names);
    if (volumeNameArray.empty()) return;
    const int n = int(volumeNameArray.size());
    std::vector<double> xs;
    double columnWidth = sliderWidth;
    if (n == 2) {
        // A width of 375 gives c = 187, so the two sliders start at 67 and 227.
        const double c = std::floor(bounds().midX());
        xs = {c - 120, c + 40};
    } else {
        xs = columnOrigins(n, screenWidth(), columnWidth);
    }
    for (int i = 0; i < n; ++i) {
        auto slider = ui::make<VxTrackVolumeSlideView>(volumeNameArray[size_t(i)],
                                                       ui::Rect(xs[size_t(i)], 0, columnWidth, h));
        // Handed over here only, so a delegate assigned to this view later does not reach existing
        // sliders.
        slider->delegate = delegate;
        addSubview(slider);
        volumeSlideArray.push_back(slider);
    }
}
