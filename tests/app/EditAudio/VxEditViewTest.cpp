/*
 * Opens the clip edit panel in a test window for fade, speed, volume and pan, touches it, and
 * compares what it shows with what its delegate hears. Fade and speed collect changes in the panel
 * and report once on confirm, whereas volume and pan preview while the finger moves and apply when
 * it lifts. A tap on the dimmed area closes the panel without a report. The recorder is shared by
 * all panels of one test, so loops empty it before each new case. The fixture's open() lays the
 * window out before returning, which the frame checks and touch points rely on.
 */
#include "EditAudio/VxEditView.h"
#include "EditAudio/VxSlideFadeView.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxDarkUtils.h"

#include "foundation/UserDefaults.h"
#include "support/LocalizedTexts.h"
#include "support/TempHome.h"
#include "support/ui/UiHarness.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using ui::Point;
using ui::Rect;

namespace {

// Keeps the names of the calls and their numbers in two lists. They run in step for speed, volume,
// pan and the previews, but a fade adds two numbers for one name and a blank adds none, so an
// index is not shared in general.
struct Recorder : EditAudioDelegate
{
    std::vector<std::string> calls;
    std::vector<double> values;
    void applyPartFade(double in, double out) override
    {
        calls.push_back("fade");
        values.insert(values.end(), {in, out});
    }
    void applyPartVolume(double v) override { record("volume", v); }
    void applyPartSpeed(double v) override { record("speed", v); }
    void applyPartBlank() override { calls.push_back("blank"); }
    void applyPartPan(double v) override { record("pan", v); }
    void previewPartVolume(double v) override { record("preview-volume", v); }
    void previewPartPan(double v) override { record("preview-pan", v); }
    // How often the call was heard since the last clear.
    long count(const std::string& call) const
    {
        return std::count(calls.begin(), calls.end(), call);
    }
    void clear()
    {
        calls.clear();
        values.clear();
    }
    void record(const char* call, double v)
    {
        calls.push_back(call);
        values.push_back(v);
    }
};

struct Panel : ::testing::Test
{
    TempHome home;
    ui::test::UiHarness h;
    std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();

    // The two numbers are the fade-in and fade-out lengths in fade mode; the other modes leave the
    // second at 0. The result is null when show() refuses the mode, as it does for blank.
    std::shared_ptr<VxEditView> open(EditViewType mode, double value, double second = 0,
                                     Point anchor = {}, double clipLength = 0)
    {
        auto p = VxEditView::show(mode, value, second, anchor, clipLength, rec);
        h.window().layoutIfNeeded();
        return p;
    }
    // A closed panel has left the window but is kept alive by the test's pointer, so its labels
    // and fields can still be read afterwards.
    bool isOpen(const VxEditView& p) { return p.window() == &h.window(); }
    static std::string text(const ui::Label& l) { return ui::test::UiHarness::labelText(l); }
    // A point of a view's bounds in window coordinates.
    static Point at(const ui::View& v, Point p) { return v.convertPointTo(p, nullptr); }
    // The speed knob's window x for a given speed: its centre runs from 12 inside the track's
    // left end (0.2) to 8 inside its right end (2.0).
    static double speedX(const VxEditView& p, double speed)
    {
        Rect t = p.progressImageV->convertRectTo(p.progressImageV->bounds(), nullptr);
        // The 1.8 is the span from 0.2 to 2.0 and the 20 is the two insets, 12 + 8. Speed 1.1
        // gives 0.9 / 1.8 = 0.5, the middle of the knob's run.
        return t.minX() + 12 + (speed - 0.2) / 1.8 * (t.width() - 20);
    }
    // The y of the track's middle line, taken as 16 below the image's top; the touch cases add or
    // subtract another 16 to get to its edge.
    static double trackY(const VxEditView& p) { return at(*p.progressImageV, {0, 16}).y; }
};

} // namespace

TEST_F(Panel, OpensOverEverythingInTheKeyWindowWithItsMode)
{
    auto screen = std::make_shared<ui::View>(Rect(0, 0, 375, 812));
    h.window().addScreenView(screen);
    auto p = open(EditViewType::speed, 1.5);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->editType(), EditViewType::speed);
    EXPECT_EQ(p->editValue, 1.5);
    EXPECT_EQ(p->frame(), Rect(0, 0, screenWidth(), screenHeight()));
    // The last subview is the topmost one, so the panel must come after the screen view added
    // before it.
    EXPECT_EQ(h.window().subviews().back().get(), p.get());
    EXPECT_TRUE(h.window().hitTest({10, 10})->isDescendantOf(p.get()));
    EXPECT_EQ(text(*p->tipLabel), "1.5x");
    EXPECT_EQ(text(*p->titleLabeL), "变速");
    // The sheet: bottom quarter of the screen, confirm 40 from the right.
    EXPECT_EQ(p->contentView->frame(), Rect(0, 609, 375, 203));
    EXPECT_EQ(p->sureBtn->frame().maxX(), 335);
}

TEST_F(Panel, BlankIsNeverShownAndTakesNoTouches)
{
    const size_t before = h.window().subviews().size();
    // Null alone would not prove that nothing was added, hence the comparison of the subview count
    // before and after.
    EXPECT_FALSE(open(EditViewType::blank, 0));
    EXPECT_EQ(h.window().subviews().size(), before);
    // Built by hand and added anyway, it lets touches through to what lies below.
    auto below = std::make_shared<ui::View>(Rect(0, 0, 375, 812));
    h.show(below);
    auto blank = ui::make<VxEditView>(EditViewType::blank, std::nullopt, Rect(0, 0, 375, 812), 0,
                                      Point{}, 0);
    EXPECT_TRUE(blank->subviews().empty());
    h.show(blank);
    EXPECT_EQ(h.window().hitTest({100, 100}), below.get());
}

TEST_F(Panel, FadeRowsArePrefilledFromTheClipLengthAndConfirmedAsShown)
{
    struct Case
    {
        double in, out, clip;
        const char *inText, *outText;
        double sentIn, sentOut;
    };
    // A length of 0 is filled in as 2 s, or as half the clip when that is less: a 3 s clip gives
    // 1.5, and 3.3 s halves to 1.65 and becomes 1.6. A length that is already set, such as 1.2, is
    // kept while the other row is still filled in.
    for (auto c : {Case{0, 0, 10, "2.0S", "2.0S", 2, 2}, Case{0, 0, 3, "1.5S", "1.5S", 1.5, 1.5},
                   Case{0, 0, 3.3, "1.6S", "1.6S", 1.6, 1.6}, Case{0, 0, 0, "0.0S", "0.0S", 0, 0},
                   Case{1.2, 0, 10, "1.2S", "2.0S", 1.2, 2}}) {
        SCOPED_TRACE(c.clip);
        rec->calls.clear();
        rec->values.clear();
        auto p = open(EditViewType::fade, c.in, c.out, {}, c.clip);
        EXPECT_EQ(text(*p->fadeInView->timeLabel), c.inText);
        EXPECT_EQ(text(*p->fadeOutView->timeLabel), c.outText);
        EXPECT_EQ(p->fadeInView->totelTime, c.clip);
        h.tap(*p->sureBtn);
        EXPECT_FALSE(isOpen(*p));
        EXPECT_EQ(rec->calls, std::vector<std::string>{"fade"});
        // No row was touched, so the prefilled lengths themselves must be sent, matching the
        // labels, and not the zeros the panel was opened with.
        EXPECT_EQ(rec->values, (std::vector<double>{c.sentIn, c.sentOut}));
    }
}

TEST_F(Panel, FadeRowsFeedTheConfirmedLengths)
{
    auto p = open(EditViewType::fade, 0, 0, {}, 30);
    // Rows 375 wide: the scale runs from x 100 to 305, 20.5 points a second.
    h.tap(at(*p->fadeInView, {100 + 20.5 * 7.3, 20}));
    // x 2 lies left of the scale's start at 100, which gives 0 s. A zero chosen by touch is
    // confirmed as 0 and is not replaced by the 2 s prefill.
    h.tap(at(*p->fadeOutView, {2, 20}));
    EXPECT_TRUE(rec->calls.empty()); // the rows report to the panel only
    h.tap(*p->sureBtn);
    EXPECT_EQ(rec->values, (std::vector<double>{7.3, 0}));
}

TEST_F(Panel, DimTapClosesWithoutAResultInEveryMode)
{
    for (auto mode :
         {EditViewType::fade, EditViewType::speed, EditViewType::volum, EditViewType::pan}) {
        // The anchor keeps the controls away from the tap at (300, 100): the volume column covers
        // x 90 to 130 from y 280, the pan track x 100 to 226 at y 300, and the sheet begins at y
        // 609.
        auto p = open(mode, 0.5, 0, {100, 300}, 10);
        h.tap({300, 100});
        EXPECT_FALSE(isOpen(*p)) << int(mode);
    }
    EXPECT_TRUE(rec->calls.empty());
    // Taps on the sheet do not close it.
    auto p = open(EditViewType::fade, 0, 0, {}, 10);
    h.tap(at(*p->contentView, {200, 190}));
    EXPECT_TRUE(isOpen(*p));
}

TEST_F(Panel, SpeedKnobSendsOneDecimalBetweenItsEnds)
{
    struct Case
    {
        const char* name;
        std::function<void(Panel&, VxEditView&)> touch;
        const char* tip;
        double sent;
    };
    const Case cases[] = {
        {"drag fully left",
         [](Panel& t, VxEditView& p) {
             // The finger goes on to the window's left edge, past the knob's last position, so the
             // value must be held at 0.2.
             t.h.drag(at(*p.pointView, {25, 25}), {0, 700});
         },
         "0.2x", 0.2},
        {"drag fully right",
         [](Panel& t, VxEditView& p) {
             t.h.drag(at(*p.pointView, {25, 25}), {374, 700});
         },
         "2.0x", 2.0},
        {"tap at 1.3",
         [](Panel& t, VxEditView& p) {
             t.h.tap({speedX(p, 1.3), trackY(p)});
         },
         "1.3x", 1.3},
        {"tap 30 below the track",
         [](Panel& t, VxEditView& p) {
             // From the middle line, 16 reaches the lower edge and 29 more stays just inside a
             // margin of 30 below the track, so the tap counts.
             t.h.tap({speedX(p, 0.7), trackY(p) + 16 + 29});
         },
         "0.7x", 0.7},
        {"tap more than 20 above the track",
         [](Panel& t, VxEditView& p) {
             // 21 above the upper edge is just outside a margin of 20. The tap is ignored and the
             // panel confirms the 1.0 it was opened with.
             t.h.tap({speedX(p, 0.7), trackY(p) - 16 - 21});
         },
         "1.0x", 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rec->calls.clear();
        rec->values.clear();
        auto p = open(EditViewType::speed, 1.0);
        c.touch(*this, *p);
        EXPECT_EQ(text(*p->tipLabel), c.tip);
        // Speed has no preview call, so nothing may be heard until confirm is tapped.
        EXPECT_TRUE(rec->calls.empty());
        h.tap(*p->sureBtn);
        EXPECT_EQ(rec->calls, std::vector<std::string>{"speed"});
        ASSERT_EQ(rec->values.size(), 1u);
        EXPECT_DOUBLE_EQ(rec->values[0], c.sent);
    }
}

TEST_F(Panel, SpeedOpenedAtZeroShowsItButNeverConfirmsBelowTheSlowest)
{
    auto p = open(EditViewType::speed, 0);
    EXPECT_EQ(text(*p->tipLabel), "0.0x");
    // The knob stands where 0.2 would be.
    EXPECT_DOUBLE_EQ(p->pointView->frame().minX(), p->progressImageV->frame().minX() - 14);
    h.tap(*p->sureBtn);
    // The label keeps showing the 0.0x it was given, but the value sent is raised to the slowest
    // speed, 0.2.
    EXPECT_EQ(rec->values, std::vector<double>{0.2});
}

TEST_F(Panel, VolumeColumnAppliesTapsAndDragEndsAndPreviewsTheMoves)
{
    // The column stands at (anchor x - 10, anchor y - 20), 40 x 160; its track is y 15...115.
    auto p = open(EditViewType::volum, 0.8, 0, {100, 300});
    EXPECT_TRUE(p->contentView->isHidden());
    EXPECT_EQ(p->volumeSlideViewBg->frame(), Rect(90, 280, 40, 160));
    EXPECT_EQ(text(*p->volumelabel), "80%");
    // The knob's centre runs from y 110 at 0% to y 20 at 100%, 90 points in all, so 80% stands at
    // 110 - 72 = 38.
    EXPECT_DOUBLE_EQ(p->volumeSlideBlockBg->center().y, 38);
    struct Case
    {
        double columnY;
        double sent;
        const char* label;
    };
    // A tap gives (110 - y) / 90 to two decimals: y 65 is 0.5, and y 83.5 is 0.294, sent as 0.29.
    // The taps at 2 and 158 lie beyond the knob's run and are held at 1 and 0.
    for (auto c :
         {Case{2, 1, "100%"}, Case{158, 0, "0%"}, Case{65, 0.5, "50%"}, Case{83.5, 0.29, "29%"}}) {
        rec->values.clear();
        h.tap({110, 280 + c.columnY});
        EXPECT_EQ(rec->values, std::vector<double>{c.sent}) << c.columnY;
        EXPECT_EQ(text(*p->volumelabel), c.label);
        EXPECT_TRUE(isOpen(*p)); // the column's tap beats the dim layer's
    }
    // Fill from the knob's centre down to 1 above the track's bottom.
    EXPECT_DOUBLE_EQ(p->volumeSlideMask->frame().minY(), p->volumeSlideBlockBg->center().y);
    EXPECT_DOUBLE_EQ(p->volumeSlideMask->frame().maxY(), 114);

    // A drag previews every move and applies once, when the finger lifts.
    rec->clear();
    // The finger starts on the knob's centre and ends at y 100, above the column's top at 280, so
    // the drag must stop at full volume.
    h.drag(at(*p->volumeSlideBlockBg, {20, 20}), {110, 100}, 8);
    // Three values mean at least two previews before the final apply, so the look at the last but
    // one below is sure to read a preview.
    ASSERT_GE(rec->values.size(), 3u);
    EXPECT_EQ(rec->count("volume"), 1);
    EXPECT_EQ(rec->calls.back(), "volume");
    EXPECT_EQ(rec->count("preview-volume"), long(rec->calls.size()) - 1);
    EXPECT_EQ(rec->values.back(), 1);
    // The last preview equals the applied value, so what was previewed when the finger lifted is
    // also what is kept.
    EXPECT_EQ(rec->values[rec->values.size() - 2], 1);
    EXPECT_EQ(text(*p->volumelabel), "100%");
    h.drag(at(*p->volumeSlideBlockBg, {20, 20}), {110, 700}, 8);
    EXPECT_EQ(rec->values.back(), 0);
    EXPECT_EQ(text(*p->volumelabel), "0%");
    EXPECT_TRUE(isOpen(*p));
}

TEST_F(Panel, VolumeAboveUnityShowsUntilTheFirstTouch)
{
    auto p = open(EditViewType::volum, 1.5, 0, {100, 300});
    EXPECT_EQ(text(*p->volumelabel), "150%");
    // The same scale carries on past 100%: the centre is at 110 - 135 = -25, and half the 40-point
    // knob puts its top at -45, above the column.
    EXPECT_DOUBLE_EQ(p->volumeSlideBlockBg->frame().minY(), -45);
    // Column y 70 is (110 - 70) / 90, about 0.44; any touch has to bring the volume back to 1 or
    // less.
    h.tap({110, 280 + 70});
    EXPECT_LE(rec->values.back(), 1);
}

TEST_F(Panel, PanTrackSendsTheCentreWithinFiveHundredths)
{
    // The track stands at the anchor, 126 x 22; the knob's x (0...100) is 50 + 50 x pan.
    auto p = open(EditViewType::pan, -0.5, 0, {120, 400});
    EXPECT_EQ(p->panSlideView->frame(), Rect(120, 400, 126, 22));
    EXPECT_EQ(text(*p->panlabel), "Pan:50%Left");
    // The text ends 5 above the track's top at y 400.
    EXPECT_DOUBLE_EQ(p->panlabel->frame().maxY(), 395);
    struct Case
    {
        double knobX; // where the tap puts the knob
        double sent;
        const char* label;
    };
    // The value is (x - 50) / 50, and anything up to 0.05 either side of the middle is sent as 0:
    // x 52 gives 0.04, x 47.5 gives -0.05. The label is coarser than the value and moves in tens,
    // so 0.38 reads 40% and 0.12 reads 10%, while 0.07 is sent as it is but still reads Center.
    for (auto c :
         {Case{-12, -1, "Pan:100%Left"}, Case{112, 1, "Pan:100%Right"}, Case{50, 0, "Pan:Center"},
          Case{52, 0, "Pan:Center"}, Case{53.5, 0.07, "Pan:Center"}, Case{56, 0.12, "Pan:10%Right"},
          Case{69, 0.38, "Pan:40%Right"}, Case{47.5, 0, "Pan:Center"},
          Case{44.5, -0.11, "Pan:10%Left"}}) {
        rec->values.clear();
        // 120 is the track's left end and 13 half the knob's width, so the tap lands where the
        // knob's centre should go; 411 is the middle of the 22-high track.
        h.tap({120 + c.knobX + 13, 411});
        ASSERT_EQ(rec->values.size(), 1u) << c.knobX;
        EXPECT_DOUBLE_EQ(rec->values[0], c.sent) << c.knobX;
        EXPECT_EQ(text(*p->panlabel), c.label) << c.knobX;
    }
    EXPECT_DOUBLE_EQ(p->panValue, -0.11);

    rec->clear();
    // x 400 is beyond both the track and the 375-wide window, which must give full right, with the
    // same split of previews and one final apply as for volume.
    h.drag(at(*p->panSlideBlockView, {13, 13}), {400, 411}, 8);
    ASSERT_GE(rec->values.size(), 3u);
    EXPECT_EQ(rec->count("pan"), 1);
    EXPECT_EQ(rec->calls.back(), "pan");
    EXPECT_EQ(rec->values.back(), 1);
    EXPECT_EQ(rec->values[rec->values.size() - 2], 1);
    EXPECT_TRUE(isOpen(*p));
}

TEST_F(Panel, ConfirmWithoutADelegateOnlyCloses)
{
    // Calls show() directly because open() always passes the recorder. Confirm has nobody to
    // report to here and still has to close the panel.
    auto p = VxEditView::show(EditViewType::speed, 1, 0, {}, 0, {});
    h.tap(*p->sureBtn);
    EXPECT_FALSE(isOpen(*p));
}

// Renders the panel in each mode at scale 2 (into $TEMBRIX_KEEP_PNG when set, to look at).
TEST_F(Panel, RendersEveryMode)
{
    LocalizedTexts localized;
    auto backdrop = std::make_shared<ui::View>(Rect(0, 0, 375, 812));
    backdrop->setBackgroundColor(colorFromHex("#2A2A2A"));
    h.window().addScreenView(backdrop);
    h.window().setScale(2);
    std::filesystem::path dir = home.path;
    if (const char* keep = std::getenv("TEMBRIX_KEEP_PNG")) dir = keep;
    struct Case
    {
        const char* name;
        EditViewType mode;
        double value, second, clip;
        bool dark;
    };
    for (auto c : {Case{"panel-fade", EditViewType::fade, 0, 1.5, 12, false},
                   Case{"panel-fade-dark", EditViewType::fade, 0, 1.5, 12, true},
                   Case{"panel-speed", EditViewType::speed, 1.2, 0, 0, false},
                   Case{"panel-speed-dark", EditViewType::speed, 1.2, 0, 0, true},
                   Case{"panel-volume", EditViewType::volum, 0.7, 0, 0, false},
                   Case{"panel-pan", EditViewType::pan, 0.3, 0, 0, false}}) {
        // Set before the panel is opened, so the panel is built and drawn under the wanted theme.
        fnd::UserDefaults::standard().setBool("VxBlacked", c.dark);
        auto p = open(c.mode, c.value, c.second, {120, 420}, c.clip);
        ASSERT_TRUE(h.savePng(dir / (std::string(c.name) + ".png"))) << c.name;
        // Takes the panel away before the next case, or it would still be behind the next one in
        // the picture.
        p->hide();
    }
    // The key sits in the shared standard defaults, so it is removed to keep this test's theme out
    // of later ones.
    fnd::UserDefaults::standard().removeObject("VxBlacked");
}
