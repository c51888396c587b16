/*
 * Lays out small view trees through constraints and compares the resulting frames with sums worked
 * out by hand. Each test shows a host view in a UiHarness, ties its subviews with makeConstraints
 * and calls layoutIfNeeded on the window before reading a frame. Changed constraints, texts or
 * host sizes likewise show in the frames after the next layout. Frames are relative to the
 * superview, so the host's own origin does not enter the sums.
 */
#include "support/ui/UiHarness.h"
#include "ui/Constraint.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <gtest/gtest.h>

using namespace ui;

TEST(Constraints, ChainOfViewsBuiltInCode)
{
    // An empty-state view: icon, hint below it, button below that, all centred.
    test::UiHarness h;
    auto host = std::make_shared<View>(Rect(20, 100, 335, 300));
    h.show(host);
    auto icon = std::make_shared<ImageView>();
    auto hint = std::make_shared<Label>();
    auto action = std::make_shared<View>();
    host->addSubview(icon);
    host->addSubview(hint);
    host->addSubview(action);
    icon->makeConstraints([&](ConstraintMaker& m) {
        m.top().equalToSuperview().offset(135);
        m.centerX().equalToSuperview();
        m.width().equalTo(262);
        m.height().equalTo(0);
    });
    hint->makeConstraints([&](ConstraintMaker& m) {
        m.top().equalTo(bottomOf(icon)).offset(36);
        m.centerX().equalToSuperview();
        m.height().equalTo(21);
        m.width().equalTo(375 - 30);
    });
    action->makeConstraints([&](ConstraintMaker& m) {
        m.centerX().equalToSuperview();
        m.top().equalTo(bottomOf(hint)).offset(10);
        m.size().equalTo(Size{50, 25});
    });
    h.window().layoutIfNeeded();
    // The host is 335 wide, so its centre is 167.5 and the left edge is 167.5 - 262 / 2 = 36.5.
    EXPECT_EQ(icon->frame(), Rect(36.5, 135, 262, 0));
    // Wider than the host, so centring gives a negative x: 167.5 - 172.5 = -5. The top is the
    // icon's bottom plus the offset: 135 + 0 + 36 = 171.
    EXPECT_EQ(hint->frame(), Rect(-5, 171, 345, 21));
    EXPECT_EQ(action->frame(), Rect(142.5, 202, 50, 25));

    // Update changes the constant of the same tie; remake starts over.
    hint->updateConstraints([&](ConstraintMaker& m) { m.top().equalTo(bottomOf(icon)).offset(40); });
    h.window().layoutIfNeeded();
    EXPECT_EQ(hint->frame().y(), 175);
    // The button follows though its own constraints were not touched: 175 + 21 + 10 = 206.
    EXPECT_EQ(action->frame().y(), 206);
    // Still top, centerX, height and width; a fifth would mean that the update had added a second
    // top tie.
    EXPECT_EQ(hint->constraints().size(), 4u);
    icon->remakeConstraints([&](ConstraintMaker& m) {
        m.edges().equalToSuperview().inset(10);
    });
    h.window().layoutIfNeeded();
    // The old 262 by 0 size is gone: an inset of 10 on each side leaves 335 - 20 by 300 - 20.
    EXPECT_EQ(icon->frame(), Rect(10, 10, 315, 280));
}

TEST(Constraints, IntrinsicSizesFillWhatConstraintsLeaveOpen)
{
    test::UiHarness h;
    auto host = std::make_shared<View>(Rect(0, 0, 300, 40));
    h.show(host);
    auto arrow = std::make_shared<ImageView>(Image::fromSurface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 14)));
    auto label = std::make_shared<Label>();
    label->setText("Show all");
    label->setFont(Font::named("PingFangSC-Regular", 13));
    host->addSubview(arrow);
    host->addSubview(label);
    arrow->makeConstraints([&](ConstraintMaker& m) {
        m.centerY().equalToSuperview();
        m.right().equalToSuperview();
    });
    label->makeConstraints([&](ConstraintMaker& m) {
        m.centerY().equalToSuperview();
        m.right().equalTo(leftOf(arrow)).offset(-10);
    });
    h.window().layoutIfNeeded();
    // No size was constrained, so the image's 8 by 14 is used: x = 300 - 8 and y = (40 - 14) / 2.
    EXPECT_EQ(arrow->frame(), Rect(292, 13, 8, 14));
    Size natural = label->intrinsicContentSize();
    EXPECT_GT(natural.width, 30);
    // The right edge sits 10 left of the arrow, at 292 - 10 = 282, and the label extends leftwards
    // from there by its natural width.
    EXPECT_EQ(label->frame(), Rect(282 - natural.width, 20 - natural.height / 2, natural.width,
                                   natural.height));
    // A longer text moves the label left at the next layout.
    label->setText("Show everything");
    h.window().layoutIfNeeded();
    EXPECT_LT(label->frame().x(), 282 - natural.width);
    EXPECT_EQ(label->frame().maxX(), 282);
}

TEST(Constraints, MultipliersRelationsAndHandSetFrames)
{
    test::UiHarness h;
    auto host = std::make_shared<View>(Rect(0, 0, 200, 100));
    h.show(host);
    auto half = std::make_shared<View>();
    auto capped = std::make_shared<View>(Rect(0, 0, 500, 10));
    auto byHand = std::make_shared<View>(Rect(1, 2, 3, 4));
    host->addSubview(half);
    host->addSubview(capped);
    host->addSubview(byHand);
    half->makeConstraints([&](ConstraintMaker& m) {
        m.left().top().equalToSuperview();
        m.width().equalTo(widthOf(host)).multipliedBy(0.5);
        m.height().equalTo(heightOf(host)).dividedBy(4);
    });
    capped->makeConstraints([&](ConstraintMaker& m) {
        m.left().equalTo(rightOf(half));
        // The width of 500 set by hand breaks this upper limit, so layout brings it down to 60.
        m.width().lessThanOrEqualTo(60);
    });
    h.window().layoutIfNeeded();
    EXPECT_EQ(half->frame(), Rect(0, 0, 100, 25));
    EXPECT_EQ(capped->frame(), Rect(100, 0, 60, 10)); // vertical axis kept as set by hand
    // A view without constraints keeps its frame through layout.
    EXPECT_EQ(byHand->frame(), Rect(1, 2, 3, 4));
    host->setFrame(Rect(0, 0, 400, 100));
    h.window().layoutIfNeeded();
    EXPECT_EQ(half->frame(), Rect(0, 0, 200, 25));
    // Twice the host width doubles half to 200, and capped moves along with its right edge.
    EXPECT_EQ(capped->frame().x(), 200);
}
