/*
 * Locates the program's resource folder and serves files, Info.plist values and translated strings
 * from it. A string lookup picks the first preferred localization, loads its table on first use,
 * turns the bytes into UTF-8, parses them and then searches the table, giving back the key when
 * nothing is found. The file index, the info dictionary and the string tables are built lazily
 * under one mutex and kept, so later changes on disk do not show in them. The list of
 * localizations is read anew at each call, outside that lock.
 */
#include "foundation/Bundle.h"

#include "foundation/FileManager.h"
#include "foundation/Locale.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace fs = std::filesystem;

namespace fnd {
namespace {

// The first match wins. The paths from the environment, the build setting and the last fallback
// are returned without a check, so the root may not exist; lookups then find nothing rather than
// fail.
fs::path findResources()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && fs::is_directory(exe.parent_path() / "resources")) return exe.parent_path() / "resources";
    // Installed: <prefix>/bin/tembrix finds <prefix>/share/tembrix.
    const fs::path installed = exe.parent_path().parent_path() / "share" / "tembrix";
    // Asking for Info.plist, not just the folder, keeps a share folder without resources from
    // being chosen.
    if (!ec && fs::is_regular_file(installed / "Info.plist")) return installed;
    if (const char* src = std::getenv("TEMBRIX_SOURCE_DIR"); src && *src) return fs::path(src) / "resources";
#ifdef TEMBRIX_SOURCE_DIR
    return fs::path(TEMBRIX_SOURCE_DIR) / "resources";
#else
    return exe.parent_path() / "resources";
#endif
}

// Takes a code point up to 0x10FFFF that is not a surrogate; the callers replace those first. For
// example, 0x20AC takes three bytes: E2, 82, AC.
void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-16 (with its byte-order mark) to UTF-8; UTF-8 loses its mark. Unpaired surrogates
// become U+FFFD.
std::string toUtf8(std::string_view bytes)
{
    // Plain char may be signed, and then a byte such as 0xEF would compare as negative and no mark
    // would match.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return std::string(bytes.substr(3));
    const bool le = bytes.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE;
    const bool be = bytes.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF;
    // Without a mark the bytes are taken as UTF-8 and passed on unchecked.
    if (!le && !be) return std::string(bytes);
    std::string out;
    const auto unit = [&](std::size_t i) -> std::uint32_t { return le ? b(i) | (b(i + 1) << 8) : (b(i) << 8) | b(i + 1); };
    // Starts after the mark; an odd byte left at the end is dropped.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        std::uint32_t u = unit(i);
        // The size test makes sure the second unit is complete. D83D followed by DE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
            const std::uint32_t lo = unit(i + 2);
            if (lo >= 0xDC00 && lo < 0xE000) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                // Together with the loop's own step this passes both units. When the second is not
                // a low surrogate, only the first is replaced and the second is read again by
                // itself.
                i += 2;
                continue;
            }
        }
        appendUtf8(out, (u >= 0xD800 && u < 0xE000) ? 0xFFFD : u);
    }
    return out;
}

// Reads entries of the form key = value; with comments allowed between tokens. It keeps only a
// view, so the text must outlive the parser.
class StringsParser
{
public:
    explicit StringsParser(std::string_view t) : text(t) {}

    // Succeeds only if the text ends between entries, so the last one needs its semicolon too. On
    // failure the map still holds the entries read before the error.
    bool parse(std::map<std::string, std::string, std::less<>>& out)
    {
        for (;;) {
            if (!skip()) return false;
            if (pos == text.size()) return true;
            std::string key, value;
            if (!token(key) || !skip() || !expect('=') || !skip() || !token(value) || !skip() || !expect(';')) {
                return false;
            }
            // A repeated key takes the value of its last entry.
            out[key] = std::move(value);
        }
    }

private:
    // Passes blanks and comments; fails only on a block comment that is never closed. Reaching the
    // end of the text is a success, so callers must test for it.
    bool skip()
    {
        while (pos < text.size()) {
            const char c = text[pos];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++pos;
            } else if (text.compare(pos, 2, "/*") == 0) {
                const auto end = text.find("*/", pos + 2);
                if (end == std::string_view::npos) return false;
                pos = end + 2;
            } else if (text.compare(pos, 2, "//") == 0) {
                const auto end = text.find('\n', pos);
                pos = end == std::string_view::npos ? text.size() : end + 1;
            } else {
                break;
            }
        }
        return true;
    }
    bool expect(char c)
    {
        if (pos >= text.size() || text[pos] != c) return false;
        ++pos;
        return true;
    }
    // Characters allowed in a word without quotes. The slash is one of them, so comments are
    // recognized only between tokens: in a//b = c; the key is a//b.
    static bool plain(char c)
    {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' || c == '$' ||
               c == '/' || c == ':';
    }
    // Up to four hex digits at pos; nothing when there is none.
    std::optional<std::uint32_t> hexDigits()
    {
        std::uint32_t cp = 0;
        int digits = 0;
        // Stopping at four digits keeps the value within one UTF-16 unit and leaves what follows
        // as text: 00e9a gives 0xE9 and then the letter a.
        while (digits < 4 && pos < text.size() &&
               std::isxdigit(static_cast<unsigned char>(text[pos]))) {
            cp = cp * 16 +
                 static_cast<std::uint32_t>(std::stoi(std::string(1, text[pos]), nullptr, 16));
            ++pos;
            ++digits;
        }
        if (digits == 0) return std::nullopt;
        return cp;
    }
    // Quoted text is appended, so the string passed in must be empty. An empty quoted token is
    // valid, while an unquoted one needs at least one plain character.
    bool token(std::string& out)
    {
        if (pos < text.size() && text[pos] != '"') {
            const std::size_t start = pos;
            while (pos < text.size() && plain(text[pos])) ++pos;
            out = std::string(text.substr(start, pos - start));
            return !out.empty();
        }
        if (!expect('"')) return false;
        while (pos < text.size()) {
            const char c = text[pos++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos >= text.size()) return false;
            // The character after a backslash is consumed here, so an escaped quote does not end
            // the token.
            const char e = text[pos++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '0': out += '\0'; break;
            case 'U':
            case 'u': {
                auto cp = hexDigits();
                // An escape without any hex digit makes the whole parse fail.
                if (!cp) return false;
                // UTF-16 escapes: a pair of surrogates is one character, a lone one is U+FFFD.
                if (*cp >= 0xD800 && *cp < 0xDC00 && pos + 1 < text.size() && text[pos] == '\\' &&
                    (text[pos + 1] == 'U' || text[pos + 1] == 'u')) {
                    // Remembers where the second escape begins. After D83D followed by an escaped
                    // 0041, the position returns here: the first becomes U+FFFD and the next round
                    // reads the second as the letter A.
                    const std::size_t back = pos;
                    pos += 2;
                    const auto low = hexDigits();
                    if (low && *low >= 0xDC00 && *low < 0xE000) {
                        cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
                    } else {
                        pos = back;
                    }
                }
                appendUtf8(out, *cp >= 0xD800 && *cp < 0xE000 ? 0xFFFD : *cp);
                break;
            }
            default: out += e; break; // \" \\ \' and the rest stand for themselves
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    std::string_view text;
    std::size_t pos = 0;
};

} // namespace

Bundle& Bundle::main()
{
    // Made once, on first use, and never deleted, so references to it stay good even while other
    // statics are destroyed at exit.
    static auto* bundle = new Bundle(findResources());
    return *bundle;
}

Bundle::Bundle(fs::path resourcesPath) : root(std::move(resourcesPath)) {}

std::optional<std::map<std::string, std::string, std::less<>>> Bundle::parseStrings(std::string_view bytes)
{
    // The parser refers to this string, so it has to stay alive until parsing is done.
    const std::string text = toUtf8(bytes);
    std::map<std::string, std::string, std::less<>> out;
    if (!StringsParser(text).parse(out)) return std::nullopt;
    return out;
}

// Looks in the root, then in the localization folders in order of preference, and last anywhere
// below the root by file name. The first two steps ask the disk each time; the last relies on the
// index.
std::optional<fs::path> Bundle::pathForResource(std::string_view name, std::string_view type) const
{
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
        return std::nullopt;
    }
    // Lets "png" and ".png" mean the same.
    if (!type.empty() && type.front() == '.') type.remove_prefix(1);
    if (type.find('/') != std::string_view::npos) return std::nullopt;
    std::string file(name);
    if (!type.empty()) {
        file += '.';
        file += type;
    }
    if (file == "." || file == "..") return std::nullopt;

    std::error_code ec;
    if (fs::is_regular_file(root / file, ec)) return root / file;
    for (const auto& loc : preferredLocalizations()) {
        const fs::path p = root / (loc + ".lproj") / file;
        if (fs::is_regular_file(p, ec)) return p;
    }
    std::lock_guard lock(mutex);
    if (!index) {
        index.emplace();
        // Shallow folders first, then by name, so the choice is stable.
        std::vector<fs::path> found;
        // An error ends the walk, and the index keeps what was found up to then.
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec)) found.push_back(it->path());
        }
        std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
            // Depth is the number of path components, so root/x.png comes before root/a/x.png.
            const auto da = std::distance(a.begin(), a.end()), db = std::distance(b.begin(), b.end());
            return da != db ? da < db : a < b;
        });
        // Emplace leaves an existing entry alone, so the first path in sorted order wins for a
        // repeated file name.
        for (const auto& p : found) index->emplace(p.filename().string(), p);
    }
    auto it = index->find(file);
    if (it == index->end()) return std::nullopt;
    return it->second;
}

const Value::Dictionary& Bundle::infoDictionary() const
{
    std::lock_guard lock(mutex);
    if (!info) {
        // Filled in before the file is read: a missing or unreadable file leaves an empty
        // dictionary that is kept, so the failure is logged once and not tried again.
        info.emplace();
        const fs::path file = root / "Info.plist";
        if (FileManager::exists(file)) {
            auto bytes = FileManager::readFile(file);
            auto value = bytes ? detail::valueFromPropertyList(*bytes) : Result<Value>::failure(bytes.message());
            if (value && value->asDictionary()) {
                *info = *value->asDictionary();
            } else {
                log("Bundle: " + file.string() + " cannot be read: " + (value ? "not a dictionary" : value.message()));
            }
        }
    }
    // The reference is used after the lock is released, so the dictionary must not be changed once
    // it is loaded.
    return *info;
}

std::optional<std::string> Bundle::infoString(std::string_view key) const
{
    const auto& d = infoDictionary();
    auto it = d.find(key);
    return it == d.end() ? std::nullopt : it->second.asString();
}

// Gives the names of the .lproj folders without the extension. They are sorted because directory
// order is unspecified and the fallback in preferredLocalizations takes the first.
std::vector<std::string> Bundle::localizations() const
{
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        if (p.extension() == ".lproj" && it->is_directory(ec)) out.push_back(p.stem().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Lists the available localizations in the order of the user's languages, without repeats. It is
// never empty, which localizedString needs when it takes the front.
std::vector<std::string> Bundle::preferredLocalizations() const
{
    const std::vector<std::string> available = localizations();
    std::vector<std::string> out;
    auto take = [&](const std::string& loc) {
        if (std::find(available.begin(), available.end(), loc) != available.end() &&
            std::find(out.begin(), out.end(), loc) == out.end()) {
            out.push_back(loc);
        }
    };
    for (const std::string& tag : Locale::preferredLanguages()) {
        // "zh-Hans-CN" tries "zh-Hans-CN", "zh-Hans", "zh"; "en-US" tries "en-US", "en".
        std::string t = tag;
        for (;;) {
            take(t);
            const auto dash = t.rfind('-');
            if (dash == std::string::npos) break;
            t.resize(dash);
        }
        // Here t is down to the bare language. For "zh-CN" the loop tried "zh-CN" and "zh"; this
        // adds "zh-Hans", which shortening the tag cannot reach.
        if (t == "zh") take(tag.find("Hant") != std::string::npos ? "zh-Hant" : "zh-Hans");
    }
    if (out.empty()) {
        // With only "de" and "fr" present the result is "de"; with no localization at all it is
        // "en", although no such folder exists.
        if (std::find(available.begin(), available.end(), "en") != available.end() || available.empty()) {
            out.push_back("en");
        } else {
            out.push_back(available.front());
        }
    }
    return out;
}

// A missing or unreadable table is kept as an empty one, so the disk is not tried again for it.
// The reference outlives the lock, so entries must never be removed or replaced.
const Bundle::Table& Bundle::table(const std::string& localization, std::string_view name) const
{
    const std::string key = localization + "/" + std::string(name);
    std::lock_guard lock(mutex);
    auto it = tables.find(key);
    if (it != tables.end()) return it->second;
    Table t;
    const fs::path file = root / (localization + ".lproj") / (std::string(name) + ".strings");
    if (FileManager::exists(file)) {
        auto bytes = FileManager::readFile(file);
        auto parsed = bytes ? parseStrings(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))
                            : std::nullopt;
        if (parsed) {
            t = std::move(*parsed);
        } else {
            log("Bundle: string table " + file.string() + " cannot be read");
        }
    }
    return tables.emplace(key, std::move(t)).first->second;
}

std::string Bundle::localizedString(std::string_view key, std::string_view tableName) const
{
    if (tableName.empty()) tableName = "Localizable";
    // The table name becomes part of a path and of the cache key, so a slash is refused.
    if (tableName.find('/') != std::string_view::npos) return std::string(key);
    const auto preferred = preferredLocalizations();
    // Only the first preferred localization is consulted: a key absent there comes back as itself,
    // even if a later one has it.
    const Table& t = table(preferred.front(), tableName);
    auto it = t.find(key);
    return it == t.end() ? std::string(key) : it->second;
}

} // namespace fnd
