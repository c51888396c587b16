// One scroll frame of the editor's time ruler: the 10,000-point-wide ruler inside a
// 375-point-wide horizontal scroll view, moved on by a few points and drawn at 2x, at the
// closest zoom (0.5 s per 10 points) and the widest (10 s per 10 points).
#include "EditAudio/ScaleRulerView.h"

#include "ui/Render.h"
#include "ui/scroll/ScrollView.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>

namespace {

void scrollFrame(benchmark::State& state)
{
    const double step = double(state.range(0)) / 10;
    auto scroll = std::make_shared<ui::ScrollView>(ui::Rect(0, 0, 375, 40));
    scroll->setContentSize({10015, 40});
    auto ruler = std::make_shared<ScaleRulerView>(ui::Rect(15, 0, 10000, 40));
    ruler->setTime_step(step);
    scroll->addSubview(ruler);
    scroll->layoutIfNeeded();

    const double scale = 2;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 750, 80);
    cairo_t* cr = cairo_create(surface);
    double x = 0;
    for (auto _ : state) {
        // Through the drawn part of the ruler and back, 7 points a frame.
        x = std::fmod(x + 7, 6000 - 375);
        scroll->setContentOffset({x, 0});
        cairo_identity_matrix(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_scale(cr, scale, scale);
        cairo_translate(cr, -x, 0);
        ui::drawView(cr, *scroll);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

// Argument: the step in tenths of a second.
BENCHMARK(scrollFrame)->Arg(5)->Arg(100)->Unit(benchmark::kMicrosecond);
