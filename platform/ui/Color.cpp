/*
 * Builds colours from packed integers and from hex text, which is gathered into one integer first
 * and then split by fromRgb.
 */
#include "ui/Color.h"

#include <cctype>

namespace ui {

Color Color::fromRgb(uint32_t rgb, double alpha)
{
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0,
            alpha};
}

std::optional<Color> Color::fromHex(std::string_view text, double alpha)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    uint32_t v = 0;
    for (char ch : text) {
        int digit;
        if (ch >= '0' && ch <= '9') digit = ch - '0';
        else if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
        else return std::nullopt;
        v = v << 4 | uint32_t(digit);
    }
    // The last pair is taken off before the colour is split: "FF000080" with alpha 1 gives pure
    // red at 128 / 255, about 0.5. Eight digits exactly fill the 32 bits of v.
    if (text.size() == 8) return fromRgb(v >> 8, alpha * (v & 0xff) / 255.0);
    return fromRgb(v, alpha);
}

} // namespace ui
