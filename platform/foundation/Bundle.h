#pragma once

#include "foundation/Value.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

// The app's resources: a folder of files, "<lang>.lproj" folders with string tables, and
// "Info.plist" (XML or binary) with the app's version values.
class Bundle
{
public:
    // The folder "resources" next to the executable when it exists, else "../share/tembrix"
    // from it (installed), else $TEMBRIX_SOURCE_DIR/resources, else the source tree's.
    static Bundle& main();
    explicit Bundle(std::filesystem::path resourcesPath);

    const std::filesystem::path& resourcesPath() const { return root; }

    // The file "<name>.<type>" (type with or without its dot; empty when `name` is complete):
    // in the folder itself, then in the lproj folders of the preferred localizations, then in
    // any subfolder. Nothing when there is none.
    std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type) const;

    // Values of Info.plist ("CFBundleShortVersionString", "CFBundleVersion", ...).
    const Value::Dictionary& infoDictionary() const;
    std::optional<std::string> infoString(std::string_view key) const;

    // The lproj folders there are ("en", "zh-Hans"), and those that match the user's
    // languages best first (LANGUAGE, LC_ALL, LC_MESSAGES, LANG); "en" (or the first there is)
    // when none matches.
    std::vector<std::string> localizations() const;
    std::vector<std::string> preferredLocalizations() const;

    // The entry of the string table (default "Localizable") of the first preferred
    // localization, or the key itself when the table has none.
    std::string localizedString(std::string_view key, std::string_view table = "Localizable") const;

    // Parses a .strings table: "key" = "value"; with block and line comments, backslash
    // escapes (quote, backslash, n, t, r, UXXXX), in UTF-8 or UTF-16. Nothing when malformed.
    static std::optional<std::map<std::string, std::string, std::less<>>> parseStrings(std::string_view bytes);

private:
    using Table = std::map<std::string, std::string, std::less<>>;
    const Table& table(const std::string& localization, std::string_view name) const;

    std::filesystem::path root;
    mutable std::mutex mutex;
    mutable std::optional<Value::Dictionary> info;
    mutable std::map<std::string, Table, std::less<>> tables;
    mutable std::optional<std::map<std::string, std::filesystem::path, std::less<>>> index;
};

} // namespace fnd
