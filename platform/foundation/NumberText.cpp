/*
 * Formats floating-point numbers with std::to_chars, whose shortest form depends on the type: the
 * float 0.1f gives "0.1", not the longer digits of its double value.
 */
#include "foundation/NumberText.h"

#include <charconv>
#include <cmath>

namespace fnd {
namespace {

template <typename F>
std::string shortest(F value)
{
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    std::string s(buf, r.ptr);
    // "3" becomes "3.0", while "1e+21" already reads as a real number.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

} // namespace

std::string shortestText(double value) { return shortest(value); }
std::string shortestText(float value) { return shortest(value); }

} // namespace fnd
