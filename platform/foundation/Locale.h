#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fnd {

// The user's locale, from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
namespace Locale {

// Language and region of the current locale, such as "en" and "US". "C" and "POSIX" read as
// English without region.
std::string languageCode();
std::optional<std::string> regionCode();

// The user's languages in order of preference, as language tags ("zh-Hans-CN", "en-US", "fr").
std::vector<std::string> preferredLanguages();

// "zh_CN.UTF-8" -> "zh-Hans-CN", "en_US" -> "en-US", "sr@latin" -> "sr"; empty for "C"/"POSIX".
std::string languageTag(const std::string& posixLocale);

} // namespace Locale
} // namespace fnd
