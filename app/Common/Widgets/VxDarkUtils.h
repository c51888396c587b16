#pragma once

#include "ui/Color.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ui {
class Label;
class View;
} // namespace ui

// Owner of the app-wide dark-mode flag ("VxBlacked" in the standard user defaults). Nothing is
// cached: every read looks the flag up again. Main thread only.
class VxDarkUtils
{
public:
    static VxDarkUtils& shared();

    // The stored flag; a missing key or a value that is not a Boolean reads as false.
    bool isDark() const;
    // Sets every window of the app to the dark (2) or light (1) interface style.
    void applyInterfaceStyle(bool dark) const;

private:
    VxDarkUtils() = default;
};

// Hex colour texts, as the overlay category parses them: an optional "0X", then an optional
// "#", then RRGGBB in either case, blanks and line breaks around ignored. Text that does not
// parse (or no text) gives the clear colour.
ui::Color colorWithHexString(std::optional<std::string_view> hex, double alpha = 1);
// 0xRRGGBB; higher bits are ignored.
ui::Color colorWithHex(uint32_t rgb, double alpha = 1);
bool isEqualToColor(const ui::Color& a, const ui::Color& b);

// Hex colour texts as views built in code use them: an optional "#" (no "0X"), then RRGGBB.
// Text that does not parse gives a fully transparent colour.
ui::Color colorFromHex(std::string_view hex, double alpha = 1);
// The initialiser form; the same rules, white 0 at alpha 0 for text that does not parse.
ui::Color colorHexInit(std::string_view hex, double alpha = 1);

// Interface style 2 and the dark colour when the dark-mode flag is on, else 1 and the light one.
void setThemeBackgroundColor(ui::View& view, std::string_view lightHex, std::string_view darkHex,
                             double lightAlpha = 1, double darkAlpha = 1);
void setThemeTextColor(ui::Label& label, std::string_view lightHex, std::string_view darkHex);
