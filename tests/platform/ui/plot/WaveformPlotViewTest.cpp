/*
 * Checks WaveformPlotView through the half-height it reports, the shapes it records and the pixels
 * it paints. The earlier tests inspect the recorded path: its bounds, its symmetry and how much of
 * a long clip it covers. The last test compares pictures instead: it renders the plot, hides it,
 * renders OutlineFill in its place and compares the two images byte by byte.
 */
#include "ui/plot/WaveformPlotView.h"

#include "support/TempHome.h"
#include "support/ui/UiHarness.h"
#include "ui/Render.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>

using namespace ui;

namespace {

// Every point of the outline has its mirror image about the middle line.
bool mirrored(const Path& path, double mid)
{
    // An element matches when its x is the same and the two y values add up to 2 * mid: about 20,
    // y = 5 needs y = 35. A point on the middle line matches itself.
    const auto& els = path.elements();
    for (const auto& e : els) {
        if (e.op == Path::Op::Close) continue;
        bool found = false;
        for (const auto& f : els)
            found =
                found || (f.p[0].x == e.p[0].x && std::abs(2 * mid - f.p[0].y - e.p[0].y) < 1e-9);
        if (!found) return false;
    }
    return true;
}

} // namespace

TEST(WaveformPlot, FillsAMirroredShapeScaledByGainAndClipped)
{
    TempHome home;
    test::UiHarness h;
    auto plot = std::make_shared<WaveformPlotView>(Rect(0, 0, 100, 40));
    plot->setPeaks({0.5f, 0.75f, 0.25f, NAN});
    plot->setColor(Color::rgba(1, 0, 0));
    h.show(plot);

    struct Case
    {
        double x, half;
    };
    // Four peaks share 100 points, 25 each, and half the height is 20: x = 30 falls on the second
    // peak, so 0.75 * 20 = 15. The NAN peak counts as silence.
    for (auto c : {Case{10, 10}, Case{30, 15}, Case{60, 5}, Case{90, 0}})
        EXPECT_DOUBLE_EQ(plot->amplitudeAt(c.x), c.half) << c.x;
    auto recs = h.recordDrawing(*plot);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].kind, DrawingRecord::Kind::Fill);
    EXPECT_EQ(recs[0].color, Color::rgba(1, 0, 0));
    EXPECT_EQ(recs[0].path.bounds(), Rect(0, 5, 100, 30));
    EXPECT_TRUE(mirrored(recs[0].path, 20));

    plot->setGain(3); // louder than the view: held at its edges
    // The reported figure is not clipped: 0.5 * 3 * 20 = 30, though only 20 fits; the drawn path
    // is.
    EXPECT_DOUBLE_EQ(plot->amplitudeAt(10), 30);
    auto loud = h.recordDrawing(*plot);
    EXPECT_EQ(loud[0].path.bounds(), Rect(0, 0, 100, 40));
    EXPECT_TRUE(mirrored(loud[0].path, 20));
}

TEST(WaveformPlot, DrawsOnlyTheVisiblePart)
{
    TempHome home;
    test::UiHarness h;
    auto plot = std::make_shared<WaveformPlotView>(Rect(0, 0, 100000, 40));
    plot->setPeaks(std::vector<float>(200000, 0.5f));
    h.show(plot);
    auto recs = h.recordDrawing(*plot, Rect(5000, 0, 300, 40));
    ASSERT_EQ(recs.size(), 1u);
    auto box = recs[0].path.bounds();
    EXPECT_GE(box.minX(), 5000);
    EXPECT_LE(box.maxX(), 5300);
    // Two peaks a point make 600 in view, or about 1200 points for both sides, while the whole
    // clip has 200000 peaks.
    EXPECT_LT(recs[0].path.elements().size(), 2000u);
}

TEST(WaveformPlot, NothingToDrawWithoutPeaks)
{
    TempHome home;
    test::UiHarness h;
    auto plot = std::make_shared<WaveformPlotView>(Rect(0, 0, 100, 40));
    h.show(plot);
    EXPECT_TRUE(h.recordDrawing(*plot).empty());
}

namespace {

// The plot's outline filled as a polygon, for comparison.
class OutlineFill : public View
{
public:
    explicit OutlineFill(WaveformPlotView& plot) : View(plot.frame()), plot(plot) {}
    void draw(GraphicsContext& ctx, const Rect& dirty) override
    {
        std::vector<DrawingRecord> outline;
        // Given a list to record into, the plot draws its outline; the list itself is dropped, and
        // the paint on the shared cairo context is what the test measures.
        GraphicsContext recording(ctx.cairo(), &outline);
        plot.draw(recording, dirty);
    }

private:
    WaveformPlotView& plot;
};

} // namespace

TEST(WaveformPlot, BarsCoverWhatTheirOutlineCovers)
{
    TempHome home;
    std::vector<float> peaks;
    for (int i = 0; i < 90; ++i)
        peaks.push_back(float(std::fabs(std::sin(i * 0.37))) * 0.9f);
    struct Case
    {
        const char* name;
        Rect frame;
        double scale;
    };
    const Case cases[] = {
        {"points", {0, 0, 90, 40}, 1},
        {"double", {0, 0, 90, 40}, 2},
        {"triple, off the pixel grid", {0.3, 0.45, 90, 40}, 3},
        {"sparse peaks", {0, 0, 200, 40}, 2},
        {"dense peaks", {0, 0, 45, 41}, 2},
    };
    for (const auto& c : cases) {
        // Inside a rounded mask, as a clip shows it.
        auto holder = std::make_shared<View>(Rect(0, 0, 210, 50));
        holder->layer().setMask(Path::roundedRect(Rect(0, 0, 80, 42), 6));
        auto plot = std::make_shared<WaveformPlotView>(c.frame);
        plot->setPeaks(peaks);
        holder->addSubview(plot);
        cairo_surface_t* bars = renderView(*holder, c.scale);
        holder->addSubview(std::make_shared<OutlineFill>(*plot));
        // Hiding stops the plot's own drawing, while OutlineFill still calls its draw() directly.
        plot->setHidden(true);
        cairo_surface_t* outline = renderView(*holder, c.scale);
        // Cairo quantises edge cover to 1/15 of a pixel row: up to 9 levels apart at the edges.
        const unsigned char* a = cairo_image_surface_get_data(bars);
        const unsigned char* b = cairo_image_surface_get_data(outline);
        size_t bytes = size_t(cairo_image_surface_get_stride(bars)) *
                       size_t(cairo_image_surface_get_height(bars));
        long inkA = 0, inkB = 0;
        int most = 0;
        for (size_t i = 0; i < bytes; ++i) {
            most = std::max(most, std::abs(int(a[i]) - int(b[i])));
            inkA += a[i], inkB += b[i];
        }
        EXPECT_LE(most, 9) << c.name;
        // The totals catch a small bias repeated over many pixels, which the limit of 9 each would
        // let through.
        EXPECT_NEAR(double(inkA) / double(inkB), 1, 0.005) << c.name;
        EXPECT_GT(inkB, 0) << c.name;
        cairo_surface_destroy(bars);
        cairo_surface_destroy(outline);
    }
}
