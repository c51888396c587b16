#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ui {

// An sRGB colour with straight (not premultiplied) alpha, components in 0...1.
struct Color
{
    double red = 0, green = 0, blue = 0, alpha = 0;
    bool operator==(const Color&) const = default;

    static Color rgba(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
    // 0xRRGGBB; higher bits are ignored.
    static Color fromRgb(uint32_t rgb, double alpha = 1);
    // "#RRGGBB", "RRGGBB" or with a fourth pair "RRGGBBAA" (that pair multiplies alpha); blanks
    // around are ignored. Anything else gives no colour.
    static std::optional<Color> fromHex(std::string_view text, double alpha = 1);
    // A grey level w (0 black, 1 white).
    static Color gray(double w, double a = 1) { return {w, w, w, a}; }

    static Color clear() { return {}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color white() { return {1, 1, 1, 1}; }
    static Color systemBlue() { return {0, 122 / 255.0, 1, 1}; }

    Color withAlpha(double a) const { return {red, green, blue, a}; }
    bool isClear() const { return alpha <= 0; }
};

} // namespace ui
