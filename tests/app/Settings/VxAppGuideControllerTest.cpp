/*
 * Tests the three-page introduction: its layout on phone and tablet, its heading font and its
 * paging by swipes. Guide makes the controller the root of a harness for a given device profile
 * and lets it settle, so frames can be read straight after construction. Positions are expressed
 * through the page width P and height V, each page starting one P after the previous one.
 */
#include "Settings/VxAppGuideController.h"
#include "Common/SystemUtils.h"
#include "Common/Widgets/AppConstants.h"
#include "Model/VxDeviceInfo.h"

#include "support/LocalizedTexts.h"
#include "support/TempHome.h"
#include "support/ui/ControllerHarness.h"
#include "ui/ImageView.h"
#include "ui/Text.h"
#include "ui/scroll/ScrollView.h"

#include <gtest/gtest.h>

using ui::Rect;
using ui::test::ControllerHarness;

namespace {

struct Guide
{
    TempHome home;
    LocalizedTexts localized;
    ControllerHarness ui;
    // Declared after the harness and so built after it, when the device profile is already in
    // place.
    std::shared_ptr<VxAppGuideController> guide = std::make_shared<VxAppGuideController>();

    explicit Guide(const ui::DeviceProfile& profile = ui::DeviceProfile::notchedPhone())
        : ui(profile)
    {
        ui.setRoot(guide);
        ui.settle();
    }
    double P() { return guide->view().bounds().width(); }
    double V() { return guide->view().bounds().height(); }
    // Zero-based, and fractional while the scroll view rests between pages.
    double page() { return guide->bgScrollView().contentOffset().x / P(); }
    double measured(ui::Label& l)
    {
        ui::TextStyle style;
        style.font = ui::Font::named("YouSheBiaoTiHei", 28);
        style.width = screenWidth() - 40;
        // Headings take the height of their text at the label's width, but at most 120.
        return std::min(120.0, ui::measureText(l.text(), style).height);
    }
};

} // namespace

TEST(Guide, ThreePagesOfPicturesHeadingsAndDescriptions)
{
    Guide g;
    const double P = g.P(), V = g.V();
    auto& scroll = g.guide->bgScrollView();
    EXPECT_EQ(scroll.contentSize(), (ui::Size{3 * P, V}));
    EXPECT_TRUE(scroll.pagingEnabled);

    std::vector<ui::ImageView*> pictures;
    // Only direct children as tall as the page count as pictures, which leaves out smaller or
    // nested images.
    for (auto* image : g.ui.findAll<ui::ImageView>(&scroll))
        if (image->superview() == &scroll && image->frame().height() == V)
            pictures.push_back(image);
    ASSERT_EQ(pictures.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pictures[i]->frame(), Rect(double(i) * P, 0, P, V));
        EXPECT_TRUE(pictures[i]->image()) << i;
    }
    ui::Label* headings[] = {&g.guide->titleLabel1(), &g.guide->titleLabel2(),
                             &g.guide->titleLabel3()};
    for (int n = 0; n < 3; ++n) {
        ui::Label& h = *headings[n];
        // Each heading is inset 20 from its own page, so the second one starts at P + 20.
        EXPECT_EQ(h.frame().minX(), n * P + 20);
        EXPECT_EQ(h.frame().minY(), 90);
        EXPECT_EQ(h.frame().width(), P - 40);
        EXPECT_EQ(h.frame().height(), g.measured(h)) << n;
        EXPECT_EQ(h.numberOfLines(), 3);
        EXPECT_LE(h.frame().height(), 120);
    }
    EXPECT_EQ(g.guide->descLabel1().frame(), Rect(20, V - 210, P - 40, 100));
    EXPECT_EQ(g.guide->descLabel2().frame(), Rect(P + 20, V - 210, P - 40, 100));

    // Continue sits on page 3 only.
    const Rect c = g.guide->continueButton->frame();
    EXPECT_EQ(c, Rect(2 * P + 16, V - 130, P - 32, 50));
}

TEST(Guide, HeadingsUseTheSlantedDisplayFaceWhenItExists)
{
    Guide g;
    const ui::Font font = g.guide->titleLabel1().font();
    EXPECT_EQ(font.size(), 28);
    // The expected slant is taken from the installed font: without an italic variant the heading
    // must be upright.
    EXPECT_EQ(font.isItalic(),
              ui::Font::named("VxYouSheBiaoTiHei_font", 35).italicVariant().has_value());
    EXPECT_EQ(font.weight(), ui::Font::named("YouSheBiaoTiHei", 28).weight());
}

TEST(Guide, TabletDescriptionsSitHigher)
{
    auto& device = *SystemUtils::shared().deviceInfo;
    const bool was = device.isIPad;
    // The device info is shared, so the flag is set before the guide lays itself out and put back
    // right after, before a check can end the test.
    device.isIPad = true;
    Guide g(ui::DeviceProfile::tablet());
    device.isIPad = was;
    // 90 points higher than the V - 210 used on a phone.
    EXPECT_EQ(g.guide->descLabel1().frame().minY(), g.V() - 300);
}

TEST(Guide, SwipesStopAtWholePagesAndReachContinue)
{
    Guide g;
    const double P = g.P();
    auto out = std::filesystem::temp_directory_path() / "tembrix-settings-screens";
    std::filesystem::create_directories(out);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(g.page(), n - 1);
        ASSERT_TRUE(g.ui.savePng(out / ("guide-" + std::to_string(n) + ".png")));
        // Each swipe covers half a page to the left. The third begins on the last page and has
        // nowhere to go.
        g.ui.drag(ui::Point{P * 0.8, 400}, ui::Point{P * 0.3, 400}, 12);
        g.ui.runClock(1);
    }
    EXPECT_EQ(g.page(), 2) << "no page past the third";
    // A short drag back snaps to the page it started on.
    g.ui.drag(ui::Point{P * 0.4, 400}, ui::Point{P * 0.5, 400}, 30);
    // The drag covered a tenth of a page, too little to change it, and the clock gives the snap
    // time to finish.
    g.ui.runClock(1);
    EXPECT_EQ(g.page(), 2);
}
