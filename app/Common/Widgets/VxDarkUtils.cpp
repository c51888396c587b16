/*
 * Turns hex texts and packed numbers into colours, and picks light or dark looks from one stored
 * flag. Text goes through trimmedUpper, prefix stripping and a length check before scanPair reads
 * it two characters at a time; the two text parsers differ in the prefixes they take and in
 * rounding. The theme helpers ask isDark afresh at each call and set style and colour together, so
 * a view keeps its look until it is themed again.
 */
#include "Common/Widgets/VxDarkUtils.h"

#include "foundation/UserDefaults.h"
#include "ui/Label.h"
#include "ui/View.h"
#include "ui/Window.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

const char* const kDarkKey = "VxBlacked";

std::string trimmedUpper(std::string_view s)
{
    // The parameter is unsigned char because std::isspace is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    std::string out(s);
    for (auto& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A pair scanned as a hex number that stops at the first non-hex character.
unsigned scanPair(std::string_view pair)
{
    // "1G" gives 1 and "G1" gives 0, so a stray letter changes a component but does not make the
    // colour invalid.
    unsigned n = 0;
    for (char c : pair) {
        int d = hexDigit(c);
        if (d < 0) break;
        n = n * 16 + unsigned(d);
    }
    return n;
}

bool startsWith(std::string_view s, std::string_view p)
{
    // substr clamps to the end of the text, so a text shorter than the prefix compares unequal.
    return s.substr(0, p.size()) == p;
}

} // namespace

VxDarkUtils& VxDarkUtils::shared()
{
    static VxDarkUtils instance;
    return instance;
}

bool VxDarkUtils::isDark() const
{
    auto v = fnd::UserDefaults::standard().object(kDarkKey);
    if (!v) return false;
    return v->asBool().value_or(false);
}

void VxDarkUtils::applyInterfaceStyle(bool dark) const
{
    // Only the windows change here; the stored flag is neither read nor written.
    for (auto* w : ui::Window::allWindows())
        w->setOverrideInterfaceStyle(dark ? ui::InterfaceStyle::Dark : ui::InterfaceStyle::Light);
}

ui::Color colorWithHexString(std::optional<std::string_view> hex, double alpha)
{
    if (!hex) return ui::Color::clear();
    std::string s = trimmedUpper(*hex);
    if (s.size() < 6) return ui::Color::clear();
    std::string_view rest = s;
    if (startsWith(rest, "0X")) rest.remove_prefix(2);
    if (startsWith(rest, "#")) rest.remove_prefix(1);
    // The length is checked again because the first test counted the prefix: "0xFFFF" has six
    // characters but only four digits.
    if (rest.size() != 6) return ui::Color::clear();
    // "#FF8000" gives 255, 128 and 0, so about 1, 0.502 and 0. The division is in float, unlike in
    // colorHexInit, so the same text can differ there in the last digits.
    auto comp = [&](size_t at) { return double(float(scanPair(rest.substr(at, 2))) / 255.0f); };
    return {comp(0), comp(2), comp(4), alpha};
}

ui::Color colorWithHex(uint32_t rgb, double alpha)
{
    auto comp = [&](int shift) { return double(float((rgb >> shift) & 0xff) / 255.0f); };
    return {comp(16), comp(8), comp(0), alpha};
}

bool isEqualToColor(const ui::Color& a, const ui::Color& b)
{
    return a == b;
}

ui::Color colorHexInit(std::string_view hex, double alpha)
{
    std::string s = trimmedUpper(hex);
    std::string_view rest = s;
    if (startsWith(rest, "#")) rest.remove_prefix(1);
    if (rest.size() != 6) return ui::Color::gray(0, 0);
    auto comp = [&](size_t at) { return scanPair(rest.substr(at, 2)) / 255.0; };
    return {comp(0), comp(2), comp(4), alpha};
}

ui::Color colorFromHex(std::string_view hex, double alpha)
{
    // Same rules; both transparent results are (0, 0, 0, 0) here.
    return colorHexInit(hex, alpha);
}

void setThemeBackgroundColor(ui::View& view, std::string_view lightHex, std::string_view darkHex,
                             double lightAlpha, double darkAlpha)
{
    bool dark = VxDarkUtils::shared().isDark();
    view.setOverrideInterfaceStyle(dark ? ui::InterfaceStyle::Dark : ui::InterfaceStyle::Light);
    view.setBackgroundColor(dark ? colorFromHex(darkHex, darkAlpha)
                                 : colorFromHex(lightHex, lightAlpha));
}

void setThemeTextColor(ui::Label& label, std::string_view lightHex, std::string_view darkHex)
{
    bool dark = VxDarkUtils::shared().isDark();
    label.setOverrideInterfaceStyle(dark ? ui::InterfaceStyle::Dark : ui::InterfaceStyle::Light);
    label.setTextColor(dark ? colorFromHex(darkHex) : colorFromHex(lightHex));
}
