#pragma once

#include "ui/View.h"

#include <string>

// A self-drawn time scale: a translucent band, a tick every `pad` points from x 5 to
// endPoint, every fifth tick long and labelled with its time. The view's width stands for
// totalTime seconds. Main thread only.
class MyRulerView : public ui::View
{
public:
    MyRulerView() = default;
    explicit MyRulerView(const ui::Rect& frame);

    void draw(ui::GraphicsContext& ctx, const ui::Rect& dirty) override;
    // The label of a long tick t seconds in: "%.2fs" under a minute, else "%d:%.2f".
    static std::string tickLabel(double seconds);

    // Zoom factor: pad = scale x 10 when built from a frame.
    double scale = 1;
    // x of the last tick position.
    double endPoint = 6000;
    // Seconds the view's width stands for.
    double totalTime = 6000;
    // Spacing of the ticks in points.
    double pad = 10;
    // Long ticks drawn so far in the current drawing.
    double totalStep = 0;
    // Seconds between two long ticks, set by the drawing.
    double oneWidthSecond = 1;

private:
    void drawBand(ui::GraphicsContext& ctx);
};
