/*
 * Reduces language tags, from a voice's names or from the environment, to a lower-case language
 * and an upper-case region. Both public functions split tags with parse(), which works in lower
 * case, and raise the region only when joining the result. Only the voice path folds Mandarin and
 * Cantonese into zh and asks ICU for a missing region; the environment path then returns the
 * language alone.
 */
#include "media/SpeechVoice.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

namespace media {

namespace {

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// An empty string fails, which plain all_of would pass. The cast keeps bytes above 127 in the
// range the character functions accept.
bool allOf(const std::string& s, int (*pred)(int))
{
    return !s.empty() && std::all_of(s.begin(), s.end(),
                                     [&](char c) { return pred(static_cast<unsigned char>(c)); });
}

std::vector<std::string> subtags(const std::string& tag)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= tag.size()) {
        size_t end = tag.find_first_of("-_", start);
        if (end == std::string::npos) end = tag.size();
        // Drops empty parts, so "en--us" gives "en" and "us".
        if (end > start) out.push_back(tag.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

struct Tag
{
    std::string language;
    std::optional<std::string> region;
};

// Language and region of a tag; a private-use part ("-x-...") and what follows are ignored.
Tag parse(const std::string& name)
{
    Tag t;
    auto parts = subtags(lower(name));
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        if (p == "x") break;
        if (i == 0) {
            t.language = p;
            continue;
        }
        // Two letters or three digits, as in "us" or "419". A four-letter script such as "hant"
        // matches neither and is passed over; the first region found is kept.
        bool isRegion =
            (p.size() == 2 && allOf(p, std::isalpha)) || (p.size() == 3 && allOf(p, std::isdigit));
        if (isRegion && !t.region) t.region = p;
    }
    return t;
}

// ICU expands the language to its likeliest full locale, "en" to "en_Latn_US", and the country is
// read from that. An ICU error or an empty country gives no region.
std::optional<std::string> likelyRegion(const std::string& language)
{
    char full[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode err = U_ZERO_ERROR;
    uloc_addLikelySubtags(language.c_str(), full, sizeof full, &err);
    if (U_FAILURE(err)) return std::nullopt;
    char country[ULOC_COUNTRY_CAPACITY] = {};
    err = U_ZERO_ERROR;
    int32_t n = uloc_getCountry(full, country, sizeof country, &err);
    if (U_FAILURE(err) || n <= 0) return std::nullopt;
    return std::string(country, static_cast<size_t>(n));
}

} // namespace

std::string normalizedVoiceLanguage(const std::vector<std::string>& languageNames)
{
    if (languageNames.empty()) return {};
    Tag tag = parse(languageNames.front());
    for (const auto& name : languageNames) {
        Tag t = parse(name);
        if (t.region) {
            tag = t;
            break;
        }
    }
    if (tag.language.empty()) return {};
    if (tag.language == "cmn" || tag.language == "yue") {
        // Has to come before the language becomes zh, which would lose the difference between CN
        // and HK.
        if (!tag.region) tag.region = tag.language == "cmn" ? "cn" : "hk";
        tag.language = "zh";
    }
    if (!tag.region) tag.region = likelyRegion(tag.language);
    if (!tag.region) return tag.language;
    return tag.language + "-" + upper(*tag.region);
}

std::string currentLanguageCode()
{
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        // A variable set to nothing counts as unset, so the next one is tried.
        if (!v || !*v) continue;
        std::string s = v;
        // Cuts the encoding and modifier: "de_DE.UTF-8" becomes "de_DE" and ends as "de-DE".
        s = s.substr(0, s.find_first_of(".@"));
        // The first variable with a value decides, so C or POSIX there leads to the default and
        // not to a later variable.
        if (s == "C" || s == "POSIX" || s.empty()) break;
        Tag t = parse(s);
        if (t.language.empty()) break;
        return t.region ? t.language + "-" + upper(*t.region) : t.language;
    }
    return "en-US";
}

} // namespace media
