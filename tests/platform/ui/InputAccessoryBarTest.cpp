/*
 * Follows a bar through one editing session: outside the window until its text view is tapped,
 * along the bottom edge and topmost while editing, and gone again once its own button ends the
 * editing.
 */
#include "ui/text/InputAccessoryBar.h"
#include "support/ui/UiHarness.h"
#include "ui/Button.h"
#include "ui/text/TextView.h"

#include <gtest/gtest.h>

using namespace ui;

TEST(InputAccessoryBar, StandsAtTheWindowBottomWhileItsTextViewEditsAndItsButtonActs)
{
    test::UiHarness h;
    auto tv = make<TextView>(Rect(20, 100, 300, 120));
    int taps = 0;
    auto bar = make<InputAccessoryBar>("Done", [&] {
        ++taps;
        (void)tv->resignFirstResponder();
    });
    tv->inputAccessoryView = bar;
    h.show(tv);
    EXPECT_EQ(bar->superview(), nullptr);

    h.tap(*tv);
    ASSERT_TRUE(tv->isEditing());
    ASSERT_EQ(bar->superview(), &h.window());
    const Rect w = h.window().bounds();
    EXPECT_EQ(bar->frame(), Rect(0, w.height() - InputAccessoryBar::kHeight, w.width(),
                                 InputAccessoryBar::kHeight));
    EXPECT_EQ(h.window().subviews().back(), bar);
    // The button gets its place during layout, so layout is forced before its frame is read.
    h.window().layoutIfNeeded();
    EXPECT_NEAR(bar->button().frame().maxX(), w.width() - 8, 0.5); // flexible space first

    h.tap(bar->button());
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(tv->isEditing());
    EXPECT_EQ(bar->superview(), nullptr);
}
