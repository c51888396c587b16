#include "ui/plot/WaveformPlotView.h"

#include "support/TempHome.h"
#include "support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ui;

namespace {

// Every point of the outline has its mirror image about the middle line.
bool mirrored(const Path& path, double mid)
{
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
    for (auto c : {Case{10, 10}, Case{30, 15}, Case{60, 5}, Case{90, 0}})
        EXPECT_DOUBLE_EQ(plot->amplitudeAt(c.x), c.half) << c.x;
    auto recs = h.recordDrawing(*plot);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].kind, DrawingRecord::Kind::Fill);
    EXPECT_EQ(recs[0].color, Color::rgba(1, 0, 0));
    EXPECT_EQ(recs[0].path.bounds(), Rect(0, 5, 100, 30));
    EXPECT_TRUE(mirrored(recs[0].path, 20));

    plot->setGain(3); // louder than the view: held at its edges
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
