#pragma once

#include <string>

namespace ui {

// printf's "%.<decimals>f" of the value, as views show slider values; a negative zero
// ("-0", "-0.00") is written without its sign.
std::string decimalText(double value, int decimals);
// The value as decimalText writes it, read back: the value rounded to that many decimals.
double decimalValue(double value, int decimals);

} // namespace ui
