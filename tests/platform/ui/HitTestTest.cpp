/*
 * Builds one fixed tree of overlapping, hidden, faded, rotated and scrolled views in a harness
 * window, then asks the window which view a touch at a given point lands on. Views are told apart
 * by their tags, so a table row needs just a point and a number. The two tests that use the tree
 * construct their own copy, so flags switched on in one do not reach the other. The last test
 * leaves the tree out and checks how plain subviews and screen views stack.
 */
#include "support/ui/UiHarness.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace ui;

namespace {

// A small screen whose views each show one hit-testing rule; every view is tagged.
struct Screen
{
    test::UiHarness h;
    std::shared_ptr<View> add(View& parent, Rect frame, long tag)
    {
        auto v = std::make_shared<View>(frame);
        v->setTag(tag);
        parent.addSubview(v);
        return v;
    }
    Screen()
    {
        Window& w = h.window();
        auto a = add(w, {0, 0, 200, 200}, 1);
        add(*a, {50, 50, 100, 100}, 2);
        add(*a, {100, 100, 100, 100}, 3);          // above 2 where they overlap
        add(*a, {150, 0, 100, 40}, 4);             // sticks out of 1 to the right
        add(w, {0, 300, 100, 100}, 10)->setHidden(true);
        // Close to zero but not zero: the table shows that such a faint view already lets touches
        // through.
        add(w, {100, 300, 100, 100}, 11)->setAlpha(0.005);
        auto off = add(w, {200, 300, 100, 100}, 12);
        off->setUserInteractionEnabled(false);
        // Interactive itself, yet the point (210, 310) inside it is expected to reach the window:
        // switching interaction off in a parent closes its whole subtree.
        add(*off, {0, 0, 50, 50}, 13);
        auto low = add(w, {0, 500, 100, 100}, 20);  // drawn on top, still below for touches
        low->layer().setZPosition(999);
        // Shares x 50 to 100 with view 20, so (60, 550) tests the overlap and (10, 550) tests 20
        // alone.
        add(w, {50, 500, 100, 100}, 21);
        auto label = std::make_shared<Label>(Rect(200, 500, 100, 50));
        label->setTag(30);
        w.addSubview(label);
        auto image = std::make_shared<ImageView>(Rect(200, 550, 100, 50));
        image->setTag(31);
        w.addSubview(image);
        auto button = std::make_shared<Button>(Rect(0, 650, 100, 40));
        button->setTag(40);
        button->setEnabled(false);
        w.addSubview(button);
        // The centre is (300, 660), so after the turn the view covers x 290 to 310 and y 610 to
        // 710. The point (300, 620) is inside only after the turn, (255, 660) only before it.
        auto turned = add(w, {250, 650, 100, 20}, 50); // rotated a quarter turn about its centre
        turned->setTransform(Transform::rotation(std::numbers::pi / 2));
        auto scroller = add(w, {0, 720, 100, 50}, 60); // content scrolled 100 to the left
        // A bounds origin of 100 turns the window point (20, 740) into (120, 20), inside view 61,
        // and (70, 740) into (170, 20), past its right edge.
        scroller->setBounds(Rect(100, 0, 100, 50));
        add(*scroller, {100, 0, 50, 50}, 61);
    }
};

} // namespace

TEST(HitTest, FollowsSubviewOrderAndSkipsWhatCannotTakeTouches)
{
    Screen s;
    struct Case
    {
        const char* what;
        Point p;
        long expected; // 0: the window itself
    };
    const Case cases[] = {
        {"parent outside children", {10, 10}, 1},
        {"child", {60, 60}, 2},
        {"later sibling wins the overlap", {120, 120}, 3},
        {"child inside the parent's bounds", {160, 20}, 4},
        {"child part outside the parent's bounds", {220, 20}, 0},
        {"hidden view", {50, 350}, 0},
        {"nearly transparent view", {150, 350}, 0},
        {"non-interactive view's child", {210, 310}, 0},
        {"z-position does not change hit order", {60, 550}, 21},
        {"z-position view where alone", {10, 550}, 20},
        {"label takes no touches", {250, 520}, 0},
        {"image view takes no touches", {250, 570}, 0},
        {"disabled button", {50, 670}, 0},
        {"rotated view, inside after rotation", {300, 620}, 50},
        {"rotated view, outside after rotation", {255, 660}, 0},
        {"scrolled content", {20, 740}, 61},
        {"scrolled content's empty part", {70, 740}, 60},
    };
    for (const auto& c : cases) {
        View* hit = s.h.window().hitTest(c.p);
        // No row expects -1, so a null result fails with its row's name instead of crashing.
        long tag = hit == &s.h.window() ? 0 : (hit ? hit->tag() : -1);
        EXPECT_EQ(tag, c.expected) << c.what;
    }
}

TEST(HitTest, EnabledLabelsAndImageViewsTakeTouches)
{
    Screen s;
    // The same two points give the window in the table above; this flag is the only difference.
    s.h.findByTag(30)->setUserInteractionEnabled(true);
    s.h.findByTag(31)->setUserInteractionEnabled(true);
    EXPECT_EQ(s.h.window().hitTest({250, 520})->tag(), 30);
    EXPECT_EQ(s.h.window().hitTest({250, 570})->tag(), 31);
}

TEST(HitTest, ViewsAddedToTheWindowLieAboveScreens)
{
    test::UiHarness h;
    // Added before both screens, yet expected to stay above them.
    auto overlay = std::make_shared<View>(Rect(0, 0, 375, 812));
    overlay->setTag(1);
    h.window().addSubview(overlay);
    auto screen = std::make_shared<View>(Rect(0, 0, 375, 812));
    screen->setTag(2);
    h.window().addScreenView(screen);
    auto second = std::make_shared<View>(Rect(0, 0, 375, 812));
    second->setTag(3);
    h.window().addScreenView(second);
    EXPECT_EQ(h.window().hitTest({10, 10})->tag(), 1);
    overlay->removeFromSuperview();
    EXPECT_EQ(h.window().hitTest({10, 10})->tag(), 3);
    ASSERT_EQ(h.window().subviews().size(), 2u);
    EXPECT_EQ(h.window().subviews()[0]->tag(), 2);
}
