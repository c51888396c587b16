/*
 * Draws a time scale whose long ticks are labelled from the view's width, totalTime and pad. Each
 * drawing resets totalStep and works out oneWidthSecond before the tick loop uses both for the
 * labels.
 */
#include "EditAudio/MyRulerView.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "ui/GraphicsContext.h"

#include <cmath>
#include <cstdio>

// pad is worked out once; changing scale later does not alter it.
MyRulerView::MyRulerView(const ui::Rect& frame) : View(frame), pad(scale * 10) {}

std::string MyRulerView::tickLabel(double t)
{
    char text[64];
    // Whole minutes only, with unpadded seconds: 125.5 becomes "2:5.50".
    double minutes = std::trunc(t / 60);
    double seconds = std::fmod(t, 60);
    if (minutes < 1)
        std::snprintf(text, sizeof text, "%.2fs", seconds);
    else
        std::snprintf(text, sizeof text, "%.0f:%.2f", minutes, seconds);
    return text;
}

void MyRulerView::drawBand(ui::GraphicsContext& ctx)
{
    bool dark = VxDarkUtils::shared().isDark();
    ctx.setFillColor(colorHexInit(dark ? "000000" : "ffffff", 0.1));
    ctx.fillRect(ui::Rect(0, 0, endPoint + 5, 50));
}

void MyRulerView::draw(ui::GraphicsContext& ctx, const ui::Rect&)
{
    totalStep = 0;
    drawBand(ctx);
    ctx.setLineWidth(1);
    const double width = bounds().width();
    // Without a width, a finite time and a forward spacing there is no scale to draw (the
    // spacing of times would be infinite or NaN, or the ticks would never end).
    if (!(width > 0) || !std::isfinite(totalTime) || !(pad > 0) || !std::isfinite(pad) ||
        !std::isfinite(endPoint))
        return;
    // A long tick comes every five pads: width 1000, pad 10 and 200 seconds give 20 intervals of
    // 10 seconds.
    oneWidthSecond = totalTime / (width / (pad * 5));

    const bool dark = VxDarkUtils::shared().isDark();
    const ui::Color labelColor = colorHexInit(dark ? "999999" : "000000");
    const ui::Font font = ui::Font::system(12);
    int64_t i = 0;
    // x is computed from the index, so rounding errors do not add up.
    for (double x = 5; x <= endPoint; x = 5 + double(++i) * pad) {
        ctx.moveTo({x, 3});
        if (i % 5 == 0) {
            ui::Point at = i == 0 ? ui::Point{0, 18} : ui::Point{x - pad - 2, 18};
            ctx.drawText(tickLabel(oneWidthSecond * totalStep), at, font, labelColor);
            ctx.lineTo({x, 13});
            totalStep += 1;
        }
        ctx.lineTo({x, 10});
    }
    ctx.strokePath();
}
