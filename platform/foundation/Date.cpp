/*
 * Wall-clock time comes from the system clock or from a replaceable function, and times are turned
 * into text in the local zone. Both clock readers consult the same atomic pointer, so a replaced
 * source changes seconds and milliseconds together. Formatting reads no clock: it walks the
 * pattern in runs of equal characters, and the run's length sets the field's width.
 */
#include "foundation/Date.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace fnd {

namespace {

std::atomic<double (*)()> wallClock{nullptr};

} // namespace

void setWallClock(double (*source)())
{
    wallClock = source;
}

double nowSeconds()
{
    // The pointer is loaded once, so the one tested is the one called even if another thread
    // replaces it.
    if (auto source = wallClock.load()) return source();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::int64_t nowMillis()
{
    if (auto source = wallClock.load())
        return static_cast<std::int64_t>(std::floor(source() * 1000));
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string formatDate(double secondsSince1970, std::string_view pattern)
{
    if (!std::isfinite(secondsSince1970)) secondsSince1970 = 0;
    // Rounding down keeps the fraction from being negative before 1970: -0.25 splits into -1 and
    // 0.75, which is 750 ms.
    const double whole = std::floor(secondsSince1970);
    const auto t = static_cast<std::time_t>(whole);
    // The cap matters just below a whole second: for -1e-20 the subtraction rounds to 1.0, which
    // would give 1000.
    const int millis = std::min(999, static_cast<int>((secondsSince1970 - whole) * 1000));
    std::tm tm{};
    localtime_r(&t, &tm);

    std::string out;
    char buf[32];
    // The width is a minimum: March is "3" for M and "03" for MM, while December is "12" for both.
    auto number = [&](long v, std::size_t width) {
        std::snprintf(buf, sizeof buf, "%0*ld", static_cast<int>(width), v);
        out += buf;
    };
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') {
            const std::size_t end = pattern.find('\'', i + 1);
            if (end == i + 1) {
                out += '\''; // '' is a quote
            } else {
                // Without a closing quote, the rest of the pattern is taken as text.
                out += pattern.substr(i + 1, (end == std::string_view::npos ? pattern.size() : end) - i - 1);
            }
            i = end == std::string_view::npos ? pattern.size() : end + 1;
            continue;
        }
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        switch (c) {
        case 'y':
            if (run == 2) {
                number((tm.tm_year + 1900) % 100, 2);
            } else {
                number(tm.tm_year + 1900, run);
            }
            break;
        case 'M': number(tm.tm_mon + 1, run); break;
        case 'd': number(tm.tm_mday, run); break;
        case 'H': number(tm.tm_hour, run); break;
        case 'm': number(tm.tm_min, run); break;
        case 's': number(tm.tm_sec, run); break;
        case 'S': {
            // Fractional seconds: the first `run` digits of the fraction.
            std::snprintf(buf, sizeof buf, "%03d", millis);
            std::string digits = buf;
            // Cuts or pads on the right, as digits of a fraction need: 7 ms is "007", so SS gives
            // "00" and SSSSS gives "00700".
            digits.resize(run, '0');
            out += digits;
            break;
        }
        default: out.append(run, c); break;
        }
        i += run;
    }
    return out;
}

} // namespace fnd
