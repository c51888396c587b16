// Laying out and drawing a timeline-like screen: a 10,000-point-wide scrolling canvas with
// eight lanes of clips and 100 image views, on a 375 x 812 window at 2x.
#include "ui/Constraint.h"
#include "ui/GraphicsContext.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Window.h"
#include "ui/scroll/ScrollView.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>

using namespace ui;

namespace {

// A clip's waveform: one bar per two points across the part asked for.
class Wave : public View
{
public:
    using View::View;
    // Adds bars only across the dirty rectangle's width and fills them as one path, so the work
    // grows with the part asked for, not with the clip's 1200 points.
    void draw(GraphicsContext& ctx, const Rect& dirty) override
    {
        ctx.setFillColor(Color::white());
        double h = bounds().height();
        // Rounded down to an even x so that the bars keep their places whichever part is redrawn:
        // a dirty edge at 101 starts at 100.
        for (double x = std::floor(dirty.minX() / 2) * 2; x < dirty.maxX(); x += 2) {
            // Stays between 0.05 and 0.95, so a bar, centred on the middle, never leaves the
            // bounds; at 0.5 in a height of 56 it runs from 14 to 42.
            double a = 0.5 + 0.45 * std::sin(x * 0.05) * std::cos(x * 0.013);
            ctx.addRect(Rect(x, h / 2 * (1 - a), 1, h * a));
        }
        ctx.fillPath();
    }
};

// Keeps a ruler label in step with the offset, as the editor's did-scroll does.
class Follow : public ScrollViewDelegate
{
public:
    std::shared_ptr<Label> ruler;
    void scrollViewDidScroll(ScrollView& s) override
    {
        ruler->setText(std::to_string(int(s.contentOffset().x / 100)) + " s");
    }
};

struct Timeline
{
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<ScrollView> canvas = make<ScrollView>(Rect(0, 120, 375, 560));
    std::shared_ptr<Follow> follow = std::make_shared<Follow>();
    Timeline()
    {
        window->setScale(2);
        window->setBackgroundColor(Color::fromRgb(0x1c1c1d));
        canvas->setContentSize({10000, 560});
        follow->ruler = std::make_shared<Label>(Rect(16, 90, 100, 20));
        follow->ruler->setTextColor(Color::white());
        window->addSubview(follow->ruler);
        // The ruler is set before the delegate is attached, because scrollViewDidScroll uses it
        // without a null check.
        canvas->setDelegate(follow);
        window->addSubview(canvas);
        auto content = std::make_shared<View>(Rect(0, 0, 10000, 560));
        canvas->addSubview(content);
        cairo_surface_t* px = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 42, 42);
        cairo_t* cr = cairo_create(px);
        cairo_set_source_rgb(cr, 0.24, 0.41, 0.55);
        cairo_paint(cr);
        cairo_destroy(cr);
        auto picture = Image::fromSurface(px, 2);
        cairo_surface_destroy(px);
        int images = 0;
        for (int lane = 0; lane < 8; ++lane) {
            auto row = std::make_shared<View>(Rect(0, lane * 70, 10000, 64));
            row->setBackgroundColor(Color::fromRgb(0x2a2a2a));
            content->addSubview(row);
            // Eight clips to a lane, at 0 to 8750; the last ends at 8750 + 10 + 1200 = 9960,
            // inside the row.
            for (double x = 0; x < 10000; x += 1250) {
                auto clip = std::make_shared<Wave>(Rect(x + 10, 4, 1200, 56));
                clip->setBackgroundColor(Color::fromRgb(0x3e688c));
                clip->layer().setCornerRadius(6);
                clip->setClipsToBounds(true);
                row->addSubview(clip);
                auto title = std::make_shared<Label>(Rect(8, 2, 200, 16));
                title->setText("Clip " + std::to_string(int(x)));
                title->setFont(Font::named("PingFangSC-Regular", 11));
                title->setTextColor(Color::white());
                clip->addSubview(title);
                // Two handles to a clip use up the 100 after 50 clips: lanes 0 to 5 take 96, the
                // first two clips of lane 6 the last four, and the other 14 clips get none.
                if (images < 100) {
                    for (int k = 0; k < 2 && images < 100; ++k, ++images) {
                        auto handle = std::make_shared<ImageView>(picture);
                        handle->setFrame(Rect(k == 0 ? 0 : 1179, 17, 21, 21));
                        clip->addSubview(handle);
                    }
                }
            }
        }
    }
    void frame()
    {
        cairo_surface_t* s = window->render();
        benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
        cairo_surface_destroy(s);
    }
};

// Building the whole view tree and destroying it at the end of each pass are timed too, along with
// its first frame.
void layoutAndDraw(benchmark::State& state)
{
    for (auto _ : state) {
        Timeline t;
        t.frame();
    }
}
BENCHMARK(layoutAndDraw)->Unit(benchmark::kMillisecond);

void drawOnly(benchmark::State& state)
{
    Timeline t;
    // Drawn before the timed loop, so the work of a first frame is not counted.
    t.frame();
    for (auto _ : state) {
        t.window->markNeedsRender();
        t.frame();
    }
}
BENCHMARK(drawOnly)->Unit(benchmark::kMillisecond);

// One did-scroll frame: the offset moves, the delegate hears of it, the window draws again.
void scrollFrame(benchmark::State& state)
{
    Timeline t;
    t.frame();
    double x = 0;
    for (auto _ : state) {
        // Wraps before 9625, the last offset at which the canvas still shows a full 375 points of
        // content: 566 steps reach 9622, and the next gives 9639 - 9625 = 14.
        x = std::fmod(x + 17, 10000 - 375);
        t.canvas->setContentOffset({x, 0});
        t.frame();
    }
}
BENCHMARK(scrollFrame)->Unit(benchmark::kMillisecond);

} // namespace
