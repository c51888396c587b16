#include "ui/TextLine.h"
#include "support/ui/DrawnTexts.h"
#include "ui/GraphicsContext.h"
#include "ui/Render.h"
#include "ui/Text.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>

using namespace ui;

namespace {

// Draws one text at (5, 3) of a 120 x 30 view, laid out each time or kept.
class Caption : public View
{
public:
    Caption(const std::string& text, bool kept)
        : View(Rect(0, 0, 120, 30)), text(text), line(kept ? text : "", font)
    {
    }
    void draw(GraphicsContext& ctx, const Rect&) override
    {
        if (line.text().empty())
            ctx.drawText(text, {5, 3}, font, Color::white());
        else
            ctx.drawText(line, {5, 3}, Color::white());
    }

private:
    std::string text;
    Font font = Font::named("PingFangSC-Regular", 12);
    TextLine line;
};

bool samePixels(cairo_surface_t* a, cairo_surface_t* b)
{
    int h = cairo_image_surface_get_height(a), stride = cairo_image_surface_get_stride(a);
    return h == cairo_image_surface_get_height(b) && stride == cairo_image_surface_get_stride(b) &&
           std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b),
                       size_t(h) * size_t(stride)) == 0;
}

} // namespace

TEST(TextLine, DrawsAndRecordsAsTextLaidOutEachTime)
{
    for (const char* text : {"01:40:00", "淡化 Fade"}) {
        Caption once(text, true), each(text, false);
        for (double scale : {1.0, 2.0}) {
            cairo_surface_t* a = renderView(once, scale);
            cairo_surface_t* b = renderView(each, scale);
            EXPECT_TRUE(samePixels(a, b)) << text << " at " << scale;
            cairo_surface_destroy(a);
            cairo_surface_destroy(b);
        }
        EXPECT_EQ(test::drawnTexts(once), (std::vector<test::DrawnText>{{text, {5, 3}}}));
        EXPECT_EQ(test::drawnTexts(once), test::drawnTexts(each));
    }
    TextLine line("00:05", Font::system(12));
    EXPECT_EQ(line.size(), measureText("00:05", Font::system(12)));
}

TEST(TextLine, MovedOrEmptyLinesDrawNothing)
{
    TextLine a("00:10", Font::system(12));
    TextLine b = std::move(a);
    EXPECT_EQ(b.text(), "00:10");
    EXPECT_NE(b.layout(), nullptr);
    a = std::move(b);
    EXPECT_NE(a.layout(), nullptr);

    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 20);
    cairo_t* cr = cairo_create(s);
    std::vector<DrawingRecord> drawn;
    GraphicsContext ctx(cr, &drawn);
    ctx.drawText(b, {0, 0}, Color::white());
    ctx.drawText(TextLine("", Font::system(12)), {0, 0}, Color::white());
    EXPECT_TRUE(drawn.empty());
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}
