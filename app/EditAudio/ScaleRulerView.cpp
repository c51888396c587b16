#include "EditAudio/ScaleRulerView.h"

#include "Common/UtilityTools.h"
#include "Common/Widgets/VxDarkUtils.h"

#include "ui/GraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double tickTop = 3;
constexpr double minorTickBottom = 10;
constexpr double labelledTickBottom = 13;
constexpr double labelTop = 18;
constexpr double labelLeftOffset = 12;
// Widest label ("01:40:00" in the label font) plus its offset, with room to spare: ticks this
// far left of the part to draw may still show their label in it.
constexpr double labelReach = 80;

const ui::Font& labelFont()
{
    static const ui::Font font = ui::Font::system(12);
    return font;
}

} // namespace

void ScaleRulerView::setTime_step(double step)
{
    step = std::isnan(step) ? 1 : std::clamp(step, minTimeStep, maxTimeStep);
    if (step == timeStep) return;
    timeStep = step;
    setNeedsDisplay();
}

void ScaleRulerView::drawScale(ui::GraphicsContext& ctx)
{
    ctx.setFillColor(colorHexInit("#0D0D0D"));
    ctx.fillRect(ui::Rect(0, 0, endPoint + 5, bounds().height()));
}

void ScaleRulerView::draw(ui::GraphicsContext& ctx, const ui::Rect& dirty)
{
    totalStep = 0;
    drawScale(ctx);
    ctx.setLineWidth(1);
    // The ticks' colour: the drawing sets none of its own, so the context's must show on the
    // band.
    ctx.setStrokeColor(colorHexInit("#8C8C8C"));
    if (!(endPoint >= 0)) return;

    // Below a step of 1 a tick stands for two steps and lies 20 points from the next.
    const bool fine = timeStep < 1;
    const double spacing = fine ? 20 : 10;
    const double secondsPerTick = fine ? timeStep * 2 : timeStep;
    const int64_t labelEvery = fine ? int64_t(timeStep * 10 * 10) : int64_t(timeStep * 5);

    const double from = std::max(0.0, dirty.minX() - labelReach);
    const double to = std::min(endPoint, dirty.maxX() + 1);
    for (int64_t k = int64_t(std::ceil(from / spacing)); double(k) * spacing <= to; ++k) {
        const double x = double(k) * spacing;
        const double t = double(k) * secondsPerTick;
        const int64_t tested = fine ? int64_t(t * 10) : int64_t(t);
        ctx.moveTo({x, tickTop});
        if (tested % labelEvery != 0) {
            ctx.lineTo({x, minorTickBottom});
            continue;
        }
        ctx.lineTo({x, labelledTickBottom});
        drawLabel(ctx, int64_t(t), x);
        totalStep += 1;
    }
    ctx.strokePath();
}

void ScaleRulerView::drawLabel(ui::GraphicsContext& ctx, int64_t seconds, double x)
{
    auto it = labels.find(seconds);
    if (it == labels.end()) {
        std::string text = seconds == 0 ? "0" : UtilityTools::durationText(double(seconds));
        it = labels.emplace(seconds, ui::TextLine(std::move(text), labelFont())).first;
    }
    ui::Point at = seconds == 0 ? ui::Point{0, labelTop} : ui::Point{x - labelLeftOffset, labelTop};
    ctx.drawText(it->second, at, colorHexInit("AAAAAA"));
}
