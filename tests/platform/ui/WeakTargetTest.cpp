#include "ui/WeakTarget.h"

#include "support/ui/UiHarness.h"
#include "ui/gestures/TapGestureRecognizer.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

struct Counter : View
{
    using View::View;
    int taps = 0;
    void tapped(GestureRecognizer&) { ++taps; }
};

} // namespace

TEST(WeakTarget, CallsTheViewWhileItLivesAndNeverKeepsItAlive)
{
    test::UiHarness h;
    auto v = make<Counter>(Rect(0, 0, 100, 100));
    auto tap = std::make_shared<TapGestureRecognizer>(weakTarget(*v, &Counter::tapped));
    v->addGestureRecognizer(tap);
    h.show(v);
    h.tap({50, 50});
    EXPECT_EQ(v->taps, 1);

    // The view's own recogniser does not keep it alive, and an action outliving its view
    // does nothing.
    auto action = weakTarget(*v, &Counter::tapped);
    std::weak_ptr<Counter> gone = v;
    v->removeFromSuperview();
    v.reset();
    EXPECT_TRUE(gone.expired());
    TapGestureRecognizer other;
    action(other);
}
