/*
 * Draws one level meter in three layers: a grey band as the track, thin rings over it whose number
 * follows the gain, and a marker picture for the meter's side. Drawing reads the bounds, side and
 * gain afresh and stores nothing, so a new gain shows at the next redraw.
 */
#include "Recording/VxRecordingSingleWaveView.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "ui/GraphicsContext.h"
#include "ui/Image.h"

#include <cmath>
#include <numbers>

namespace {

void strokeCircle(ui::GraphicsContext& g, ui::Point centre, double radius, ui::Color color,
                  double width)
{
    ui::Path circle;
    circle.addArc(centre, radius, -std::numbers::pi, std::numbers::pi);
    g.strokePath(circle, color, width);
}

} // namespace

VxRecordingSingleWaveView::VxRecordingSingleWaveView(WaveSide s, const ui::Rect& frame)
    : ui::View(frame), side(s)
{
    setBackgroundColor(ui::Color::clear());
}

int VxRecordingSingleWaveView::ringCount(double width, double gain)
{
    // The negated tests also turn NaN away, and the cap of 1e6 below keeps the integer product in
    // range for view-sized widths.
    if (!(gain > 0) || !std::isfinite(gain) || !(width > 0)) return 0;
    const int64_t r0 = int64_t(width / 2);
    // Both divisions drop fractions. Width 170 with gain 100 gives 85 / 5 = 17, then 1700 / 100 =
    // 17 rings; gain 5 gives 85 / 100 = 0.
    const int64_t n = (r0 / 5) * int64_t(std::min(gain, 1e6));
    return int(n / 100);
}

void VxRecordingSingleWaveView::draw(ui::GraphicsContext& g, const ui::Rect&)
{
    const double w = bounds().width();
    const double h = bounds().height();
    const ui::Point c = side == WaveSide::left ? ui::Point{w, h} : ui::Point{0, h};
    // A stroke w / 2 wide about radius 0.75 * w covers w / 2 to w, so the band begins where the
    // first ring lies.
    strokeCircle(g, c, 0.75 * w, colorFromHex("#414141"), w / 2);

    const double r0 = std::trunc(w / 2);
    const auto ring = colorFromHex("#4c96a9");
    for (int k = 0, n = ringCount(w, volumeGain); k < n; ++k)
        strokeCircle(g, c, r0 + 5 * k, ring, 1);

    auto marker = ui::Image::named(side == WaveSide::left ? "rec_left" : "rec_right");
    if (!marker) return;
    const double imageW = marker->size().width;
    const double imageH = marker->size().height;
    const double x = (side == WaveSide::left ? 5 * w / 8 : 3 * w / 8) - imageW / 2;
    // The lower edge lies h / 2 - w / 8 - imageH above the bottom.
    const double top = h - (h / 2 - w / 8 - imageH) - 17;
    g.drawImage(*marker, {x, top, 17, 17});
}
