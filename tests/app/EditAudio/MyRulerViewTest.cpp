/*
 * Records the ruler's drawing operations and checks the band, the tick stroke and the labels with
 * their positions. One test takes the default scale in both themes; the other sets widths, times
 * and scales that allow no ticks and expects the band with a step count of zero.
 */
#include "EditAudio/MyRulerView.h"

#include "foundation/UserDefaults.h"
#include "support/TempHome.h"
#include "support/ui/DrawnTexts.h"
#include "ui/Render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using ui::DrawingRecord;
using ui::Rect;
using ui::test::DrawnText;
using ui::test::drawnTexts;

TEST(MyRulerView, LabelsEveryFifthTickWithTheTimeItStandsFor)
{
    TempHome home;
    auto ruler = std::make_shared<MyRulerView>(Rect(0, 0, 300, 50));
    auto drawn = ui::recordDrawing(*ruler);
    EXPECT_EQ(ruler->oneWidthSecond, 1000);
    auto texts = drawnTexts(drawn);
    // 600 ticks, 10 points apart, with a label on every fifth: 600 / 5 = 120.
    ASSERT_EQ(texts.size(), 120u) << "ticks from x 5 to 5995";
    EXPECT_EQ(texts[0], (DrawnText{"0.00s", {0, 18}}));
    // The second label belongs to the tick at x 5 + 50 = 55 and starts 12 points left of it; 1000
    // s read as 16:40.00.
    EXPECT_EQ(texts[1], (DrawnText{"16:40.00", {43, 18}}));
    EXPECT_EQ(texts[2], (DrawnText{"33:20.00", {93, 18}}));
    EXPECT_EQ(ruler->totalStep, 120);

    // The band is the rectangle up to endPoint + 5, in light mode white at alpha 0.1.
    ASSERT_EQ(drawn.front().kind, DrawingRecord::Kind::Fill);
    EXPECT_EQ(drawn.front().path.bounds(), Rect(0, 0, 6005, 50));
    EXPECT_NEAR(drawn.front().color.alpha, 0.1, 1e-9);
    EXPECT_EQ(drawn.front().color.red, 1);
    const DrawingRecord& ticks = drawn.back();
    ASSERT_EQ(ticks.kind, DrawingRecord::Kind::Stroke);
    EXPECT_EQ(ticks.path.bounds(), Rect(5, 3, 5990, 10)) << "y 3 to 13 at most";

    // The same ruler is drawn again without being told of the change, so the theme has to be read
    // while drawing.
    fnd::UserDefaults::standard().setBool("VxBlacked", true);
    auto dark = ui::recordDrawing(*ruler);
    EXPECT_EQ(dark.front().color.red, 0);
    EXPECT_EQ(dark[1].color, ui::Color::fromHex("999999"));
    fnd::UserDefaults::standard().removeObject("VxBlacked");

    EXPECT_EQ(MyRulerView::tickLabel(59.5), "59.50s");
    // Seconds after a minute are not padded: 61.25 s is 1 minute and 1.25 s.
    EXPECT_EQ(MyRulerView::tickLabel(61.25), "1:1.25");
}

TEST(MyRulerView, WithoutAScaleDrawsOnlyTheBand)
{
    TempHome home;
    const double inf = std::numeric_limits<double>::infinity();
    struct
    {
        double width, totalTime, endPoint, scale;
    } cases[] = {{0, 6000, 6000, 1},   {300, inf, 6000, 1},  {300, std::nan(""), 6000, 1},
                 {300, 6000, 4, 1},    {300, 6000, inf, 1},  {300, 6000, 6000, 0},
                 {-10, 6000, 6000, 1}, {300, 6000, 6000, -1}};
    for (auto& c : cases) {
        auto ruler = std::make_shared<MyRulerView>(Rect(0, 0, c.width, 50));
        ruler->totalTime = c.totalTime;
        ruler->endPoint = c.endPoint;
        ruler->pad = c.scale * 10;
        auto drawn = ui::recordDrawing(*ruler);
        ASSERT_FALSE(drawn.empty());
        // Record 0 is the band; a stroke or a text among the later records would mean ticks or
        // labels were drawn.
        for (size_t i = 1; i < drawn.size(); ++i)
            EXPECT_EQ(drawn[i].kind, DrawingRecord::Kind::Fill) << c.width << " " << c.totalTime;
        EXPECT_EQ(ruler->totalStep, 0);
    }
}
