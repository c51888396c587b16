#pragma once

#include "ui/TextLine.h"
#include "ui/View.h"

#include <cstdint>
#include <map>

// The time scale above the editor's lanes: a dark band, a tick every 10 points (20 below a
// step of 1) and a time label under every fifth tick. time_step is the number of seconds one
// 10-point interval of the timeline stands for, so one second is 10 / time_step points.
// The view is made 10,000 points wide; ticks and band end at endPoint + 5. Drawing covers only
// the part asked for and reuses laid-out labels, so a scroll frame stays cheap.
// Main thread only.
class ScaleRulerView : public ui::View
{
public:
    using View::View;

    double time_step() const { return timeStep; }
    // Held within the editor's zoom range, 0.5 to 10 (NaN gives 1); redraws when it changed.
    void setTime_step(double step);

    void draw(ui::GraphicsContext& ctx, const ui::Rect& dirty) override;
    // Fills the background band.
    virtual void drawScale(ui::GraphicsContext& ctx);

    static constexpr double minTimeStep = 0.5;
    static constexpr double maxTimeStep = 10;

    // Right end of the ticks (the band reaches 5 points further).
    double endPoint = 6000;
    // Labelled ticks drawn by the latest drawing pass.
    double totalStep = 0;

private:
    void drawLabel(ui::GraphicsContext& ctx, int64_t seconds, double x);

    double timeStep = 1;
    // Laid-out label texts by their whole seconds (at most one per labelled second).
    std::map<int64_t, ui::TextLine> labels;
};
