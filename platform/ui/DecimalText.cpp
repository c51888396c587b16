/*
 * Formats a number with fixed decimals and parses that text back, so the rounded value matches
 * what is shown.
 */
#include "ui/DecimalText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace ui {

std::string decimalText(double value, int decimals)
{
    char buf[352]; // room for the largest double in fixed notation
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 17), value);
    std::string text = buf;
    // -0.04 at one decimal prints as "-0.0": only zeros and the point follow the sign.
    if (text.starts_with('-') && text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
    return text;
}

double decimalValue(double value, int decimals)
{
    return std::strtod(decimalText(value, decimals).c_str(), nullptr);
}

} // namespace ui
