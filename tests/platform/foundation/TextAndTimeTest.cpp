/*
 * Checks the text forms of numbers, dates, identifiers and locale tags against fixed expectations.
 * The date and locale tests change process-wide environment variables, so each saves the old value
 * first and puts it back at the end.
 */
#include "foundation/Date.h"
#include "foundation/Locale.h"
#include "foundation/NumberText.h"
#include "foundation/Uuid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <set>

TEST(NumberText, ShortestTextReadsBackAsTheSameNumber)
{
    const std::pair<double, const char*> cases[] = {
        {3.0, "3.0"},   {12.5, "12.5"}, {0.1, "0.1"},    {12.3456, "12.3456"}, {-0.0, "-0.0"},
        {1e21, "1e+21"}, {2.125, "2.125"}, {100, "100.0"}, {1.0 / 3, "0.3333333333333333"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& [v, text] : cases) EXPECT_EQ(fnd::shortestText(v), text);
    // A float needs its own shortest form: widened to double first, 0.1f would read
    // 0.10000000149011612.
    EXPECT_EQ(fnd::shortestText(0.1f), "0.1");
    EXPECT_EQ(fnd::shortestText(std::nan("")), "nan");
    // These are judged by reading the text back, with exact equality. 0.1 + 0.2 needs 17 digits,
    // and 5e-324 is the smallest positive double.
    for (double v : {0.1 + 0.2, 1e-300, 123456789.123456789, 5e-324}) {
        EXPECT_EQ(std::strtod(fnd::shortestText(v).c_str(), nullptr), v);
    }
}

TEST(Date, FormatsPatternsInLocalTime)
{
    const char* oldTz = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv. The pointer itself is later
    // tested only for null, to tell an unset TZ from an empty one.
    const std::string saved = oldTz ? oldTz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    const double t = 1707037507.25; // 2024-02-04 09:05:07.25 UTC
    EXPECT_EQ(fnd::formatDate(t, "yyyy-MM-dd"), "2024-02-04");
    EXPECT_EQ(fnd::formatDate(t, "yyyy-MM-dd HH:mm:ss"), "2024-02-04 09:05:07");
    EXPECT_EQ(fnd::formatDate(t, "MMdd-HHmmss"), "0204-090507");
    // Single letters drop the zero padding, quoted text is copied literally, and a doubled quote
    // yields one quote. The fraction .25 fills SSS as 250.
    EXPECT_EQ(fnd::formatDate(t, "yy/M/d H:m:s.SSS 'at' ''"), "24/2/4 9:5:7.250 at '");
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    // The same instant at UTC+8 moves from 09:05 to 17:05, once tzset has picked up the new zone.
    EXPECT_EQ(fnd::formatDate(t, "yyyy-MM-dd HH:mm:ss"), "2024-02-04 17:05:07");
    if (oldTz) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();

    const double now = fnd::nowSeconds();
    EXPECT_NEAR(now, static_cast<double>(std::time(nullptr)), 5);
    EXPECT_NEAR(static_cast<double>(fnd::nowMillis()) / 1000, now, 5);
}

TEST(Uuid, IsLowerCaseHyphenatedAndNew)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string u = fnd::makeUuid();
        ASSERT_EQ(u.size(), 36u);
        for (size_t j = 0; j < u.size(); ++j) {
            // Hyphens separate groups of 8, 4, 4, 4 and 12 digits.
            if (j == 8 || j == 13 || j == 18 || j == 23) {
                EXPECT_EQ(u[j], '-');
            } else {
                EXPECT_TRUE(std::isdigit(u[j]) || (u[j] >= 'a' && u[j] <= 'f')) << u;
            }
        }
        EXPECT_EQ(u[14], '4'); // random version
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Locale, RegionAndLanguageComeFromTheEnvironment)
{
    // The encoding after the dot and the modifier after @ are dropped. Chinese gains a script
    // chosen by region, and C, POSIX and empty input give an empty tag.
    const std::pair<const char*, const char*> tags[] = {
        {"zh_CN.UTF-8", "zh-Hans-CN"}, {"zh_TW", "zh-Hant-TW"}, {"en_US.UTF-8", "en-US"},
        {"en", "en"}, {"sr_RS@latin", "sr-RS"}, {"C.UTF-8", ""}, {"POSIX", ""}, {"", ""},
    };
    for (const auto& [posix, tag] : tags) EXPECT_EQ(fnd::Locale::languageTag(posix), tag) << posix;

    const char* old = std::getenv("LC_ALL");
    const std::string saved = old ? old : "";
    setenv("LC_ALL", "en_US.UTF-8", 1);
    EXPECT_EQ(fnd::Locale::regionCode(), "US");
    EXPECT_EQ(fnd::Locale::languageCode(), "en");
    setenv("LC_ALL", "en", 1);
    EXPECT_FALSE(fnd::Locale::regionCode());
    setenv("LC_ALL", "C", 1);
    EXPECT_FALSE(fnd::Locale::regionCode());
    // The C locale has no region, yet the language still comes out as "en".
    EXPECT_EQ(fnd::Locale::languageCode(), "en");
    if (old) setenv("LC_ALL", saved.c_str(), 1); else unsetenv("LC_ALL");
}
