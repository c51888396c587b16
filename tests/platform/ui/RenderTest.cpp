/*
 * Renders small view trees without a display and checks the result by single pixels, by recorded
 * drawing commands and against one stored picture. Box colours and positions are picked so that a
 * channel or two at one point tells whether an effect worked. The tests build a tree, get a cairo
 * surface from renderView or the window, read it through pixelAt and destroy it themselves. Strip
 * notes the rectangles it is asked to draw, which lets a test check how much of a wide view is
 * drawn.
 */
#include "support/ui/UiHarness.h"
#include "ui/Label.h"
#include "ui/Render.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>

using namespace ui;

namespace {

struct Pixel
{
    int r, g, b, a;
};

// Splits a 32-bit ARGB pixel into channels of 0...255. Cairo stores colour premultiplied by alpha,
// and x and y count surface pixels, not points: at scale 2 the point (12, 120) is pixel (24, 240).
// Both must lie inside the surface.
Pixel pixelAt(cairo_surface_t* s, int x, int y)
{
    cairo_surface_flush(s);
    // The stride is in bytes and may exceed 4 * width, so the row is found on the byte pointer
    // before the cast.
    const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    uint32_t v = reinterpret_cast<const uint32_t*>(row)[x];
    return {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255), int(v >> 24)};
}

// TEMBRIX_SOURCE_DIR must be set to the source root, because the path is built straight from it.
std::filesystem::path golden(const char* name)
{
    return std::filesystem::path(std::getenv("TEMBRIX_SOURCE_DIR")) / "tests/platform/ui/golden" / name;
}

std::shared_ptr<View> box(View& parent, Rect f, Color c)
{
    auto v = std::make_shared<View>(f);
    v->setBackgroundColor(c);
    parent.addSubview(v);
    return v;
}

const Color red = Color::fromRgb(0xff0000), blue = Color::fromRgb(0x0000ff),
            green = Color::fromRgb(0x00ff00), yellow = Color::fromRgb(0xffff00);

// Four cells: per-corner mask, rounded border, z-order, clipping.
std::shared_ptr<View> layerSheet()
{
    auto sheet = std::make_shared<View>(Rect(0, 0, 200, 120));
    sheet->setBackgroundColor(Color::white());
    auto masked = box(*sheet, {10, 10, 80, 40}, red);
    // Pixel (11, 11) has its centre 1.5 points in from both edges, about 19 from the centre of the
    // 15 point corner arc, hence outside it.
    masked->layer().setMask(Path::roundedRect(masked->bounds(), 15, 15, 0, 0));
    auto bordered = box(*sheet, {110, 10, 80, 40}, yellow);
    bordered->layer().setCornerRadius(10);
    bordered->layer().setBorderWidth(4);
    bordered->layer().setBorderColor(blue);
    auto back = box(*sheet, {10, 65, 40, 40}, red);
    back->layer().setZPosition(10); // drawn over the later sibling
    box(*sheet, {30, 75, 40, 40}, blue);
    auto clip = box(*sheet, {110, 65, 40, 40}, yellow);
    clip->setClipsToBounds(true);
    // Lands on x 130...170 and y 85...125 of the sheet; the clip leaves 130...150 by 85...105.
    box(*clip, {20, 20, 40, 40}, green);
    auto open = box(*sheet, {160, 65, 20, 20}, yellow);
    box(*open, {10, 10, 20, 20}, green);
    return sheet;
}

} // namespace

TEST(Render, LayerEffectsMatchTheReference)
{
    auto sheet = layerSheet();
    cairo_surface_t* s = renderView(*sheet);
    // The facts the picture shows, pixel by pixel:
    EXPECT_EQ(pixelAt(s, 11, 11).g, 255) << "masked top-left corner is cut off";
    EXPECT_EQ(pixelAt(s, 11, 48).g, 0) << "bottom-left corner is square";
    EXPECT_EQ(pixelAt(s, 111, 11).r, 255) << "rounded border leaves the corner";
    EXPECT_EQ(pixelAt(s, 150, 11).b, 255) << "border along the top edge";
    EXPECT_EQ(pixelAt(s, 150, 30).b, 0) << "inside the border";
    EXPECT_EQ(pixelAt(s, 40, 85).r, 255) << "higher z-position draws on top";
    EXPECT_EQ(pixelAt(s, 145, 100).g, 255) << "child inside the clipping parent";
    EXPECT_EQ(pixelAt(s, 155, 110).g, 255) << "white beyond the clipped child";
    // Green also has g 255, so red is what tells white from an unclipped child here.
    EXPECT_EQ(pixelAt(s, 155, 110).r, 255);
    // The child reaches x 190, y 95 while its parent ends at 180, 85.
    EXPECT_EQ(pixelAt(s, 185, 90).r, 0) << "child sticks out of a parent that does not clip";
    EXPECT_LT(test::goldenMismatch(s, golden("layers.png")), 0.002);
    cairo_surface_destroy(s);
}

TEST(Render, AlphaAppliesToTheViewAsAWhole)
{
    auto root = std::make_shared<View>(Rect(0, 0, 40, 20));
    root->setBackgroundColor(Color::white());
    auto group = box(*root, {0, 0, 40, 20}, blue);
    group->setAlpha(0.5);
    box(*group, {0, 0, 20, 20}, blue); // over its own parent: still one layer of half blue
    cairo_surface_t* s = renderView(*root);
    // Half blue over white leaves r at about 255 * 0.5 = 127. Blending the child on its own would
    // halve it again to about 64 at x 5, where it overlaps, but not at x 30.
    Pixel a = pixelAt(s, 5, 5), b = pixelAt(s, 30, 5);
    EXPECT_NEAR(a.r, 127, 2);
    EXPECT_EQ(a.r, b.r);
    cairo_surface_destroy(s);
}

TEST(Render, ShadowFallsOutsideTheView)
{
    auto root = std::make_shared<View>(Rect(0, 0, 100, 100));
    root->setBackgroundColor(Color::white());
    auto card = box(*root, {20, 20, 40, 40}, Color::white());
    card->layer().setShadowColor(Color::black());
    card->layer().setShadowOpacity(1);
    card->layer().setShadowOffset({0, 6});
    card->layer().setShadowRadius(6);
    cairo_surface_t* s = renderView(*root);
    // The card ends at y 60, and its shadow, moved down by 6, reaches 66 even before the blur.
    EXPECT_LT(pixelAt(s, 40, 63).r, 200) << "shadow below";
    EXPECT_EQ(pixelAt(s, 40, 40).r, 255) << "the card itself";
    EXPECT_EQ(pixelAt(s, 95, 5).r, 255) << "far away";
    cairo_surface_destroy(s);
}

namespace {

// A waveform-like view: draws bars across whatever part it is asked for.
class Strip : public View
{
public:
    using View::View;
    std::vector<Rect> asked;
    void draw(GraphicsContext& ctx, const Rect& dirty) override
    {
        asked.push_back(dirty);
        ctx.setFillColor(Color::black());
        // Starts at the multiple of 10 at or below the left edge, so bars keep their content
        // positions whatever part is asked for: 36000...36100 gives ten bars, 36000 to 36090.
        for (double x = std::floor(dirty.minX() / 10) * 10; x < dirty.maxX(); x += 10)
            ctx.fillRect(Rect(x, 10, 5, 20));
    }
};

} // namespace

TEST(Render, WideViewsDrawOnlyTheirVisiblePart)
{
    test::UiHarness h;
    auto scroller = std::make_shared<View>(Rect(0, 100, 375, 40));
    scroller->setClipsToBounds(true);
    scroller->setBounds(Rect(50000, 0, 375, 40)); // scrolled deep into the content
    auto strip = std::make_shared<Strip>(Rect(0, 0, 72000, 40));
    scroller->addSubview(strip);
    h.show(scroller);
    h.window().setScale(2);
    cairo_surface_t* s = h.window().render();
    ASSERT_EQ(strip->asked.size(), 1u);
    Rect dirty = strip->asked[0];
    EXPECT_GE(dirty.minX(), 50000);
    EXPECT_LE(dirty.maxX(), 50375);
    EXPECT_LE(dirty.width(), 375);
    // Bars at content x 50000 and 50010 land at window x 0 and 10 (pixels 0 and 20 at 2x).
    EXPECT_EQ(pixelAt(s, 2, 2 * 120).a, 255);
    // Point 7 is content x 50007, in the gap after the bar 50000...50005; nothing behind the strip
    // paints, so alpha is 0.
    EXPECT_EQ(pixelAt(s, 2 * 7, 2 * 120).a, 0);
    EXPECT_EQ(pixelAt(s, 2 * 12, 2 * 120).a, 255);
    cairo_surface_destroy(s);
}

TEST(Render, RecordsWhatACustomViewDraws)
{
    Strip strip(Rect(0, 0, 30, 40));
    auto drawn = test::UiHarness().recordDrawing(strip);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[1].kind, DrawingRecord::Kind::Fill);
    EXPECT_EQ(drawn[1].path.bounds(), Rect(10, 10, 5, 20));
    EXPECT_EQ(drawn[1].color, Color::black());

    Strip wide(Rect(0, 0, 72000, 40));
    auto part = test::UiHarness().recordDrawing(wide, Rect(36000, 0, 100, 40));
    ASSERT_EQ(part.size(), 10u);
    EXPECT_EQ(part.front().path.bounds().x(), 36000);
    EXPECT_EQ(part.back().path.bounds().x(), 36090);
}

TEST(Render, ALabelLowerThanItsLineShowsTheLinesMiddle)
{
    // The same text in a label of 8 points and one of 40, both centred on y 20.
    auto draw = [](double height) {
        auto root = std::make_shared<View>(Rect(0, 0, 60, 40));
        root->setBackgroundColor(Color::white());
        auto label = std::make_shared<Label>(Rect(0, 20 - height / 2, 60, height));
        label->setFont(Font::named("PingFangSC-Regular", 20));
        label->setTextColor(Color::black());
        label->setText("Hg");
        root->addSubview(label);
        return renderView(*root);
    };
    cairo_surface_t* low = draw(8);
    cairo_surface_t* tall = draw(40);
    // Counts dark pixels, as two blank pictures would also match each other.
    int ink = 0;
    for (int y = 16; y < 24; ++y)
        for (int x = 0; x < 60; ++x) {
            EXPECT_EQ(pixelAt(low, x, y).r, pixelAt(tall, x, y).r) << x << "," << y;
            ink += pixelAt(low, x, y).r < 128;
        }
    EXPECT_GT(ink, 10);
    cairo_surface_destroy(low);
    cairo_surface_destroy(tall);
}
