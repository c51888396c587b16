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

void WaveformPlotView::setGain(double g)
{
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
    auto first = size_t(std::clamp(std::floor(x0 / w * n), 0.0, n - 1));
    auto last = size_t(std::clamp(std::ceil(x1 / w * n), double(first + 1), n));
    float m = 0;
    for (size_t i = first; i < last; ++i)
        if (std::isfinite(values[i])) m = std::max(m, std::fabs(values[i]));
    return m;
}

double WaveformPlotView::amplitudeAt(double x) const
{
    return peakOver(x - bounds().minX(), x - bounds().minX() + 1) * plotGain * bounds().height() /
           2;
}

void WaveformPlotView::draw(GraphicsContext& ctx, const Rect& dirty)
{
    Rect b = bounds();
    if (values.empty() || !(b.width() > 0) || !(b.height() > 0)) return;
    double x0 = std::max(std::floor(dirty.minX()), b.minX());
    double x1 = std::min(std::ceil(dirty.maxX()), b.maxX());
    if (x1 <= x0) return;

    // One column a point, or one a peak when the peaks are sparser than the points.
    double step = std::max(1.0, b.width() / double(values.size()));
    double mid = b.midY(), half = b.height() / 2;
    std::vector<std::pair<double, double>> cols; // x, half-height
    for (double x = x0; x < x1; x += step) {
        double a = std::min(half, peakOver(x - b.minX(), x - b.minX() + step) * plotGain * half);
        cols.emplace_back(x, a);
        cols.emplace_back(std::min(x + step, x1), a);
    }

    ctx.setFillColor(plotColor);
    ctx.moveTo({cols.front().first, mid - cols.front().second});
    for (const auto& [x, a] : cols)
        ctx.lineTo({x, mid - a});
    for (auto it = cols.rbegin(); it != cols.rend(); ++it)
        ctx.lineTo({it->first, mid + it->second});
    ctx.closePath();
    ctx.fillPath();
}

} // namespace ui
