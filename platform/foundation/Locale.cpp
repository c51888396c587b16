/*
 * Turns POSIX locale names into language tags, language codes and regions. Names pass through
 * split(), which cuts them into parts and empties those it cannot use, so the callers just test
 * for empty strings. An empty language means no usable locale: languageCode() and
 * preferredLanguages() then fall back to English, while regionCode() and languageTag() return
 * nothing. No result is kept, so a changed environment shows in the next call.
 */
#include "foundation/Locale.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace fnd::Locale {
namespace {

// An unset variable and an empty one both read as "", so callers need a single test.
std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The locale that names the user's region and language: the first of LC_ALL, LC_MESSAGES, LANG.
std::string currentPosixLocale()
{
    // The order is the precedence: a non-empty LC_ALL hides the other two.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string v = env(name);
        if (!v.empty()) return v;
    }
    return "";
}

struct Parts
{
    std::string language, script, region;
};

// "zh_TW.UTF-8" loses its encoding, then gives language "zh", region "TW" and, from the region,
// script "Hant".
Parts split(const std::string& posix)
{
    std::string s = posix.substr(0, posix.find_first_of(".@"));
    Parts p;
    const auto sep = s.find_first_of("_-");
    p.language = s.substr(0, sep);
    if (sep != std::string::npos) p.region = s.substr(sep + 1);
    // The lambdas take unsigned char because the ctype functions are undefined for negative
    // values, which bytes above 127 can be as plain char.
    std::transform(p.language.begin(), p.language.end(), p.language.begin(), [](unsigned char c) { return std::tolower(c); });
    std::transform(p.region.begin(), p.region.end(), p.region.begin(), [](unsigned char c) { return std::toupper(c); });
    // This needs the lower-casing above: "C" and "POSIX" arrive here as "c" and "posix".
    if (p.language == "c" || p.language == "posix") p.language.clear();
    const bool letters = std::all_of(p.language.begin(), p.language.end(), [](unsigned char c) { return std::isalpha(c); });
    if (!letters || p.language.size() > 3) p.language.clear();
    // The length alone is tested, so the numeric region of "es_419" stays.
    if (p.region.size() != 2 && p.region.size() != 3) p.region.clear();
    if (p.language == "zh") {
        p.script = (p.region == "TW" || p.region == "HK" || p.region == "MO") ? "Hant" : "Hans";
    }
    return p;
}

} // namespace

std::string languageTag(const std::string& posixLocale)
{
    const Parts p = split(posixLocale);
    if (p.language.empty()) return "";
    std::string tag = p.language;
    if (!p.script.empty()) tag += "-" + p.script;
    if (!p.region.empty()) tag += "-" + p.region;
    return tag;
}

std::string languageCode()
{
    const Parts p = split(currentPosixLocale());
    return p.language.empty() ? "en" : p.language;
}

// A region counts only beside a usable language, so a name whose language was cleared gives
// nullopt.
std::optional<std::string> regionCode()
{
    const Parts p = split(currentPosixLocale());
    if (p.language.empty() || p.region.empty()) return std::nullopt;
    return p.region;
}

std::vector<std::string> preferredLanguages()
{
    std::vector<std::string> tags;
    // Skips names without a tag and keeps a repeated tag at its first, most preferred place.
    auto addTag = [&](const std::string& posix) {
        const std::string t = languageTag(posix);
        if (!t.empty() && std::find(tags.begin(), tags.end(), t) == tags.end()) tags.push_back(t);
    };
    // LANGUAGE is a priority list, used unless the locale is "C".
    const std::string current = currentPosixLocale();
    if (!languageTag(current).empty()) {
        const std::string list = env("LANGUAGE");
        // For "de:en" the pieces end at 2 and 5, and start moves 0, 3, 6, which passes the size
        // and ends the loop. An empty list runs once and adds nothing.
        for (std::size_t start = 0; start <= list.size();) {
            const std::size_t end = std::min(list.find(':', start), list.size());
            addTag(list.substr(start, end - start));
            start = end + 1;
        }
    }
    // Comes after the list so that LANGUAGE keeps its priority; the duplicate test drops it when
    // already listed.
    addTag(current);
    if (tags.empty()) tags.push_back("en");
    return tags;
}

} // namespace fnd::Locale
