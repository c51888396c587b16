/*
 * Checks that a text laid out once and kept in a TextLine gives the same pixels, draw records and
 * size as text laid out on each draw. Caption is a view that draws in either of the two ways, and
 * pairs of captions with equal text, style and box are compared at two scales. A second test
 * follows a line through moves and checks that an empty or moved-from line draws nothing.
 */
#include "ui/TextLine.h"
#include "support/ui/DrawnTexts.h"
#include "support/ui/UiHarness.h"
#include "ui/GraphicsContext.h"
#include "ui/Render.h"
#include "ui/Text.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>

using namespace ui;

namespace {

// Draws one text in a box of a 120 x 40 view, laid out each time or kept.
class Caption : public View
{
public:
    // The kept line is left empty in the other mode, and draw() picks its way by that emptiness. A
    // caption with empty text would therefore count as not kept, whatever the flag says.
    Caption(const std::string& text, const TextStyle& style, const Rect& box, bool kept)
        : View(Rect(0, 0, 120, 40)), text(text), style(style), box(box),
          line(kept ? text : "", style)
    {
    }
    void draw(GraphicsContext& ctx, const Rect&) override
    {
        if (line.text().empty())
            ctx.drawText(text, box, style, Color::white());
        else
            ctx.drawText(line, box.origin, Color::white());
    }

private:
    std::string text;
    TextStyle style;
    Rect box;
    TextLine line;
};

} // namespace

TEST(TextLine, DrawsAndRecordsAsTextLaidOutEachTime)
{
    const Font font = Font::named("PingFangSC-Regular", 12);
    struct Case
    {
        const char* name;
        TextStyle style;
    };
    const Case cases[] = {
        {"one line", TextStyle{font}},
        {"centred",
         TextStyle{font, 110, 1, LineBreakMode::TruncateTail, TextAlignment::Center, false}},
        {"truncated",
         TextStyle{font, 40, 1, LineBreakMode::TruncateTail, TextAlignment::Natural, false}},
        {"wrapped right",
         TextStyle{font, 60, 0, LineBreakMode::WordWrap, TextAlignment::Right, false}},
        {"underlined",
         TextStyle{font, 110, 1, LineBreakMode::TruncateMiddle, TextAlignment::Left, true}},
    };
    for (const auto& c : cases) {
        // The box takes its width from the style, so that drawing into the box and drawing the
        // kept line wrap and align alike. The endless height leaves the line count to the style
        // alone.
        Rect box({5, 3}, {c.style.width, INFINITY});
        for (const char* text : {"01:40:00", "淡化 Fade in and out"}) {
            Caption once(text, c.style, box, true), each(text, c.style, box, false);
            for (double scale : {1.0, 2.0})
                EXPECT_TRUE(test::samePixels(once, each, scale))
                    << c.name << ": " << text << " at " << scale;
            // The record holds the whole text and the box's origin, even where the style cuts the
            // text short or centres it.
            EXPECT_EQ(test::drawnTexts(once), (std::vector<test::DrawnText>{{text, {5, 3}}}));
            EXPECT_EQ(test::drawnTexts(once), test::drawnTexts(each));
        }
    }
    TextLine line("00:05", Font::system(12));
    EXPECT_EQ(line.size(), measureText("00:05", Font::system(12)));
    TextStyle narrow{Font::system(12), 20, 1, LineBreakMode::TruncateTail};
    EXPECT_EQ(TextLine("00:05:00", narrow).size(), measureText("00:05:00", narrow));
}

TEST(TextLine, MovedOrEmptyLinesDrawNothing)
{
    TextLine a("00:10", Font::system(12));
    TextLine b = std::move(a);
    EXPECT_EQ(b.text(), "00:10");
    EXPECT_NE(b.layout(), nullptr);
    // Moves the layout back, which leaves b as the moved-from line that is drawn below.
    a = std::move(b);
    EXPECT_NE(a.layout(), nullptr);

    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 20);
    cairo_t* cr = cairo_create(s);
    std::vector<DrawingRecord> drawn;
    // With a list to write to, the context records each text it draws, so an empty list shows that
    // neither call drew one.
    GraphicsContext ctx(cr, &drawn);
    ctx.drawText(b, {0, 0}, Color::white());
    ctx.drawText(TextLine("", Font::system(12)), {0, 0}, Color::white());
    EXPECT_TRUE(drawn.empty());
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}
