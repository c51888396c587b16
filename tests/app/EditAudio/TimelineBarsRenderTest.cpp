#include "Common/SystemUtils.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "EditAudio/MyRulerView.h"
#include "EditAudio/ScaleRulerView.h"
#include "EditAudio/VxEditToolbar.h"
#include "EditAudio/VxEditTopToolbar.h"
#include "EditAudio/VxFeatureView.h"
#include "EditAudio/VxTrackToolbar.h"

#include "foundation/UserDefaults.h"
#include "support/LocalizedTexts.h"
#include "support/TempHome.h"
#include "ui/Button.h"
#include "ui/Render.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>

using ui::Rect;

namespace {

// Colour of the pixel at a point of a 2x rendering.
ui::Color pixelAt(cairo_surface_t* s, double x, double y)
{
    cairo_surface_flush(s);
    auto* row = cairo_image_surface_get_data(s) + int(y * 2) * cairo_image_surface_get_stride(s);
    uint32_t p = reinterpret_cast<const uint32_t*>(row)[int(x * 2)];
    return ui::Color::rgba(((p >> 16) & 0xff) / 255.0, ((p >> 8) & 0xff) / 255.0,
                           (p & 0xff) / 255.0);
}

bool near(ui::Color a, ui::Color b)
{
    return std::abs(a.red - b.red) < 0.02 && std::abs(a.green - b.green) < 0.02 &&
           std::abs(a.blue - b.blue) < 0.02;
}

} // namespace

// The editor's bars as they stand in the editor: the top bar, the ruler over a lane with its
// two toolbars, the feature bar; and the scale ruler view on a light strip. Written as PNG at
// scale 2 into $TEMBRIX_KEEP_PNG when set (to look at), else into the test's home.
TEST(TimelineBars, RenderAsTheEditorShowsThem)
{
    TempHome home;
    LocalizedTexts localized;
    auto page = std::make_shared<ui::View>(Rect(0, 0, 375, 390));
    page->setBackgroundColor(colorFromHex("#1C1C1D"));

    auto top = ui::make<VxEditTopToolbar>(Rect(0, 0, 375, 50));
    top->undoBtn().setSelected(true);
    top->playBtn().setImage(ui::Image::named("tb_play"), ui::StateNormal);
    top->playTimeLabel().setText("01:00:12");
    top->totalTimeLabel().setText("03:45");
    page->addSubview(top);

    // The timeline between the columns, scrolled so that second 0 shows; the ruler at x 15.
    auto timeline = std::make_shared<ui::View>(Rect(34, 50, 311, 130));
    timeline->setClipsToBounds(true);
    auto ruler = std::make_shared<ScaleRulerView>(Rect(15, 0, 10000, 40));
    ruler->setBackgroundColor(colorFromHex("#F7F7F7"));
    timeline->addSubview(ruler);
    auto lane = std::make_shared<ui::View>(Rect(0, 40, 311, 90));
    lane->setBackgroundColor(colorFromHex("#2A2A2A"));
    timeline->addSubview(lane);
    page->addSubview(timeline);

    const EditPageProperty& g = *SystemUtils::shared().editPageProperty;
    auto left = std::make_shared<VxTrackToolbar>(Rect(0, 90, double(g.leftToolBarWidth), 90));
    left->isLeft = true;
    left->setupButtons();
    left->buttonForType(TrackToolbarType::solo)->setSelected(true);
    auto right = std::make_shared<VxTrackToolbar>(Rect(345, 90, double(g.rightToolBarWidth), 90));
    right->isLeft = false;
    right->setupButtons();
    page->addSubview(left);
    page->addSubview(right);

    // The feature bar in the light and in the dark theme, "Pan" disabled.
    for (bool dark : {false, true}) {
        fnd::UserDefaults::standard().setBool("VxBlacked", dark);
        auto features = ui::make<VxEditToolbar>(Rect(0, dark ? 255 : 185, 375, 65));
        features->setBackgroundColor(colorFromHex(dark ? "#1F1F1F" : "#F2F2F2"));
        features->featureViewBtns->btnsViews[1]->isSelected = false;
        features->featureViewBtns->btnsViews[1]->refreshState();
        page->addSubview(features);
    }
    fnd::UserDefaults::standard().removeObject("VxBlacked");

    auto strip = std::make_shared<MyRulerView>(Rect(0, 330, 375, 50));
    strip->setBackgroundColor(colorFromHex("#5A5A5A"));
    strip->totalTime = 60;
    page->addSubview(strip);

    std::filesystem::path dir = home.path;
    if (const char* keep = std::getenv("TEMBRIX_KEEP_PNG")) dir = keep;
    ASSERT_TRUE(ui::renderToPng(*page, dir / "timeline-bars.png", 2));

    cairo_surface_t* s = ui::renderView(*page, 2);
    EXPECT_TRUE(near(pixelAt(s, 200, 2), colorFromHex("#484848"))) << "top bar";
    EXPECT_TRUE(near(pixelAt(s, 60, 86), colorFromHex("#0D0D0D"))) << "ruler band";
    cairo_surface_destroy(s);
}
