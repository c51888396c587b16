#pragma once

#include "ui/Color.h"
#include "ui/View.h"

#include <functional>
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
    // Asked while drawing, in place of the peaks: `points` peaks over [from, to), both given
    // as shares (0...1) of the width. A very wide plot then fetches only what shows.
    using PeakSource = std::function<std::vector<float>(double from, double to, int points)>;
    void setPeakSource(PeakSource source);
    bool hasPeakSource() const { return bool(peakSource); }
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

    // Half-heights of the columns [x0, x0 + step), [x0 + step, ...) up to x1.
    std::vector<double> columnAmplitudes(double x0, double x1, double step) const;

    std::vector<float> values;
    PeakSource peakSource;
    double plotGain = 1;
    Color plotColor = Color::white();
};

} // namespace ui
