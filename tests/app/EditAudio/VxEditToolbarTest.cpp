/*
 * Tests a toolbar with a scrolling row of feature buttons and an arrow that scrolls the row
 * onwards. Touches enter at the window, so they pass through hit testing to a button, and the
 * chosen feature travels through the toolbar to its delegate, which records it. Disabled features
 * must stop before the delegate. The tests also fix the layout arithmetic, the caption colours and
 * the arrow's scroll targets and animation.
 */
#include "EditAudio/VxEditToolbar.h"
#include "EditAudio/VxFeatureView.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Model/VxEditType.h"

#include "foundation/Clock.h"
#include "foundation/UserDefaults.h"
#include "support/LocalizedTexts.h"
#include "support/TempHome.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Text.h"
#include "ui/Window.h"
#include "ui/scroll/ScrollView.h"

#include <gtest/gtest.h>

using ui::Rect;

namespace {

// Stands in for the screen behind the toolbar. It keeps the raw std::any values, so a test can
// count deliveries whatever type they hold.
struct Screen : VxCellDelegate
{
    std::vector<std::any> received;
    void transfer(const std::any& e) override { received.push_back(e); }
};

struct FeatureBar : ::testing::Test
{
    TempHome home;
    LocalizedTexts localized;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<VxEditToolbar> bar;
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();

    FeatureBar()
    {
        bar = ui::make<VxEditToolbar>(Rect(0, 700, 375, 65));
        bar->delegate = screen;
        window->addSubview(bar);
        window->layoutIfNeeded();
    }
    // Arrow taps start animations in the Animator, which is shared beyond this fixture. The
    // destructor body runs before the members are destroyed, so the animations end while the
    // window and bar still exist.
    ~FeatureBar() override { ui::Animator::finishAll(); }
    ui::ScrollView& row() { return *bar->featureViewBtns->bgScrollView; }
    VxFuncSubView& button(size_t i) { return *bar->featureViewBtns->btnsViews.at(i); }
    // Converts the view's centre to window coordinates and presses and releases there. A view
    // scrolled out of the row or covered by another would not get the touch, because the window
    // picks the target.
    void tap(const ui::View& v)
    {
        ui::Point p = v.convertRectTo(v.bounds(), nullptr).center();
        window->touchDown(0, p);
        window->touchUp(0, p);
    }
    // any_cast throws if something other than a VxEditType was delivered, which fails the test.
    std::vector<VxEditType> sent() const
    {
        std::vector<VxEditType> out;
        for (auto& e : screen->received)
            out.push_back(std::any_cast<VxEditType>(e));
        return out;
    }
};

} // namespace

TEST_F(FeatureBar, TwelveFeaturesInTableOrderOneFifthOfTheRowWide)
{
    const std::vector<long> codes = {24, 25, 9, 26, 14, 11, 16, 20, 17, 15, 18, 19};
    ASSERT_EQ(bar->featureViewBtns->btnsViews.size(), codes.size());
    auto items = makeEditFeatureItems();
    double x = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        VxFuncSubView& b = button(i);
        EXPECT_EQ(b.tag(), codes[i]);
        // (375 - 70) / 5: every title of the table fits in it.
        EXPECT_EQ(b.frame(), Rect(x, 0, 61, 67)) << i;
        EXPECT_EQ(b.label->text(), items[i]->name);
        EXPECT_EQ(b.style->icon, items[i]->icon);
        EXPECT_TRUE(ui::Image::named(*items[i]->icon)) << *items[i]->icon;
        EXPECT_TRUE(ui::Image::named(*items[i]->icon_invalid)) << *items[i]->icon_invalid;
        x += 61;
    }
    EXPECT_EQ(button(2).label->shownText(), localizedString("淡化"));
    // Twelve buttons of 61 plus a trailing 10 give a content width of 742.
    EXPECT_EQ(row().contentSize(), (ui::Size{12 * 61 + 10, 67}));
    EXPECT_EQ(row().frame(), Rect(0, 0, 305, 67)) << "keeps the frame it was made with";
    // The bar is 375 x 65; 50 points on the left and 5 at the top leave 325 x 60 for the feature
    // view.
    EXPECT_EQ(bar->featureViewBtns->frame(), Rect(50, 5, 325, 60));
    EXPECT_FALSE(row().showsHorizontalScrollIndicator);
    EXPECT_EQ(bar->left_right_button().frame(), Rect(15, 10, 28, 47));

    // A title wider than a fifth of the row makes its button the title's width plus 10. The
    // row is 325 x 60 by now, so a fifth is 65.
    auto wide = std::make_shared<BtnData>();
    wide->name = "A feature with a long title";
    wide->code = int64_t(VxEditType::split);
    // Setting up again replaces the twelve buttons rather than adding to them. The second item's
    // title is short, so its button falls back to the fifth, 65, and starts where the wide one
    // ends.
    bar->featureViewBtns->setupButtons({wide, items[0]}, *bar->featureStyle);
    double t = ui::measureText(*wide->name, ui::Font::named("PingFangSC-Regular", 12)).width;
    ASSERT_EQ(bar->featureViewBtns->btnsViews.size(), 2u);
    EXPECT_EQ(button(0).frame().width(), t + 10);
    EXPECT_EQ(button(1).frame().x(), t + 10);
    EXPECT_EQ(button(1).frame(), Rect(t + 10, 0, 65, 60));
    EXPECT_EQ(row().contentSize().width, t + 10 + 65 + 10);
}

TEST_F(FeatureBar, OnlyEnabledFeaturesReachTheScreen)
{
    tap(button(0));
    EXPECT_EQ(sent(), std::vector<VxEditType>{VxEditType::vol});

    // isSelected means enabled here: once it is false, a tap on the button delivers nothing, while
    // its neighbour still works.
    button(0).isSelected = false;
    button(0).refreshState();
    tap(button(0));
    tap(button(1));
    EXPECT_EQ(sent(), (std::vector<VxEditType>{VxEditType::vol, VxEditType::pan}));

    // This local hides the fixture's row() and names the feature view, not the scroll view inside
    // it.
    auto& row = *bar->featureViewBtns;
    EXPECT_FALSE(row.isFeatureEnabled(VxEditType::vol));
    EXPECT_TRUE(row.isFeatureEnabled(VxEditType::pan));
    EXPECT_FALSE(row.isFeatureEnabled(VxEditType::mix)) << "no button has that tag";
    // 25 is the tag of the pan button, which is enabled, yet the bare number is rejected: the type
    // held in the std::any must match, not just the value.
    EXPECT_FALSE(row.isFeatureEnabled(int64_t(25))) << "a number is no VxEditType";
    EXPECT_FALSE(row.isFeatureEnabled(std::any()));
    // The toolbar filters direct calls too: an empty value and the disabled vol both stop here, so
    // the count stays at the two earlier taps.
    bar->transfer(std::any());
    bar->transfer(VxEditType::vol);
    EXPECT_EQ(screen->received.size(), 2u);

    // A drag across the row scrolls it and is no tap.
    ui::Point from = button(2).convertRectTo(button(2).bounds(), nullptr).center();
    window->touchDown(0, from);
    // The finger starts on a button and travels 100 points left in steps of 10; the offset must
    // pass 50, and the release must not count as a tap on that button.
    for (int i = 1; i <= 10; ++i)
        window->touchMove(0, {from.x - 10 * i, from.y});
    window->touchUp(0, {from.x - 100, from.y});
    EXPECT_EQ(screen->received.size(), 2u);
    EXPECT_GT(row.bgScrollView->contentOffset().x, 50);
}

TEST_F(FeatureBar, CaptionsTakeTheThemeWhenEnabledAndGreyWhenNot)
{
    EXPECT_EQ(button(0).label->textColor(), colorHexInit("000000"));
    button(0).isSelected = false;
    button(0).refreshState();
    EXPECT_EQ(button(0).label->textColor(), colorHexInit("#7B7B7B"));

    // The theme flag is read again by refreshState, so the same enabled caption turns from black
    // to white. The key is removed at the end because the standard defaults are shared with other
    // tests.
    fnd::UserDefaults::standard().setBool("VxBlacked", true);
    button(0).isSelected = true;
    button(0).refreshState();
    EXPECT_EQ(button(0).label->textColor(), colorHexInit("ffffff"));
    fnd::UserDefaults::standard().removeObject("VxBlacked");
}

TEST_F(FeatureBar, ArrowScrollsOnBy120ThenToTheEndAndStops)
{
    // Content 742 in a 305-wide row: the end is at 437.
    std::vector<double> offsets;
    for (int i = 0; i < 5; ++i) {
        tap(bar->left_right_button());
        // The target is the model value at once; the drawing follows over 0.2 s.
        offsets.push_back(row().contentOffset().x);
    }
    // The fourth tap would reach 480 but is held at 742 - 305 = 437, and the fifth has nowhere
    // left to go.
    EXPECT_EQ(offsets, (std::vector<double>{120, 240, 360, 437, 437}));

    // The drawing eases out from where it was over 0.2 s.
    ui::Animator::finishAll();
    // Virtual time makes the halfway point exact. The animations left by the five taps are
    // finished first, so only the new one is running when the clock advances.
    fnd::VirtualClock::enable();
    row().setContentOffset({0, 0});
    tap(bar->left_right_button());
    fnd::VirtualClock::advance(0.1);
    ui::Animator::tick();
    // contentOffset already holds the target of 120; presentationBounds gives the position being
    // drawn. Linear motion would be at 60 after 0.1 s.
    double halfway = row().presentationBounds().x();
    EXPECT_GT(halfway, 60) << "ease-out: past the middle at half time";
    EXPECT_LT(halfway, 120);
    // 0.1 + 0.11 s is just past the 0.2 s duration, so this tick lands on the target.
    fnd::VirtualClock::advance(0.11);
    ui::Animator::tick();
    EXPECT_EQ(row().presentationBounds().x(), 120);
    fnd::VirtualClock::disable();

    // Near the end it goes exactly to the end; it never scrolls back.
    row().setContentOffset({400, 0});
    tap(bar->left_right_button());
    EXPECT_EQ(row().contentOffset().x, 437);
    // 500 lies beyond the end at 437. Merely limiting the target to the end would pull the row
    // back by 63 points, so the tap must leave it where it is.
    row().setContentOffset({500, 0});
    tap(bar->left_right_button());
    EXPECT_EQ(row().contentOffset().x, 500);
}
