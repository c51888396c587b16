/*
 * Draws a waveform as bars mirrored about the middle line. Peaks come from the stored values or,
 * when one is set, from the peak source, and columnAmplitudes turns either into half-heights for
 * both draw and amplitudeAt. The setters only store and ask for a redraw; gain and colour skip
 * that when nothing changes.
 */
#include "ui/plot/WaveformPlotView.h"

#include "ui/GraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace ui {

void WaveformPlotView::setPeaks(std::vector<float> peaks)
{
    values = std::move(peaks);
    setNeedsDisplay();
}

void WaveformPlotView::setPeakSource(PeakSource source)
{
    peakSource = std::move(source);
    setNeedsDisplay();
}

void WaveformPlotView::setGain(double g)
{
    // Negative, infinite or NaN gain becomes 0, which flattens the shape.
    if (!std::isfinite(g) || g < 0) g = 0;
    if (g == plotGain) return;
    plotGain = g;
    setNeedsDisplay();
}

void WaveformPlotView::setColor(Color c)
{
    if (c == plotColor) return;
    plotColor = c;
    setNeedsDisplay();
}

float WaveformPlotView::peakOver(double x0, double x1) const
{
    double w = bounds().width();
    if (values.empty() || !(w > 0)) return 0;
    double n = double(values.size());
    // Rounds outwards to whole peaks and takes at least one: with 10 peaks over 100 points, the
    // column [25, 26) covers 2.5 to 2.6, so index 2 alone.
    auto first = size_t(std::clamp(std::floor(x0 / w * n), 0.0, n - 1));
    auto last = size_t(std::clamp(std::ceil(x1 / w * n), double(first + 1), n));
    float m = 0;
    for (size_t i = first; i < last; ++i)
        if (std::isfinite(values[i])) m = std::max(m, std::fabs(values[i]));
    return m;
}

std::vector<double> WaveformPlotView::columnAmplitudes(double x0, double x1, double step) const
{
    Rect b = bounds();
    double half = b.height() / 2;
    // At least one column, which amplitudeAt relies on when it takes front().
    auto n = size_t(std::max(1.0, std::ceil((x1 - x0) / step)));
    std::vector<double> out(n, 0.0);
    if (peakSource) {
        double w = b.width();
        auto p = peakSource((x0 - b.minX()) / w, (x0 + double(n) * step - b.minX()) / w, int(n));
        // A source that returns too few peaks leaves the remaining columns at 0.
        for (size_t i = 0; i < n && i < p.size(); ++i)
            if (std::isfinite(p[i])) out[i] = std::fabs(p[i]) * plotGain * half;
        return out;
    }
    for (size_t i = 0; i < n; ++i) {
        double x = x0 + double(i) * step - b.minX();
        out[i] = peakOver(x, x + step) * plotGain * half;
    }
    return out;
}

double WaveformPlotView::amplitudeAt(double x) const
{
    if (!(bounds().width() > 0)) return 0;
    return columnAmplitudes(x, x + 1, 1).front();
}

void WaveformPlotView::draw(GraphicsContext& ctx, const Rect& dirty)
{
    Rect b = bounds();
    if ((values.empty() && !peakSource) || !(b.width() > 0) || !(b.height() > 0)) return;
    double x0 = std::max(std::floor(dirty.minX()), b.minX());
    double x1 = std::min(std::ceil(dirty.maxX()), b.maxX());
    if (x1 <= x0) return;

    // One column a point, or one a peak when the peaks are sparser than the points.
    double step = peakSource ? 1.0 : std::max(1.0, b.width() / double(values.size()));
    double mid = b.midY(), half = b.height() / 2;
    auto amplitudes = columnAmplitudes(x0, x1, step);
    amplitudes.resize(std::min(amplitudes.size(), size_t(std::ceil((x1 - x0) / step))));
    // Gain can push a bar past the view: a peak of 0.8 at gain 2 and height 100 gives 80, cut to
    // 50.
    for (double& a : amplitudes)
        a = std::min(half, a);
    ctx.fillMirroredBars(x0, step, x1, mid, amplitudes, plotColor);
}

} // namespace ui
