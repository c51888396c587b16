/*
 * Drives the sample screen as a user would: types Chinese text into its field, ends editing with
 * Return, then drags its list.
 */
#include "support/TempHome.h"
#include "support/ui/UiHarness.h"
#include "ui/sample/SampleInputViews.h"
#include "ui/sample/SampleScreen.h"
#include "ui/scroll/TableView.h"
#include "ui/text/TextField.h"

#include <gtest/gtest.h>

using namespace ui;

TEST(SampleScreen, FieldTakesChineseTextAndTheListScrolls)
{
    TempHome home;
    test::UiHarness h;
    h.show(makeSampleScreen(h.window().bounds()));
    auto* field = h.window().viewWithTag<TextField>(SampleTextField);
    auto* list = h.window().viewWithTag<TableView>(SampleList);
    // Stops here if a lookup came back null, since both are dereferenced below.
    ASSERT_TRUE(field && list);
    h.tap(*field);
    h.type("我的项目");
    h.key(Key::Return);
    EXPECT_EQ(field->text(), "我的项目");
    EXPECT_FALSE(field->isFirstResponder());

    Point c = h.centerOf(*list);
    h.drag(c, {c.x, c.y - 150});
    // The offset equals the whole drag, with no slop taken off.
    EXPECT_EQ(list->contentOffset().y, 150);
    ASSERT_TRUE(list->cellForRow({0, 5}));
    EXPECT_TRUE(h.savePng(home.path / "sample-input.png"));
}
