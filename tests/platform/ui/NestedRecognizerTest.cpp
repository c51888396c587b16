// Recognisers of one kind nested in each other, as a timeline nests them: a block inside a
// clip inside a lane inside a horizontal scroll view.
#include "support/TempHome.h"
#include "support/ui/UiHarness.h"
#include "ui/Constraint.h"
#include "ui/Render.h"
#include "ui/gestures/TapGestureRecognizer.h"
#include "ui/gestures/PanGestureRecognizer.h"
#include "ui/scroll/ScrollView.h"

#include <gtest/gtest.h>

#include <cairo.h>

using namespace ui;

namespace {

struct Nest : ::testing::Test
{
    TempHome home;
    test::UiHarness h;
    std::shared_ptr<ScrollView> scroll = std::make_shared<ScrollView>(Rect(0, 0, 300, 200));
    std::shared_ptr<View> lane = std::make_shared<View>(Rect(0, 50, 2000, 100));
    std::shared_ptr<View> clip = std::make_shared<View>(Rect(100, 0, 150, 100));
    std::shared_ptr<View> block = std::make_shared<View>(Rect(0, 0, 21, 21));
    std::vector<std::string> log;

    Nest()
    {
        scroll->setContentSize({2000, 200});
        h.show(scroll);
        scroll->addSubview(lane);
        lane->addSubview(clip);
        clip->addSubview(block);
    }
    template <typename G> void attach(View& v, const std::string& name)
    {
        v.addGestureRecognizer(std::make_shared<G>([this, name](GestureRecognizer& g) {
            if (g.state() == GestureState::Began || g.state() == GestureState::Ended)
                log.push_back(name);
        }));
    }
    std::string heard()
    {
        std::string s;
        for (auto& e : log)
            s += (s.empty() ? "" : " ") + e;
        log.clear();
        return s;
    }
};

} // namespace

TEST_F(Nest, TheDeepestRecogniserOfAKindWins)
{
    attach<PanGestureRecognizer>(*block, "block");
    attach<PanGestureRecognizer>(*clip, "clip");
    attach<TapGestureRecognizer>(*clip, "clip-tap");
    attach<TapGestureRecognizer>(*lane, "lane-tap");
    attach<TapGestureRecognizer>(*scroll, "canvas-tap");

    struct Case
    {
        Point from, to;
        const char* heard;
    };
    // Window points: the clip spans x 100...250 and y 50...150, its block the top-left 21.
    for (auto c : {
             Case{{110, 60}, {160, 60}, "block block"}, // horizontal, the scroll direction
             Case{{200, 100}, {260, 100}, "clip clip"}, // beats the scroll view
             Case{{200, 100}, {200, 100}, "clip-tap"},  // a tap on the clip
             Case{{50, 100}, {50, 100}, "lane-tap"},    // on the lane outside the clip
             Case{{50, 180}, {50, 180}, "canvas-tap"},  // below the lane
         }) {
        h.drag(c.from, c.to);
        h.runClock(0.1);
        EXPECT_EQ(heard(), c.heard) << c.from.x << "," << c.from.y;
    }
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0})); // never scrolled
    h.drag({50, 100}, {0, 100});                     // outside the clips the scroll view drags
    EXPECT_EQ(scroll->contentOffset().x, 50);        // its translation counts the slop
}

// A pan reports where the finger is in any view, also in the view it moves; it begins at the
// touch-down point once the finger moved beyond kTouchSlop, and that move is its first change.
TEST_F(Nest, PanLocationFollowsTheFingerWhileItsViewMoves)
{
    std::vector<double> inLane, inClip;
    clip->addGestureRecognizer(std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        inLane.push_back(g.locationIn(lane.get()).x);
        inClip.push_back(g.locationIn(clip.get()).x);
        Rect f = clip->frame();
        f.origin.x += 5; // the view moves under the finger
        clip->setFrame(f);
    }));
    h.touchDown({200, 100});
    h.touchMove({209, 100}); // within the slop: nothing yet
    h.touchMove({211, 100}); // began at 200, changed at 211
    h.touchMove({251, 100});
    h.touchUp({251, 100});
    EXPECT_EQ(inLane, (std::vector<double>{200, 211, 251, 251}));
    EXPECT_EQ(inClip, (std::vector<double>{100, 106, 141, 136}));
}

TEST_F(Nest, ConstraintCentredSubviewStaysCentredWhenTheParentIsResizedInCode)
{
    auto head = std::make_shared<View>(Rect(0, 0, 10, 10));
    block->setFrame({0, 0, 30, 30});
    block->addSubview(head);
    head->makeConstraints([&](ConstraintMaker& m) {
        m.size().equalTo(Size{10, 10});
        m.center().equalToSuperview();
    });
    for (Rect f : {Rect(0, 0, 30, 30), Rect(40, 5, 30, 80), Rect(40, 5, 50, 20)}) {
        block->setFrame(f);
        h.runClock(0.05);
        block->layoutIfNeeded();
        EXPECT_EQ(head->center(), (Point{f.width() / 2, f.height() / 2})) << f.height();
    }
}

// zPosition orders drawing only; hit-testing follows the subview order.
TEST_F(Nest, ZPositionDrawsOnTopButHitTestingFollowsSubviewOrder)
{
    auto high = std::make_shared<View>(Rect(0, 0, 50, 50));
    auto low = std::make_shared<View>(Rect(0, 0, 50, 50));
    high->setBackgroundColor(Color::rgba(1, 0, 0));
    low->setBackgroundColor(Color::rgba(0, 0, 1));
    high->layer().setZPosition(999);
    clip->addSubview(high);
    clip->addSubview(low); // later in the order, lower in depth
    EXPECT_EQ(clip->hitTest({10, 10}), low.get());
    cairo_surface_t* s = renderView(*clip, 2);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    EXPECT_EQ(px[20 * cairo_image_surface_get_stride(s) / 4 + 20] & 0xffffff, 0xff0000u);
    cairo_surface_destroy(s);
}

// A mask path set again after a relayout clips to the new bounds.
TEST_F(Nest, MaskPathSetAfterRelayoutClipsToTheNewBounds)
{
    clip->setBackgroundColor(Color::rgba(0, 1, 0));
    clip->layer().setMask(Path::roundedRect(clip->bounds(), 4, 4, 4, 4));
    clip->setFrame({100, 0, 300, 100});
    clip->layer().setMask(Path::roundedRect(clip->bounds(), 4, 4, 4, 4));
    cairo_surface_t* s = renderView(*clip, 2);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    int stride = cairo_image_surface_get_stride(s) / 4;
    EXPECT_EQ(px[100 * stride + 500] >> 24, 0xffu); // inside the wider outline
    EXPECT_EQ(px[0] >> 24, 0u);                     // a rounded corner
    cairo_surface_destroy(s);
}
