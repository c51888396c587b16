#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fnd {

// Wall-clock time: seconds since 1970 with fraction, and whole milliseconds.
double nowSeconds();
std::int64_t nowMillis();
// Tests: a source of wall-clock seconds in place of the system's; nullptr restores it.
void setWallClock(double (*source)());

// Formats a time in the local time zone. Pattern letters: yyyy (or yy) year, MM (or M) month,
// dd (or d) day, HH (or H) hour 0-23, mm (or m) minute, ss (or s) second, SSS milliseconds;
// text in single quotes and every other character stand as they are.
// "yyyy-MM-dd HH:mm:ss" -> "2024-03-15 14:25:01"; "MMdd-HHmmss" -> "0315-142501".
std::string formatDate(double secondsSince1970, std::string_view pattern);

} // namespace fnd
