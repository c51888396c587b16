/*
 * Checks the scale ruler through its recorded drawing: tick lines, labels, the band's end, partial
 * redraws and the limits of the step. The step is the number of seconds in 10 points, and tests
 * set it before drawing. Drawing also updates totalStep to the number of labels just drawn, so a
 * recording has to come before that value is read.
 */
#include "EditAudio/ScaleRulerView.h"

#include "support/TempHome.h"
#include "support/ui/DrawnTexts.h"
#include "ui/Render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using ui::DrawingRecord;
using ui::Point;
using ui::Rect;
using ui::test::DrawnText;
using ui::test::drawnTexts;

namespace {

std::shared_ptr<ScaleRulerView> makeRuler(double step)
{
    // The frame's x of 15 does not show in the expected positions, because recordings use the
    // ruler's own coordinates, where the band starts at 0.
    auto ruler = std::make_shared<ScaleRulerView>(Rect(15, 0, 10000, 40));
    ruler->setTime_step(step);
    return ruler;
}

// The tick lines of one drawing: (x, bottom) of every line segment of the stroke.
std::vector<Point> tickEnds(const std::vector<DrawingRecord>& drawn)
{
    std::vector<Point> ends;
    for (auto& r : drawn) {
        if (r.kind != DrawingRecord::Kind::Stroke) continue;
        const auto& e = r.path.elements();
        // Starts at 1 because each line is checked against the element before it, which must be
        // the move to the top of the same tick.
        for (size_t i = 1; i < e.size(); ++i) {
            if (e[i].op != ui::Path::Op::Line) continue;
            EXPECT_EQ(e[i - 1].op, ui::Path::Op::Move);
            EXPECT_EQ(e[i - 1].p[0], (Point{e[i].p[0].x, 3})) << "ticks start at y 3";
            ends.push_back(e[i].p[0]);
        }
    }
    return ends;
}

// What one step should draw over 6000 points: ticks is 6000 / tickSpacing + 1 and labels is (ticks
// - 1) / 5 + 1. A spacing of 20 gives 301 ticks and 61 labels.
struct RulerCase
{
    double step;
    double tickSpacing;
    size_t ticks;
    double labels;
    std::vector<DrawnText> someLabels;
};

class ScaleRulerSteps : public ::testing::TestWithParam<RulerCase>
{
protected:
    TempHome home;
};

} // namespace

TEST_P(ScaleRulerSteps, DrawsTicksAndLabelsOfTheStep)
{
    const RulerCase& c = GetParam();
    auto ruler = makeRuler(c.step);
    auto drawn = ui::recordDrawing(*ruler);
    EXPECT_EQ(ruler->totalStep, c.labels);

    auto texts = drawnTexts(drawn);
    // Has to be fatal, since front() below needs at least one label.
    ASSERT_EQ(texts.size(), size_t(c.labels));
    EXPECT_EQ(texts.front(), (DrawnText{"0", {0, 18}})) << "second 0 is always a bare 0";
    for (auto& expected : c.someLabels)
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;

    auto ends = tickEnds(drawn);
    ASSERT_EQ(ends.size(), c.ticks);
    for (size_t k = 0; k < ends.size(); ++k) {
        ASSERT_EQ(ends[k].x, double(k) * c.tickSpacing);
        // Every fifth tick is labelled and 10 points long, the others 7.
        ASSERT_EQ(ends[k].y, k % 5 == 0 ? 13 : 10) << "tick " << k;
    }
    for (auto& t : texts)
        EXPECT_EQ(t.point.y, 18);
}

// Labels start 12 points left of their tick. At step 1, second 5 is at x 50 and its label at 38;
// at step 0.5 it is at x 100 and the label at 88; at step 10, second 400 is at x 400 and reads
// 06:40 at 388.
INSTANTIATE_TEST_SUITE_P(
    Steps, ScaleRulerSteps,
    ::testing::Values(
        RulerCase{1,
                  10,
                  601,
                  121,
                  {{"00:05", {38, 18}},
                   {"00:10", {88, 18}},
                   {"00:15", {138, 18}},
                   {"10:00", {5988, 18}}}},
        RulerCase{
            0.5, 20, 301, 61, {{"00:05", {88, 18}}, {"00:10", {188, 18}}, {"05:00", {5988, 18}}}},
        RulerCase{10,
                  10,
                  601,
                  121,
                  {{"00:50", {38, 18}}, {"06:40", {388, 18}}, {"01:40:00", {5988, 18}}}}));

TEST(ScaleRulerView, DrawsNothingPastTheBandsEnd)
{
    TempHome home;
    auto ruler = makeRuler(1);
    auto drawn = ui::recordDrawing(*ruler);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front().kind, DrawingRecord::Kind::Fill);
    // The band runs 5 points past the last tick at x 6000.
    EXPECT_EQ(drawn.front().path.bounds(), Rect(0, 0, 6005, 40)) << "the band";
    for (auto& r : drawn) {
        if (r.kind != DrawingRecord::Kind::Text) {
            EXPECT_LE(r.path.bounds().maxX(), 6005);
        }
    }
    for (auto& t : drawnTexts(drawn))
        EXPECT_LT(t.point.x, 6005);

    // Beyond the band there is nothing but the band's own fill.
    auto past = ui::recordDrawing(*ruler, Rect(6200, 0, 375, 40));
    // The part asked for starts at 6200, beyond the band's end at 6005, so ticks or labels would
    // show up here as extra records.
    ASSERT_EQ(past.size(), 1u);
    EXPECT_EQ(past[0].kind, DrawingRecord::Kind::Fill);
}

TEST(ScaleRulerView, DrawsOnlyThePartAskedFor)
{
    TempHome home;
    auto ruler = makeRuler(1);
    auto part = ui::recordDrawing(*ruler, Rect(1000, 0, 375, 40));
    auto texts = drawnTexts(part);
    // Labels from the one whose text reaches into the part to the last inside it.
    ASSERT_FALSE(texts.empty());
    // A label may start left of the part and still reach into it; 80 points are allowed for that.
    EXPECT_GE(texts.front().point.x, 1000 - 80);
    EXPECT_LE(texts.back().point.x, 1375);
    // Second 100 has its tick at x 1000, the part's left edge, while its label starts outside at
    // 988.
    EXPECT_NE(std::find(texts.begin(), texts.end(), DrawnText{"01:40", {988, 18}}), texts.end());
    // With labels 50 points apart, 375 points hold about eight; a full drawing would give 121.
    EXPECT_LE(texts.size(), 10u);
    // totalStep counts the labels of this partial drawing, not those of the whole ruler.
    EXPECT_EQ(ruler->totalStep, double(texts.size()));
    // The same labels as a full drawing puts there.
    auto all = drawnTexts(*ruler);
    for (auto& t : texts)
        EXPECT_NE(std::find(all.begin(), all.end(), t), all.end()) << t;
}

TEST(ScaleRulerView, StepStaysWithinTheZoomRange)
{
    TempHome home;
    struct
    {
        // Values beyond the range, infinities included, go to the nearer limit; NaN has no nearer
        // limit and gives 1, the step of a new ruler.
        double set, kept;
    } cases[] = {{0.5, 0.5},
                 {3, 3},
                 {10, 10},
                 {0, 0.5},
                 {0.001, 0.5},
                 {-4, 0.5},
                 {11, 10},
                 {std::numeric_limits<double>::infinity(), 10},
                 {-std::numeric_limits<double>::infinity(), 0.5},
                 {std::nan(""), 1}};
    for (auto c : cases) {
        // Starts from 7, which no case expects, so a setter that ignored its argument would fail.
        auto ruler = makeRuler(7);
        ruler->setTime_step(c.set);
        EXPECT_EQ(ruler->time_step(), c.kept) << c.set;
        // Every kept step draws a full ruler with a label on every fifth tick.
        ui::recordDrawing(*ruler);
        EXPECT_EQ(ruler->totalStep, c.kept < 1 ? 61 : 121) << c.set;
    }
    EXPECT_EQ(ScaleRulerView(Rect(0, 0, 100, 40)).time_step(), 1);
}
