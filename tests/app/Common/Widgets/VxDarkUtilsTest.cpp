/*
 * Checks how colours are parsed from text and numbers, and how the stored dark-mode flag selects a
 * colour and an interface style. One table runs the same texts through the optional-text parser
 * and the two plain-string ones, which differ in the prefixes they accept. The dark-mode tests
 * write the flag to the shared user defaults, then look at a view or at windows.
 */
#include "Common/Widgets/VxDarkUtils.h"

#include "foundation/UserDefaults.h"
#include "support/TempHome.h"
#include "ui/View.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using ui::Color;

namespace {

// Green goes through float here and stays in double below. The two differ by less than 1e-7.
const Color kOrange{1.0, double(float(0x88) / 255.0f), 0.0, 1};
const Color kOrangeExact{1.0, 0x88 / 255.0, 0.0, 1};

// The tolerance of 1e-6 absorbs float rounding but is far below one colour step of 1 / 255. Alpha
// must match exactly.
bool near(const Color& a, const Color& b)
{
    return std::abs(a.red - b.red) < 1e-6 && std::abs(a.green - b.green) < 1e-6 &&
           std::abs(a.blue - b.blue) < 1e-6 && a.alpha == b.alpha;
}

} // namespace

TEST(HexColors, BothParsersReadTheSameTextsTheirOwnWay)
{
    struct Case
    {
        std::optional<std::string> text;
        std::optional<Color> category;    // nullopt: clear
        std::optional<Color> initialiser; // nullopt: transparent
    };
    const Color black{0, 0, 0, 1};
    // "0X#" is accepted by the first parser and "#0X" by none, so the order of prefixes matters.
    // After the prefix exactly six characters are needed. Each pair is read up to its first bad
    // digit: "G1" gives 0, "1G" gives 1 and "GG" gives 0, so "#GGGGGG" is opaque black rather than
    // a failure.
    const Case cases[] = {
        {"#ff8800", kOrange, kOrangeExact},
        {"FF8800", kOrange, kOrangeExact},
        {"  #ff8800\n", kOrange, kOrangeExact},
        {"0xff8800", kOrange, std::nullopt},
        {"0X#FF8800", kOrange, std::nullopt},
        {"#0XFF8800", std::nullopt, std::nullopt},
        {"#fff", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
        {"#GGGGGG", black, black},
        {"#FFG1FF", Color{1, 0, 1, 1}, Color{1, 0, 1, 1}},
        {"#FF1GFF", Color{1, 1 / 255.0, 1, 1}, Color{1, 1 / 255.0, 1, 1}},
        {"#FF88001", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("<absent>"));
        Color cat = colorWithHexString(c.text);
        if (c.category)
            EXPECT_TRUE(near(cat, *c.category));
        else
            EXPECT_TRUE(cat.isClear());
        // The other two functions get a plain string, so the absent text can't be passed to them.
        if (!c.text) continue;
        for (Color init : {colorFromHex(*c.text), colorHexInit(*c.text)}) {
            if (c.initialiser)
                EXPECT_TRUE(near(init, *c.initialiser));
            else
                EXPECT_EQ(init.alpha, 0);
        }
    }
    EXPECT_EQ(colorWithHexString("#ff8800", 0.4).alpha, 0.4);
    EXPECT_EQ(colorFromHex("#ff8800", 0.5).alpha, 0.5);
}

TEST(HexColors, NumberFormIgnoresBitsAboveTheLow24)
{
    // The top byte 0x7f is dropped and not taken as alpha; the next line expects full opacity.
    EXPECT_TRUE(isEqualToColor(colorWithHex(0x7fff8800), colorWithHex(0xff8800)));
    EXPECT_TRUE(near(colorWithHex(0xff8800), kOrange));
}

TEST(DarkMode, FlagIsABooleanOrFalse)
{
    TempHome home;
    auto& defaults = fnd::UserDefaults::standard();
    auto view = std::make_shared<ui::View>();

    EXPECT_FALSE(VxDarkUtils::shared().isDark());
    // A stored string, even "yes", doesn't count as a boolean and reads as false, just like a
    // missing flag.
    defaults.setString("VxBlacked", "yes");
    EXPECT_FALSE(VxDarkUtils::shared().isDark());
    setThemeBackgroundColor(*view, "f2f2f6", "#1C1C1D");
    EXPECT_EQ(view->overrideInterfaceStyle(), ui::InterfaceStyle::Light);
    EXPECT_EQ(view->backgroundColor(), colorFromHex("f2f2f6"));

    defaults.setBool("VxBlacked", true);
    EXPECT_TRUE(VxDarkUtils::shared().isDark());
    // The call is repeated after the flag has changed, and now picks the second colour, the dark
    // one.
    setThemeBackgroundColor(*view, "f2f2f6", "#1C1C1D");
    EXPECT_EQ(view->overrideInterfaceStyle(), ui::InterfaceStyle::Dark);
    EXPECT_EQ(view->backgroundColor(), colorFromHex("#1C1C1D"));
    defaults.removeObject("VxBlacked");
}

TEST(DarkMode, StyleGoesToEveryWindow)
{
    TempHome home;
    // Neither window is shown; it is enough that they exist when the style is applied. The style
    // comes from the argument, without the stored flag being set.
    auto a = std::make_shared<ui::Window>(ui::Rect(0, 0, 10, 10));
    auto b = std::make_shared<ui::Window>(ui::Rect(0, 0, 10, 10));
    VxDarkUtils::shared().applyInterfaceStyle(true);
    EXPECT_EQ(a->overrideInterfaceStyle(), ui::InterfaceStyle::Dark);
    EXPECT_EQ(b->overrideInterfaceStyle(), ui::InterfaceStyle::Dark);
    VxDarkUtils::shared().applyInterfaceStyle(false);
    EXPECT_EQ(a->overrideInterfaceStyle(), ui::InterfaceStyle::Light);
    EXPECT_EQ(b->overrideInterfaceStyle(), ui::InterfaceStyle::Light);
}
