/*
 * Puts the editor's top bar into a window and checks its first look, its layout and what it passes
 * on. The fixture hangs a 375 x 50 bar at y 88, gives it a recording delegate and lays it out
 * before a test body runs. A tap enters through the window at a button's centre and comes back as
 * an integer code in the delegate's list, while a string handed to the bar comes back as an event.
 * The delegate and the window are shared by the steps of a test, so later steps build on what
 * earlier ones left.
 */
#include "EditAudio/VxEditTopToolbar.h"

#include "Common/UtilityTools.h"

#include "support/TempHome.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>

using ui::Rect;

namespace {

// The editor screen's side of the bar: the codes it receives.
struct Screen : VxCellDelegate
{
    std::vector<int64_t> codes;
    std::vector<std::string> events;
    void transfer(const std::any& e) override { events.push_back(std::any_cast<std::string>(e)); }
    void transferEditFunc(const std::any& e) override
    {
        // The cast needs exactly int64_t inside the any; a code sent as plain int would throw
        // bad_any_cast, so the type is tested along with the number.
        codes.push_back(std::any_cast<int64_t>(e));
    }
};

struct TopBar : ::testing::Test
{
    TempHome home;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<VxEditTopToolbar> bar = ui::make<VxEditTopToolbar>(Rect(0, 88, 375, 50));
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();

    TopBar()
    {
        bar->delegate = screen;
        window->addSubview(bar);
        // Frames have to be settled here, because the tests read them and tap() works out its
        // touch point from them.
        window->layoutIfNeeded();
    }
    void tap(const ui::View& v)
    {
        // The touch is given in window coordinates: play, at (5, 0, 50, 50) in a bar at y 88, is
        // pressed at (30, 113).
        ui::Point p = v.convertRectTo(v.bounds(), nullptr).center();
        window->touchDown(0, p);
        window->touchUp(0, p);
    }
};

} // namespace

TEST_F(TopBar, StartsStoppedWithRepeatOnAndZeroTimes)
{
    EXPECT_EQ(bar->playBtn().image(ui::StateNormal), ui::Image::named("tb_play_invalid"));
    EXPECT_EQ(bar->playBtn().image(ui::StateSelected), ui::Image::named("tb_pause"));
    EXPECT_EQ(bar->undoBtn().image(ui::StateSelected), ui::Image::named("tb_undo"));
    EXPECT_EQ(bar->redoBtn().image(ui::StateNormal), ui::Image::named("tb_redo_invalid"));
    EXPECT_FALSE(bar->playBtn().isSelected());
    EXPECT_FALSE(bar->undoBtn().isSelected());
    EXPECT_FALSE(bar->redoBtn().isSelected());
    EXPECT_TRUE(bar->repeatBtn().isSelected());
    EXPECT_TRUE(bar->effectBtn().isHidden());
    EXPECT_EQ(bar->playTimeLabel().text(), "00:00");
    EXPECT_EQ(bar->playSplitLineLabel().text(), "/");
    EXPECT_EQ(bar->totalTimeLabel().text(), "00:00");
    EXPECT_EQ(bar->playTimeLabel().textAlignment(), ui::TextAlignment::Right);
    EXPECT_EQ(bar->playTimeLabel().textColor(), ui::Color::fromHex("#CDF4FB"));
    EXPECT_EQ(bar->bgView->backgroundColor(), ui::Color::fromHex("#484848"));
    // Equality with a looked-up image does not show that the lookup found one, so both states of
    // these four buttons are also asked for a real image.
    for (ui::Button* b : {&bar->playBtn(), &bar->repeatBtn(), &bar->undoBtn(), &bar->redoBtn()})
        for (unsigned state : {ui::StateNormal, ui::StateSelected})
            EXPECT_TRUE(b->image(state)) << b->tag();
}

TEST_F(TopBar, ControlsSitInTheirChainsCentredInTheBar)
{
    // A height of 0 marks a label whose height comes from its text; for those the exact height is
    // left open and x, width and vertical centre are checked.
    struct
    {
        ui::View* view;
        Rect frame;
    } expected[] = {
        {&bar->playBtn(), {5, 0, 50, 50}},
        {&bar->repeatBtn(), {80, 13, 30, 24}},
        {&bar->undoBtn(), {150, 13, 30, 24}},
        {&bar->redoBtn(), {220, 13, 30, 24}},
        {&bar->effectBtn(), {140, 13, 30, 24}},
        {&bar->totalTimeLabel(), {324, 0, 35, 0}},
        {&bar->playSplitLineLabel(), {317, 0, 4, 0}},
        {&bar->playTimeLabel(), {279, 0, 35, 0}},
    };
    for (auto& e : expected) {
        Rect f = e.view->frame();
        EXPECT_EQ(f.x(), e.frame.x()) << e.view->tag();
        EXPECT_EQ(f.width(), e.frame.width()) << e.view->tag();
        EXPECT_NEAR(f.midY(), 25, 0.5) << "centred: " << e.view->tag();
        if (e.frame.height() > 0) {
            EXPECT_EQ(f, e.frame) << e.view->tag();
        } else {
            EXPECT_GT(f.height(), 10) << "the text's own height";
        }
    }

    // Times of an hour or more switch to HH:MM:SS; the chain stays where it is.
    bar->playTimeLabel().setText(UtilityTools::durationText(3725));
    // A fresh layout pass gives the longer text its chance to move the label. 3725 s is 1 x 3600 +
    // 2 x 60 + 5, hence 01:02:05.
    window->layoutIfNeeded();
    EXPECT_EQ(bar->playTimeLabel().text(), "01:02:05");
    EXPECT_EQ(bar->playTimeLabel().frame().x(), 279);
}

TEST_F(TopBar, TapsSendTheirCodesAndChangeNothing)
{
    tap(bar->playBtn());
    tap(bar->repeatBtn());
    tap(bar->undoBtn());
    tap(bar->redoBtn());
    EXPECT_EQ(screen->codes, (std::vector<int64_t>{6, 4, 0, 1}));
    EXPECT_TRUE(bar->repeatBtn().isSelected()) << "the screen toggles repeat, not the bar";
    EXPECT_FALSE(bar->playBtn().isSelected());

    // The hidden effects button takes no tap (it lies over undo): nothing ever sends code 5.
    tap(bar->effectBtn());
    // The effects button's centre is x 155 in the bar, inside undo's 150 to 180, so the tap can
    // still add undo's code. That is why code 5 is counted instead of comparing the whole list,
    // and why the list is emptied next.
    EXPECT_EQ(std::count(screen->codes.begin(), screen->codes.end(), 5), 0);
    screen->codes.clear();

    // The canvas swaps the play image at run time; the shown image follows.
    bar->playBtn().setImage(ui::Image::named("tb_play"), ui::StateNormal);
    EXPECT_EQ(bar->playBtn().currentImage(), ui::Image::named("tb_play"));
    bar->playBtn().setSelected(true);
    EXPECT_EQ(bar->playBtn().currentImage(), ui::Image::named("tb_pause"));

    // Events sent to the bar go on to the screen.
    bar->transfer(std::string("event"));
    EXPECT_EQ(screen->events, (std::vector<std::string>{"event"}));
    bar->delegate.reset();
    // With the delegate gone both routes must end quietly: the codes were cleared above and stay
    // empty, and the event list keeps its single earlier entry.
    tap(bar->playBtn());
    bar->transfer(std::string("dropped"));
    EXPECT_TRUE(screen->codes.empty());
    EXPECT_EQ(screen->events.size(), 1u);
}
