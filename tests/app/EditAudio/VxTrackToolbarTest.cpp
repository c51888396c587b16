/*
 * Checks the button columns at the left and right of a track lane: which buttons each holds, where
 * they sit for a given lane height, and what their taps report. Columns are built the way the
 * canvas builds them, then tapped through a window, and the delegate writes each call as a line of
 * text. Sizes come from one shared geometry object, which the fixture puts back to standard before
 * and after each test. Solo and mute switch their own selected state and send it along; the right
 * column's buttons just report.
 */
#include "EditAudio/VxTrackToolbar.h"

#include "Common/SystemUtils.h"

#include "support/TempHome.h"
#include "ui/Button.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ui::Rect;

namespace {

// What the toolbar told its delegate, one line per call.
struct Recorder : TrackToolbarDelegate
{
    std::vector<std::string> calls;
    // Writes lines such as "solo y90 on". The y is that of the toolbar's frame and is what tells
    // one lane's toolbar from another's.
    void note(const char* what, const Rect& f, const char* state = "")
    {
        calls.push_back(std::string(what) + " y" + std::to_string(int(f.y())) + state);
    }
    void deleteTrackAction(const Rect& f) override { note("delete", f); }
    void trackVolumeAction(const Rect& f) override { note("volume", f); }
    void showTrackFxSetting(const Rect& f) override { note("fx", f); }
    void trackPanAction(const Rect& f) override { note("pan", f); }
    void trackSoloAction(const Rect& f, bool on) override { note("solo", f, on ? " on" : " off"); }
    void trackMuteAction(const Rect& f, bool on) override { note("mute", f, on ? " on" : " off"); }
};

struct TrackToolbar : ::testing::Test
{
    TempHome home;
    // A reference to the shared object, not a copy: switching to the large size here would outlast
    // the test without the resets below.
    EditPageProperty& geometry = *SystemUtils::shared().editPageProperty;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();

    TrackToolbar() { geometry.applyStandardSize(); }
    ~TrackToolbar() override { geometry.applyStandardSize(); }

    // As the canvas makes them: (0 or the right column's x, lane top - ruler, width, height).
    std::shared_ptr<VxTrackToolbar> make(bool left, double y, double height)
    {
        double width = double(left ? geometry.leftToolBarWidth : geometry.rightToolBarWidth);
        auto bar = std::make_shared<VxTrackToolbar>(Rect(left ? 0 : 300, y, width, height));
        // The side is chosen before setupButtons(), since the two sides get different buttons: two
        // on the left and three on the right.
        bar->isLeft = left;
        bar->setupButtons();
        bar->delegate = recorder;
        window->addSubview(bar);
        return bar;
    }
    void tap(const ui::View& v)
    {
        ui::Point p = v.convertRectTo(v.bounds(), nullptr).center();
        window->touchDown(0, p);
        window->touchUp(0, p);
    }
};

// Keeps the order of btnArray, so the expected lists below can be compared position by position.
std::vector<Rect> frames(const VxTrackToolbar& bar)
{
    std::vector<Rect> out;
    for (auto& b : bar.btnArray)
        out.push_back(b->frame());
    return out;
}

} // namespace

TEST_F(TrackToolbar, ColumnsHoldTheirButtonsInTableOrder)
{
    auto left = make(true, 0, 90);
    auto right = make(false, 0, 90);
    ASSERT_EQ(left->btnArray.size(), 2u);
    ASSERT_EQ(right->btnArray.size(), 3u);
    std::vector<long> leftTags, rightTags;
    for (auto& b : left->btnArray)
        leftTags.push_back(b->tag());
    for (auto& b : right->btnArray)
        rightTags.push_back(b->tag());
    // Tags equal the raw type values. Number 2 is in neither column, so a tag must not be taken
    // for an index into btnArray: volume has tag 3 but is at index 0.
    EXPECT_EQ(leftTags, (std::vector<long>{0, 1}));
    EXPECT_EQ(rightTags, (std::vector<long>{3, 4, 5}));
    EXPECT_EQ(left->btnSelectImageArray,
              (std::vector<std::string>{"edit_solo_select", "edit_mute_select"}));
    EXPECT_EQ(right->btnImageArray,
              (std::vector<std::string>{"edit_voice", "edit_fx", "edit_delete"}));
    for (auto* bar : {left.get(), right.get()})
        for (auto& b : bar->btnArray) {
            EXPECT_TRUE(b->image(ui::StateNormal)) << b->tag();
            EXPECT_TRUE(b->image(ui::StateSelected)) << b->tag();
        }

    EXPECT_EQ(left->buttonForType(TrackToolbarType::solo), left->btnArray[0].get());
    EXPECT_EQ(left->buttonForType(TrackToolbarType::mute), left->btnArray[1].get());
    EXPECT_EQ(left->buttonForType(TrackToolbarType::pan), nullptr) << "no third left button";
    EXPECT_EQ(right->buttonForType(TrackToolbarType::volume), right->btnArray[0].get());
    EXPECT_EQ(right->buttonForType(TrackToolbarType::fx), right->btnArray[1].get());
    EXPECT_EQ(right->buttonForType(TrackToolbarType::delete_), right->btnArray[2].get());
    EXPECT_EQ(trackToolbarTypeFromRaw(5), TrackToolbarType::delete_);
    // 5 is the last valid raw value; the next one gives an empty optional instead of a made-up
    // type.
    EXPECT_EQ(trackToolbarTypeFromRaw(6), std::nullopt);
}

TEST_F(TrackToolbar, ButtonFramesFollowTheLaneHeight)
{
    // The frames stand in btnArray order, so the lower button comes first. The gaps fit (height -
    // 42) / 3: 48 / 3 = 16, 138 / 3 = 46 and 318 / 3 = 106. The upper button starts at one gap,
    // the lower at two gaps plus 20. In the 360 lane delete is centred in 252 to 360, hence y 306
    // - 10 = 296.
    struct
    {
        bool large;
        double height;
        std::vector<Rect> left, right;
    } cases[] = {
        // Standard: gap 16; delete fills what is left below volume (72-90).
        {false,
         90,
         {{5, 52, 31, 20}, {5, 16, 31, 20}},
         {{1, 52, 28, 20}, {1, 16, 28, 20}, {1, 72, 28, 18}}},
        // Large: gap 46; delete centred in 132-180.
        {true,
         180,
         {{5, 112, 31, 20}, {5, 46, 31, 20}},
         {{1, 112, 28, 20}, {1, 46, 28, 20}, {1, 146, 28, 20}}},
        // Twice the large height: gap 106.
        {true,
         360,
         {{5, 232, 31, 20}, {5, 106, 31, 20}},
         {{1, 232, 28, 20}, {1, 106, 28, 20}, {1, 296, 28, 20}}},
    };
    for (auto& c : cases) {
        // The size is switched before the columns are made, because make() reads their widths from
        // the geometry and the buttons are placed as they are set up.
        if (c.large)
            geometry.applyLargeSize();
        else
            geometry.applyStandardSize();
        auto left = make(true, 0, c.height);
        auto right = make(false, 0, c.height);
        EXPECT_EQ(frames(*left), c.left) << c.height;
        EXPECT_EQ(frames(*right), c.right) << c.height;
        auto f = frames(*right);
        // Starting j at i + 1 tests each pair once and never a button against itself.
        for (size_t i = 0; i < f.size(); ++i)
            for (size_t j = i + 1; j < f.size(); ++j)
                EXPECT_FALSE(f[i].intersects(f[j])) << c.height << ": " << i << " and " << j;
        for (auto& r : f)
            EXPECT_LE(r.maxY(), c.height);
    }

    // A lane-height change: the canvas re-places every button by buttonFrame.
    geometry.applyStandardSize();
    // Built while the standard size is in force, so its buttons still have the old places after
    // the switch until the loop below sets them anew. The results must match a column made at the
    // large size from the start.
    auto right = make(false, 0, 90);
    geometry.applyLargeSize();
    right->setFrame(Rect(300, 0, 30, 180));
    for (size_t i = 0; i < right->btnArray.size(); ++i)
        right->btnArray[i]->setFrame(right->buttonFrame(i));
    EXPECT_EQ(right->btnArray[1]->frame().y(), 46);
    EXPECT_EQ(right->btnArray[2]->frame(), Rect(1, 146, 28, 20));
}

TEST_F(TrackToolbar, TapsReachTheDelegateWithTheToolbarsFrame)
{
    auto left = make(true, 90, 90);
    // The lanes have different y values so that each recorded line shows which of the two toolbars
    // sent it.
    auto right = make(false, 180, 90);
    tap(*left->btnArray[0]);
    // The second tap switches solo off again; the state reported is the one after the tap, giving
    // "on" and then "off".
    tap(*left->btnArray[0]);
    tap(*left->btnArray[1]);
    for (auto& b : right->btnArray)
        tap(*b);
    EXPECT_EQ(recorder->calls,
              (std::vector<std::string>{"solo y90 on", "solo y90 off", "mute y90 on", "volume y180",
                                        "fx y180", "delete y180"}));
    EXPECT_TRUE(left->btnArray[1]->isSelected());
    EXPECT_FALSE(right->btnArray[0]->isSelected()) << "only solo and mute toggle";

    // Without a delegate solo and mute still toggle.
    recorder->calls.clear();
    left->delegate.reset();
    tap(*left->btnArray[0]);
    // Two earlier taps left solo off, so this single one must turn it on even with nobody
    // listening.
    EXPECT_TRUE(left->btnArray[0]->isSelected());
    EXPECT_TRUE(recorder->calls.empty());
}
