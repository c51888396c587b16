/*
 * Checks the shared loading and hint overlays, the spinner inside the loading overlay, the
 * yes-or-no alert and the length rule for name fields. VxCommonHud is used through static calls
 * and remembers the current loading overlay and the latest hint, so state passes from one call to
 * the next and could pass from one test to another. The tests therefore hide what they showed and
 * move the harness clock on instead of really waiting. Times are probed shortly before and after
 * the moment when something should change.
 */
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/IMPointLoadingView.h"

#include "support/TempHome.h"
#include "support/ui/ControllerHarness.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

struct Hud : ::testing::Test
{
    TempHome home;
    ui::test::UiHarness h;

    // Searches the whole harness, not just the remembered slots. An overlay that is still in the
    // tree but no longer showing isn't counted.
    size_t overlaysShown()
    {
        size_t n = 0;
        for (auto* v : h.findAll<ui::ProgressHud>())
            if (v->isShowing()) ++n;
        return n;
    }
    // Runs before the members are destroyed, so the harness clock still works. Five seconds exceed
    // the longest hint time of 3, which lets leftover overlays go before the next test.
    ~Hud() override
    {
        VxCommonHud::hideLoading();
        h.runClock(5);
    }
};

} // namespace

TEST_F(Hud, LoadingSlotHoldsOneOverlayWithItsOwnText)
{
    VxCommonHud::updateLoadingText("x"); // nothing shown: nothing happens
    VxCommonHud::hideLoading();
    EXPECT_EQ(overlaysShown(), 0u);

    VxCommonHud::showLoading("第一");
    // The second call replaces the first overlay. Its empty text turns into the default one and
    // does not keep the earlier text.
    VxCommonHud::showLoading("");
    EXPECT_EQ(overlaysShown(), 1u);
    auto hud = VxCommonHud::loadingHud();
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->label().text(), "加载中...");
    EXPECT_TRUE(hud->square);
    auto spinner = std::dynamic_pointer_cast<IMPointLoadingView>(hud->customView());
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->animationTimer);

    VxCommonHud::updateLoadingText("42%");
    EXPECT_EQ(hud->label().text(), "42%");
    // Hiding empties the slot and stops the spinner's timer at once, while the overlay itself may
    // take up to a second to leave its parent. The local pointer keeps it alive for that last
    // check.
    VxCommonHud::hideLoading();
    EXPECT_FALSE(VxCommonHud::loadingHud());
    EXPECT_FALSE(spinner->animationTimer);
    h.runClock(1);
    EXPECT_FALSE(hud->superview());
}

TEST_F(Hud, TipReplacesTheLoadingOverlayForOneAndAHalfSeconds)
{
    VxCommonHud::showLoading("busy");
    VxCommonHud::showTipsHint("请输入有效的名字");
    EXPECT_FALSE(VxCommonHud::loadingHud());
    auto tip = VxCommonHud::hintHud();
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->detailsLabel().text(), "请输入有效的名字");
    EXPECT_FALSE(tip->customView());
    // Probes on both sides of 1.5 s: still there at 1.4, gone by 2.4.
    h.runClock(1.4);
    EXPECT_TRUE(tip->superview());
    h.runClock(1);
    EXPECT_FALSE(tip->superview());
    EXPECT_EQ(overlaysShown(), 0u);
}

TEST_F(Hud, HintsStayAtMostThreeSecondsThenCompleteOnce)
{
    struct Case
    {
        float time;
        double gone;
    };
    // A requested 10 s is cut to 3, while 1 s is below the limit and stays as it is.
    for (auto c : {Case{10, 3}, Case{1, 1}}) {
        int completions = 0;
        VxCommonHud::showFailedHint(
            "", [&] { ++completions; }, c.time);
        auto hint = VxCommonHud::hintHud();
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->detailsLabel().text(), "刷新失败");
        // Stops 0.05 s early, at 2.95 or 0.95, to show that neither the removal nor the completion
        // comes too soon.
        h.runClock(c.gone - 0.05);
        EXPECT_TRUE(hint->superview()) << c.time;
        EXPECT_EQ(completions, 0);
        h.runClock(1);
        EXPECT_FALSE(hint->superview());
        EXPECT_EQ(completions, 1);
        // The extra time would expose a second completion from a timer left running.
        h.runClock(5);
        EXPECT_EQ(completions, 1);
    }
}

TEST_F(Hud, SucceedHintShowsItsIconAndDefaultText)
{
    VxCommonHud::showSucceedHint(std::nullopt, nullptr);
    auto hint = VxCommonHud::hintHud();
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->detailsLabel().text(), "刷新成功");
    auto icon = std::dynamic_pointer_cast<ui::ImageView>(hint->customView());
    ASSERT_TRUE(icon && icon->image());
    // An earlier hint is not hidden by a new one; it leaves on its own timer.
    VxCommonHud::showTipsHint("next");
    // The slot points to the newest hint, so the older one is followed through the local pointer
    // from here on.
    EXPECT_NE(VxCommonHud::hintHud(), hint);
    EXPECT_TRUE(hint->superview());
    h.runClock(3.5);
    EXPECT_FALSE(hint->superview());
}

TEST(PointLoading, TurnsInEightStepsAndWrapsToZero)
{
    TempHome home;
    ui::test::UiHarness h;
    auto spinner = IMPointLoadingView::viewWithPointLoading();
    ASSERT_TRUE(spinner->image());
    spinner->startAnimating(); // first step at once, then one every 0.1 s
    EXPECT_FALSE(spinner->isHidden());
    EXPECT_NEAR(spinner->angle, std::numbers::pi / 4, 1e-12);
    // Stopping between two ticks avoids a tie with the timer. Six ticks in 0.65 s on top of the
    // first step make 7 * 45 degrees; the next tick completes the turn.
    h.runClock(0.65);
    EXPECT_NEAR(spinner->angle, 7 * std::numbers::pi / 4, 1e-12);
    h.runClock(0.1);
    // Compared exactly: the angle is set back to 0 and doesn't run on to a full turn, so rounding
    // errors can't build up.
    EXPECT_EQ(spinner->angle, 0);
    h.runClock(0.1);
    EXPECT_NEAR(spinner->angle, std::numbers::pi / 4, 1e-12);
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    h.runClock(1);
    // The angle stays where it stopped, which shows that the timer is dead and that stopping
    // doesn't reset the turn.
    EXPECT_NEAR(spinner->angle, std::numbers::pi / 4, 1e-12);
}

// The spinner keeps its picture's 36-point size at every step of its turn, however often the
// overlay is laid out (the download pages rewrite the text as the percentage grows).
TEST(LoadingOverlay, SpinnerKeepsItsSizeWhileTurningAndTheTextChanges)
{
    for (const auto& profile : {ui::DeviceProfile::notchedPhone(), ui::DeviceProfile::tablet()}) {
        TempHome home;
        ui::test::ControllerHarness h(profile);
        VxCommonHud::showLoading("0%");
        auto hud = VxCommonHud::loadingHud();
        ASSERT_TRUE(hud);
        auto spinner = std::dynamic_pointer_cast<IMPointLoadingView>(hud->customView());
        ASSERT_TRUE(spinner);
        hud->layoutIfNeeded();
        // The size with the shortest text, "0%", is the reference. The text grows to "90%" (15 *
        // 6) and must not widen the box.
        const ui::Size bezel = hud->bezel().frame().size;
        EXPECT_LT(bezel.width, 120) << profile.name;
        // Sixteen steps of 0.1 s take the spinner through two full turns, so both the slanted and
        // the upright positions are measured.
        for (int step = 0; step < 16; ++step) {
            VxCommonHud::updateLoadingText(std::to_string(step * 6) + "%");
            hud->layoutIfNeeded();
            // Bounds give the size before any turn; a 36-point square turned by 45 degrees spans
            // about 51 points.
            const ui::Size size = spinner->bounds().size;
            EXPECT_EQ(size.width, 36) << profile.name << ", step " << step;
            EXPECT_EQ(size.height, 36) << profile.name << ", step " << step;
            EXPECT_DOUBLE_EQ(spinner->center().x, hud->bezel().bounds().midX()) << profile.name;
            EXPECT_EQ(hud->bezel().frame().size, bezel) << profile.name << ", step " << step;
            h.runClock(0.1);
        }
        // The slot would outlast this round's harness, so it is emptied before the next device
        // profile starts.
        VxCommonHud::hideLoading();
        h.runClock(1);
    }
}

TEST(YesOrNoAlert, EmptyTitleTakesTheMessageAndAnswersWithIndexAndTitle)
{
    TempHome home;
    ui::test::ControllerHarness h;
    h.setRoot(std::make_shared<ui::ViewController>());
    std::vector<std::pair<int, std::string>> answers;
    VxCommonHud::showYesOrNoAlertView(
        "Yes", "No", "", "Leave now?",
        [&](int i, const std::string& t) { answers.emplace_back(i, t); });
    h.settle();
    ASSERT_TRUE(h.alert());
    EXPECT_EQ(h.alert()->alertTitle(), "Leave now?");
    EXPECT_EQ(h.alert()->message(), "");
    // The titles are listed with "No" first although "Yes" is the first argument. The answer's
    // index 1 matches this listed order.
    EXPECT_EQ(h.alertButtonTitles(), (std::vector<std::string>{"No", "Yes"}));
    ASSERT_TRUE(h.tapAlertButton("Yes"));
    h.settle();
    EXPECT_EQ(answers, (std::vector<std::pair<int, std::string>>{{1, "Yes"}}));
}

TEST(NameField, TaggedFieldRefusesEditsFromPositionTen)
{
    TempHome home;
    auto field = std::make_shared<ui::TextField>();
    struct Case
    {
        long tag;
        size_t at;
        bool allowed;
    };
    // The field's text is never set, so the position of the edit decides, not the length of the
    // text. Position 9 is the last one allowed, and a field with another tag has no limit.
    for (auto c : {Case{12345, 9, true}, Case{12345, 10, false}, Case{12345, 30, false},
                   Case{1, 10, true}}) {
        field->setTag(c.tag);
        EXPECT_EQ(VxCommonHud::textFieldShouldChange(*field, {c.at, 0}, "x"), c.allowed);
    }
}
