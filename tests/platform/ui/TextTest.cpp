/*
 * Checks the way of a text to the screen: how font names map to installed families, how text is
 * measured and wrapped, and what labels, buttons and placeholders then draw. Measured sizes serve
 * as the yardstick for the drawing tests, and draw records or pixels show the result. Two settings
 * are shared by the whole process, the string lookup and the shrinking of button titles. The tests
 * that set them put them back, so that later tests see keys unchanged and titles at full size.
 */
#include "support/ui/DrawnTexts.h"
#include "support/ui/UiHarness.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/Render.h"
#include "ui/Text.h"
#include "ui/text/TextField.h"
#include "ui/text/TextView.h"

#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include <functional>

using namespace ui;

TEST(Fonts, PlatformNamesMapOntoInstalledFamilies)
{
    struct Case
    {
        const char* name;
        FontWeight weight;
        const char* family;
    };
    const Case cases[] = {
        {"PingFangSC-Regular", FontWeight::Regular, "Noto Sans CJK SC"},
        {"PingFangSC-Medium", FontWeight::Medium, "Noto Sans CJK SC"},
        {"PingFangSC-Semibold", FontWeight::Semibold, "Noto Sans CJK SC"},
        {"PingFangSC-Heavy", FontWeight::Heavy, "Noto Sans CJK SC"},
        {"PingFang SC", FontWeight::Regular, "Noto Sans CJK SC"},
        {"Helvetica-Bold", FontWeight::Bold, "Helvetica,Noto Sans CJK SC"},
    };
    for (const auto& c : cases) {
        Font f = Font::named(c.name, 15);
        EXPECT_EQ(f.weight(), c.weight) << c.name;
        EXPECT_EQ(f.family(), c.family) << c.name;
        EXPECT_EQ(f.size(), 15) << c.name;
    }
    EXPECT_EQ(Font::system(12).family(), "Noto Sans CJK SC");
    EXPECT_EQ(Font::boldSystem(12).weight(), FontWeight::Bold);

    // The display faces are a heavy installed family, with their italic, and so has the FX
    // button's face; a name
    // nothing maps falls back to the system font at the same size.
    for (const char* display : {"YouSheBiaoTiHei", "VxYouSheBiaoTiHei_font", "TrebuchetMS"}) {
        // Asked separately because Font::named returns a font for unknown names too, so a usable
        // font alone would not prove that the name is mapped.
        ASSERT_TRUE(Font::hasMapping(display)) << display;
        Font f = Font::named(display, 28);
        if (std::string(display) != "TrebuchetMS") EXPECT_EQ(f.weight(), FontWeight::Heavy) << display;
        EXPECT_EQ(f.size(), 28);
        auto italic = f.italicVariant();
        // The variant is optional and is read right below, so the test has to stop here if there
        // is none.
        ASSERT_TRUE(italic) << display;
        EXPECT_TRUE(italic->isItalic());
        EXPECT_NE(*italic, f);
        PangoFontDescription* d = italic->pangoDescription();
        EXPECT_EQ(pango_font_description_get_style(d), PANGO_STYLE_ITALIC);
        // The description belongs to the caller and has to be freed here, as does the reference to
        // the layout further down.
        pango_font_description_free(d);
    }
    EXPECT_FALSE(Font::named("PingFangSC-Regular", 15).italicVariant()) << "no CJK italic";
    EXPECT_FALSE(Font::hasMapping("NoSuchFamilyAnywhere"));
    EXPECT_TRUE(Font::hasMapping("PingFangSC-Medium"));

    // The Chinese sample is drawn entirely from installed glyphs.
    PangoLayout* layout = makeTextLayout(nullptr, "全部显示暂无数据", TextStyle{Font::named("PingFangSC-Regular", 15)});
    // Pango counts the characters it found no glyph for. Zero means that none would show as a
    // placeholder box.
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0);
    g_object_unref(layout);
}

TEST(TextMeasure, LatinAndChineseSizesInPoints)
{
    Font f = Font::named("PingFangSC-Regular", 15);
    Size cjk = measureText("全部显示", f);
    // Ideographs are one em wide: sizes are points, not 96-dpi Pango points.
    EXPECT_NEAR(cjk.width, 60, 1);
    EXPECT_NEAR(cjk.height, f.lineHeight(), 1);
    EXPECT_GT(cjk.height, 15);
    EXPECT_LT(cjk.height, 25);
    Size latin = measureText("Hello", f);
    Size longer = measureText("Hello, world", f);
    EXPECT_GT(latin.width, 20);
    EXPECT_LT(latin.width, 50);
    EXPECT_GT(longer.width, latin.width * 1.8);
    // The height is that of the font's line and does not depend on the letters, so text in either
    // script takes the same room.
    EXPECT_EQ(latin.height, cjk.height);
    EXPECT_NEAR(measureText("全部显示", f.withSize(30)).width, 120, 2);
    // Empty text has no height either, not that of an empty line.
    EXPECT_EQ(measureText("", f), (Size{0, 0}));
}

// Curly quotes in Latin text are as narrow as straight ones; between ideographs they keep
// their full width.
TEST(TextMeasure, CurlyQuotesTakeTheWidthOfTheTextAroundThem)
{
    Font f = Font::named("PingFangSC-Regular", 12);
    auto width = [&](const char* t) { return measureText(t, f).width; };
    struct Case
    {
        const char* curly;
        const char* plain;
    };
    // Each pair differs only in the shape of its quotes. A quote as wide as an ideograph would add
    // far more than the 2 points allowed at this size.
    for (const auto& c : {Case{"Don’t", "Don't"}, Case{"it’s ready", "it's ready"},
                          Case{"“Hi” ‘there’", "\"Hi\" 'there'"}})
        EXPECT_NEAR(width(c.curly), width(c.plain), 2) << c.curly;
    // Each quote counts as one ideograph: three characters and two quotes at 12 points make about
    // 60.
    EXPECT_NEAR(width("中“文”字"), width("中文字") + 2 * width("中"), 1);
}

TEST(TextMeasure, WrapsInAWidthAndLimitsLines)
{
    Font f = Font::system(15);
    // The height of one line is the unit for the cases below, so they state line counts and do not
    // depend on the font's metrics.
    double line = measureText("x", f).height;
    struct Case
    {
        const char* what;
        const char* text;
        double width;
        // The most lines allowed, where 0 sets no limit. The same words take three lines with 0,
        // two with 2 and one with 1.
        int lines;
        double expectHeightInLines;
    };
    const Case cases[] = {
        {"latin fits", "short", 200, 0, 1},
        {"latin wraps at words", "one two three four five six seven eight", 100, 0, 3},
        {"chinese wraps between ideographs", "一二三四五六七八九十", 75, 0, 2},
        {"line limit", "one two three four five six seven eight", 100, 2, 2},
        {"newline without width", "a\nb\nc", INFINITY, 0, 3},
        {"one clipped line does not wrap", "one two three four five six seven eight", 100, 1, 1},
    };
    for (const auto& c : cases) {
        TextStyle s{f, c.width, c.lines, LineBreakMode::Clip};
        Size sz = measureText(c.text, s);
        // Ten ideographs of 15 points are 150 wide, so a width of 75 gives two lines. The
        // tolerance stays below half a line, so a result that is a whole line off still fails.
        EXPECT_NEAR(sz.height / line, c.expectHeightInLines, 0.35) << c.what;
        // One case has no width limit, and a comparison with infinity would prove nothing there.
        if (std::isfinite(c.width)) {
            EXPECT_LE(sz.width, c.width) << c.what;
        }
        // Truncation gives the same height.
        s.lineBreak = LineBreakMode::TruncateTail;
        EXPECT_EQ(measureText(c.text, s).height, sz.height) << c.what;
    }
}

TEST(Label, ShowsTextFromTheStringTable)
{
    // Stands in for the translation table: it knows one key and hands back any other as it came.
    setStringLookup([](std::string_view key) {
        return key == "noData" ? std::string("暂无数据") : std::string(key);
    });
    auto label = std::make_shared<Label>(Rect(0, 0, 200, 30));
    label->setText("noData");
    // text() keeps the key that was set, while the shown text is the looked-up one. Code that
    // reads a label or a button title back gets the key.
    EXPECT_EQ(label->text(), "noData");
    EXPECT_EQ(test::UiHarness::labelText(*label), "暂无数据");
    auto b = std::make_shared<Button>(Rect(0, 0, 100, 40));
    b->setTitle("noData");
    EXPECT_EQ(b->titleLabel().shownText(), "暂无数据");
    EXPECT_EQ(b->currentTitle(), "noData");
    // The lookup is shared by everything that shows text, so it is taken away again; without it a
    // key is shown as it stands.
    setStringLookup(nullptr);
    label->setText("noData");
    EXPECT_EQ(label->shownText(), "noData");
}

TEST(TextInput, PlaceholdersShowTextFromTheStringTable)
{
    setStringLookup([](std::string_view key) {
        return key == "请输入名称" ? std::string("Enter a name") : std::string(key);
    });
    auto field = std::make_shared<TextField>(Rect(0, 0, 200, 30));
    auto view = std::make_shared<TextView>(Rect(0, 0, 200, 80));
    field->setPlaceholder("请输入名称");
    view->setPlaceholder("请输入名称");
    EXPECT_EQ(field->placeholder(), "请输入名称");
    // The two pointers have different types, and the list needs one common type.
    for (View* v : {static_cast<View*>(field.get()), static_cast<View*>(view.get())}) {
        auto texts = test::drawnTexts(*v);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front().text, "Enter a name");
    }
    setStringLookup(nullptr);
}

TEST(Label, ShrinksToFitAndDrawsWhatItShows)
{
    auto label = std::make_shared<Label>(Rect(0, 0, 60, 30));
    label->setFont(Font::system(20));
    label->setText("A long title");
    label->setAdjustsFontSizeToFitWidth(true);
    label->minimumScaleFactor = 0.3;
    // The font has to shrink from 20 points until the title fits 60, but may not go below 20 * 0.3
    // = 6.
    Font fitted = label->fittedFont();
    EXPECT_LT(fitted.size(), 20);
    EXPECT_LE(measureText("A long title", fitted).width, 60);
    auto drawn = test::UiHarness().recordDrawing(*label);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].kind, DrawingRecord::Kind::Text);
    // The whole title is drawn, so it was made to fit by its size and not by cutting it.
    EXPECT_EQ(drawn[0].text, "A long title");
    EXPECT_EQ(drawn[0].font.size(), fitted.size());
    // The wanted height still comes from the font that was set, not from the shrunk one.
    EXPECT_EQ(label->intrinsicContentSize().height, measureText("A", Font::system(20)).height);
}

namespace {

// A label's text as it shows now, laid out afresh on every draw.
class LaidOutEachDraw : public View
{
public:
    // Takes the frame once, here, but reads everything else from the label at each draw. It must
    // be built after the label has its final frame, and the label must outlive it.
    explicit LaidOutEachDraw(const Label& label) : View(label.frame()), label(label) {}
    void draw(GraphicsContext& ctx, const Rect&) override
    {
        Rect b = bounds();
        TextStyle s{label.fittedFont(),    b.width(),
                    label.numberOfLines(), label.lineBreakMode(),
                    label.textAlignment(), label.isUnderlined()};
        // The text is centred in the height: 16 points of text in a height of 36 start at 10. The
        // height is capped at the bounds, so taller text starts at the top and is clipped.
        double h = std::min(measureText(label.shownText(), s).height, b.height());
        Color c = label.textColor();
        // A disabled label is drawn fainter, and the reference has to do the same for the
        // "enabled" case to match.
        if (!label.isEnabled()) c = c.withAlpha(c.alpha * 0.45);
        ctx.save();
        ctx.clip(b);
        ctx.drawText(label.shownText(), Rect(0, (b.height() - h) / 2, b.width(), h), s, c);
        ctx.restore();
    }

private:
    const Label& label;
};

} // namespace

TEST(Label, KeepsItsLaidOutTextUntilWhatItShowsChanges)
{
    // A short title shows its font and place, a long one how it is cut to fit.
    const char* shortTitle = "Morning take 7";
    const char* longTitle = "Morning take 7 with the strings";
    struct Case
    {
        const char* name;
        const char* title;
        // Changes one thing the label shows. The "nothing" case is the control: a kept layout that
        // is still valid has to match as well.
        std::function<void(Label&)> change;
    };
    const Case cases[] = {
        {"nothing", shortTitle, [](Label&) {}},
        {"text", shortTitle, [](Label& l) { l.setText("淡入 take 12"); }},
        {"font", shortTitle, [](Label& l) { l.setFont(Font::named("PingFangSC-Medium", 14)); }},
        {"colour", shortTitle, [](Label& l) { l.setTextColor(Color::rgba(1, 0, 0)); }},
        {"alignment", shortTitle, [](Label& l) { l.setTextAlignment(TextAlignment::Right); }},
        {"underline", shortTitle, [](Label& l) { l.setUnderlined(true); }},
        {"enabled", shortTitle, [](Label& l) { l.setEnabled(false); }},
        {"width", longTitle,
         [](Label& l) {
             l.setFrame({0, 0, 80, 30});
         }},
        {"lines", longTitle, [](Label& l) { l.setNumberOfLines(0); }},
        {"truncation", longTitle,
         [](Label& l) { l.setLineBreakMode(LineBreakMode::TruncateHead); }},
        {"shrink", longTitle,
         [](Label& l) {
             l.setAdjustsFontSizeToFitWidth(true);
             l.minimumScaleFactor = 0.5;
         }},
    };
    for (const auto& c : cases) {
        auto label = std::make_shared<Label>(Rect(0, 0, 120, 36));
        label->setFont(Font::named("PingFangSC-Regular", 12));
        label->setText(c.title);
        label->setTextColor(Color::white());
        // Without this first drawing the label would hold no layout that could be out of date, and
        // the changes would test nothing. The returned surface belongs to the caller, so it is
        // destroyed at once.
        cairo_surface_destroy(renderView(*label, 2)); // lays the text out
        c.change(*label);
        LaidOutEachDraw reference(*label);
        // Scale 1 comes again after 2, so a layout kept from one scale is also checked after
        // drawing at another.
        for (double scale : {1.0, 2.0, 1.0})
            EXPECT_TRUE(test::samePixels(*label, reference, scale)) << c.name << " at " << scale;
    }
}

TEST(Button, LongTitleShrinksToTheButtonWidthOnlyWhenAsked)
{
    struct Case
    {
        const char* name;
        bool perButton;
        bool whenSet;
        bool shrinks;
    };
    const Case cases[] = {
        {"off by default", false, false, false},
        {"per button", true, false, true},
        {"every titled button", false, true, true},
    };
    const std::string title = "Export all recordings";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only on while this button gets its title, and turned off again before the checks. The
        // button must have taken the setting over by then, since adjustsTitleFontSizeToFitWidth()
        // is read after the reset.
        Button::setTitlesShrinkToFitWhenSet(c.whenSet);
        auto b = std::make_shared<Button>(Rect(0, 0, 80, 40));
        b->titleLabel().setFont(Font::system(15));
        b->setTitle(title);
        if (c.perButton) b->setAdjustsTitleFontSizeToFitWidth(true);
        Button::setTitlesShrinkToFitWhenSet(false);
        EXPECT_EQ(b->adjustsTitleFontSizeToFitWidth(), c.shrinks);
        // The label's frame is used below to find where the text ends, so the button has to place
        // its label first.
        b->layoutIfNeeded();
        Label& label = b->titleLabel();
        auto drawn = test::UiHarness().recordDrawing(label);
        ASSERT_EQ(drawn.size(), 1u);
        const auto& text = drawn[0];
        ASSERT_EQ(text.kind, DrawingRecord::Kind::Text);
        // The record's position is relative to the label. Adding the label's x gives the right
        // edge within the button, which is 80 wide.
        double right = label.frame().x() + text.point.x + measureText(text.text, text.font).width;
        if (c.shrinks) {
            EXPECT_LT(text.font.size(), 15);
            EXPECT_EQ(text.text, title);
            EXPECT_GE(label.frame().x() + text.point.x, 0);
            EXPECT_LE(right, 80);
        } else {
            EXPECT_EQ(text.font.size(), 15);
        }
    }
}

TEST(Label, UnderlineDrawsALineUnderTheText)
{
    // Counts the pixel rows in which more than 40 of the 120 pixels are covered. Letters leave
    // gaps between their strokes, so plain text gives 0 and an underline at least 1.
    auto inkRows = [](bool underline) {
        auto label = std::make_shared<Label>(Rect(0, 0, 120, 30));
        label->setText("Filing 12345");
        label->setFont(Font::named("PingFangSC-Medium", 12));
        label->setUnderlined(underline);
        cairo_surface_t* s = renderView(*label);
        int rows = 0;
        const unsigned char* d = cairo_image_surface_get_data(s);
        // Cairo may pad its rows, so the step from one to the next is asked for and not taken as
        // 120 * 4.
        int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < 30; ++y) {
            int ink = 0;
            // A pixel takes four bytes, and on a little-endian machine the fourth is alpha, so
            // this counts pixels that are more than half opaque whatever their colour.
            for (int x = 0; x < 120; ++x) ink += d[y * stride + x * 4 + 3] > 128;
            rows += ink > 40; // a row mostly covered: only an underline does that
        }
        // The data pointer leads into the surface, so the surface may only go once all rows have
        // been read.
        cairo_surface_destroy(s);
        return rows;
    };
    EXPECT_EQ(inkRows(false), 0);
    EXPECT_GE(inkRows(true), 1);
}
