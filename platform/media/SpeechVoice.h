#pragma once

#include <string>
#include <vector>

namespace media {

// One installed speech voice.
struct SpeechVoice
{
    std::string identifier; // the engine's own, such as "gmw/en-US"
    std::string name;       // such as "English (America)"
    std::string language;   // "ll-RR", or "ll" when no region is known
    bool operator==(const SpeechVoice&) const = default;
};

// The language of a voice from the engine's language names, in their order: the first name
// that carries a region, else the first name; script, variants and private parts dropped;
// Mandarin and Cantonese as zh-CN and zh-HK; a missing region from the likely subtags.
std::string normalizedVoiceLanguage(const std::vector<std::string>& languageNames);

// The user's language as "ll-RR" from LC_ALL, LC_MESSAGES or LANG; en-US without one.
std::string currentLanguageCode();

} // namespace media
