#pragma once

#include "ui/Color.h"
#include "ui/View.h"

#include <vector>

namespace ui {

// Draws a sound's outline as a filled shape mirrored about the middle line: one peak (0...1)
// per stretch of the sound, spread over the width and scaled by a gain. Only the part being
// drawn is computed, so a wide plot inside a scroll view costs what shows. Main thread only.
class WaveformPlotView : public View
{
public:
    using View::View;

    const std::vector<float>& peaks() const { return values; }
    void setPeaks(std::vector<float> peaks);
    double gain() const { return plotGain; }
    void setGain(double g);
    Color color() const { return plotColor; }
    void setColor(Color c);

    // Half-height of the shape at x (view coordinates), before clipping to the bounds.
    double amplitudeAt(double x) const;

    void draw(GraphicsContext& ctx, const Rect& dirty) override;

private:
    // The largest peak among those the column [x0, x1) covers.
    float peakOver(double x0, double x1) const;

    std::vector<float> values;
    double plotGain = 1;
    Color plotColor = Color::white();
};

} // namespace ui
