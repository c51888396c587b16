/*
 * Checks the files the app ships as resources: the two string tables, the packed web pages and the
 * ringtone template. The tables are read twice, by a strict pattern here and by the app's own
 * bundle parser, and both readings must agree. A small scanner then walks the app's sources and
 * looks up the Chinese literals it finds in the English table, so a new text without a translation
 * fails here. The archive is compared byte for byte with the folder of source pages. Tests that
 * depend on the user's language set it through environment variables and put them back afterwards.
 */
#include "foundation/Bundle.h"

#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <minizip/unzip.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The variable must be set before the tests run: getenv returns null otherwise, and a path cannot
// be built from a null pointer.
fs::path resources()
{
    return fs::path(std::getenv("TEMBRIX_SOURCE_DIR")) / "resources";
}

std::string readText(const fs::path& p)
{
    // Binary mode keeps line ends as they are, which the comparison with the archive relies on. A
    // file that cannot be opened reads as an empty text.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The entries of a string table in file order. Only the shape the tables are written in is
// accepted: comment lines, blank lines and lines `"key" = "value";`.
std::vector<std::pair<std::string, std::string>> tableEntries(const fs::path& file)
{
    // Escapes stay as written: a backslash and the character after it are matched as a pair, so \"
    // does not end the text.
    static const std::regex entry(R"re(^"((?:[^"\\]|\\.)*)" = "((?:[^"\\]|\\.)*)";$)re");
    static const std::regex ignorable(R"(^(/\*.*\*/)?$)");
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream in(readText(file));
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::smatch m;
        // A line of another shape fails the running test with its file and number but does not
        // stop the reading, so one run shows all such lines.
        if (std::regex_match(line, m, entry))
            out.emplace_back(m[1], m[2]);
        else
            EXPECT_TRUE(std::regex_match(line, ignorable)) << file << ":" << number << ": " << line;
    }
    return out;
}

bool hasChinese(const std::string& s)
{
    // CJK ideographs are three UTF-8 bytes starting with 0xE4 to 0xE9.
    for (unsigned char c : s)
        if (c >= 0xE4 && c <= 0xE9) return true;
    return false;
}

} // namespace

TEST(StringTables, EveryKeyHasAnEnglishAndAChineseText)
{
    auto en = tableEntries(resources() / "en.lproj" / "Localizable.strings");
    auto zh = tableEntries(resources() / "zh-Hans.lproj" / "Localizable.strings");
    ASSERT_GT(en.size(), 50u);
    // The loop below reads both tables with one index, so unequal sizes must end the test here.
    ASSERT_EQ(en.size(), zh.size());
    std::set<std::string> seen;
    for (size_t i = 0; i < en.size(); ++i) {
        const auto& [key, english] = en[i];
        SCOPED_TRACE(key);
        EXPECT_TRUE(seen.insert(key).second) << "duplicate key";
        EXPECT_EQ(zh[i].first, key) << "the tables list their keys in the same order";
        EXPECT_FALSE(english.empty());
        EXPECT_FALSE(zh[i].second.empty());
        EXPECT_FALSE(hasChinese(english)) << "English text still in Chinese";
        // A Chinese key is itself the text shown in Chinese, so its Chinese entry has to repeat it
        // exactly.
        if (hasChinese(key)) {
            EXPECT_EQ(zh[i].second, key) << "the app's Chinese text is kept";
        }
    }
    for (const char* key :
         {"Home", "媒体库", "更多", "取消", "确定", "noData", "Tracks", "Continue"})
        EXPECT_TRUE(seen.count(key)) << key;
}

// Sets the user's language for one scope.
class Language
{
public:
    explicit Language(const char* posixLocale)
    {
        for (const char* name : names) {
            const char* v = std::getenv(name);
            // The value is copied, since the pointer from getenv may no longer be valid once the
            // variable changes. An unset variable is kept as nullopt, so that it can be told apart
            // from one set to an empty text.
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            // LANGUAGE can outrank LC_ALL in the choice of a message language, so clearing
            // LC_ALL's rivals leaves the locale set below as the only one.
            unsetenv(name);
        }
        setenv("LC_ALL", posixLocale, 1);
    }
    ~Language()
    {
        for (const auto& [name, value] : saved)
            value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }

private:
    static constexpr const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

TEST(StringTables, ParseWithTheBundleAndAnswerInTheUsersLanguage)
{
    for (const char* lang : {"en", "zh-Hans"}) {
        SCOPED_TRACE(lang);
        const auto file = resources() / (std::string(lang) + ".lproj") / "Localizable.strings";
        auto parsed = fnd::Bundle::parseStrings(readText(file));
        ASSERT_TRUE(parsed);
        auto entries = tableEntries(file);
        EXPECT_EQ(parsed->size(), entries.size());
        for (const auto& [key, text] : entries)
            EXPECT_EQ(parsed->count(key) ? parsed->find(key)->second : "<missing>", text) << key;
    }

    struct Case
    {
        const char* locale;
        const char* key;
        const char* shown;
    };
    // An unknown key comes back unchanged, and a language without a table, such as German, gets
    // the English text. "Cancel" and "取消" are two keys with the same Chinese text.
    const Case cases[] = {
        {"en_US.UTF-8", "Home", "Home"},
        {"en_US.UTF-8", "取消", "Cancel"},
        {"en_US.UTF-8", "noData", "No data"},
        {"zh_CN.UTF-8", "Home", "首页"},
        {"zh_CN.UTF-8", "取消", "取消"},
        {"zh_CN.UTF-8", "Cancel", "取消"},
        {"zh_CN.UTF-8", "no such key", "no such key"},
        {"zh_CN.UTF-8", "Customer Service Wechat", "微信客服"},
        {"de_DE.UTF-8", "媒体库", "Library"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.key);
        // Declared before the bundle so that the language is in place when the bundle is made, and
        // is put back only after the bundle is gone.
        Language language(c.locale);
        fnd::Bundle bundle(resources());
        EXPECT_EQ(bundle.localizedString(c.key), c.shown);
    }
}

namespace {

// A string literal of the app's sources: its file, line, text and whether it is written to the
// console (an argument of fnd::log) or joined to other text with +.
struct Literal
{
    std::string file;
    int line = 0;
    std::string text;
    bool console = false;
    bool joined = false;
};

// The literals of a source file, comments left out.
std::vector<Literal> literalsOf(const std::string& file, const std::string& t)
{
    std::vector<Literal> out;
    // The depth counts open parentheses. A literal belongs to the console while at least one log
    // call is still open, however deeply it is nested in that call's arguments.
    int line = 1, depth = 0;
    std::vector<int> logDepths; // depths of the open fnd::log( calls
    // Gives the last character before i that is not white space, or a null character at the start
    // of the text, so a + on the line above a literal is found too.
    auto lastCode = [&](size_t i) {
        while (i > 0 && std::isspace(static_cast<unsigned char>(t[i - 1])))
            --i;
        return i > 0 ? t[i - 1] : '\0';
    };
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '\n') ++line;
        if (t.compare(i, 2, "//") == 0) {
            const size_t end = t.find('\n', i);
            if (end == std::string::npos) break;
            // Stops one short of the line end, so that the loop's own step lands on it and the
            // line is counted.
            i = end - 1;
        } else if (t.compare(i, 2, "/*") == 0) {
            const size_t end = t.find("*/", i);
            // The jump over the comment skips its line ends, so they are counted here to keep
            // later line numbers right.
            line += int(std::count(t.begin() + i, t.begin() + std::min(end, t.size()), '\n'));
            i = end == std::string::npos ? t.size() : end + 1;
        } else if (c == '\'' && i > 0 && !std::isalnum(static_cast<unsigned char>(t[i - 1]))) {
            // Skips a character literal, as a quote or parenthesis inside it would upset the scan.
            // An apostrophe after a letter or digit, as in 1'000, is a digit separator and does
            // not get here.
            for (++i; i < t.size() && t[i] != '\''; ++i)
                if (t[i] == '\\') ++i;
        } else if (c == '"' && i > 0 && t[i - 1] == 'R') { // R"delimiter(...)delimiter"
            // Builds the end mark from the delimiter: a literal opened by R"re( ends at )re". Raw
            // literals are skipped whole and not reported.
            const std::string close = ")" + t.substr(i + 1, t.find('(', i) - i - 1) + "\"";
            const size_t end = std::min(t.find(close, i), t.size());
            line += int(std::count(t.begin() + i, t.begin() + end, '\n'));
            i = end == t.size() ? end : end + close.size() - 1;
        } else if (c == '"') {
            Literal lit;
            lit.file = file;
            lit.line = line;
            const char before = lastCode(i);
            for (++i; i < t.size() && t[i] != '"'; ++i) {
                // Adds the backslash here and the escaped character on the next line. An escaped
                // quote thus does not end the literal, and the text keeps the spelling that the
                // table keys are read in.
                if (t[i] == '\\') lit.text += t[i++];
                lit.text += t[i];
            }
            size_t after = i + 1;
            while (after < t.size() && std::isspace(static_cast<unsigned char>(t[after])))
                ++after;
            lit.console = !logDepths.empty();
            lit.joined = before == '+' || (after < t.size() && t[after] == '+');
            out.push_back(lit);
        } else if (c == '(') {
            ++depth;
            // Looks at the eight characters directly before the parenthesis, so a space between
            // the name and the parenthesis would hide the call.
            if (i >= 8 && t.compare(i - 8, 8, "fnd::log") == 0) logDepths.push_back(depth);
        } else if (c == ')') {
            // Compared before the depth goes down, because the depth was stored after it had gone
            // up for the opening parenthesis.
            if (!logDepths.empty() && logDepths.back() == depth) logDepths.pop_back();
            --depth;
        }
    }
    return out;
}

} // namespace

TEST(StringTables, EveryChineseTextTheAppShowsHasAnEnglishTextAndIsLookedUpWhole)
{
    // Chinese texts a user never reads: console lines handed on to the functions that print
    // them, and a failure text only the console prints.
    const std::set<std::pair<std::string, std::string>> notShown = {
        {"app/Storage/VxCacheManager.cpp", "获取data数据失败: "},
        {"app/Storage/VxCacheManager.cpp", "获取message data数据失败: "},
        {"app/Engine/VxEditAudioTool.cpp", "pathError: 需要传入正确的文件夹路径"},
    };
    std::set<std::string> english;
    for (const auto& [key, text] : tableEntries(resources() / "en.lproj" / "Localizable.strings"))
        english.insert(key);
    int checked = 0;
    for (const auto& [file, text] : test::sourceFiles({"app"})) {
        for (const Literal& lit : literalsOf(file, text)) {
            // Exceptions are matched by file and full text, so the same text in another file is
            // still checked.
            if (!hasChinese(lit.text) || lit.console || notShown.count({file, lit.text})) continue;
            SCOPED_TRACE(file + ":" + std::to_string(lit.line) + ": \"" + lit.text + "\"");
            EXPECT_TRUE(english.count(lit.text)) << "no English text";
            // The table is searched for complete texts; a piece joined to other text first would
            // make a key that is not in it.
            EXPECT_FALSE(lit.joined) << "joined to other text before the lookup";
            ++checked;
        }
    }
    // Guards the test itself: a scan that found no literals would otherwise pass.
    EXPECT_GT(checked, 100);
}

TEST(WebRoot, ArchiveHoldsExactlyTheSourcePages)
{
    const fs::path src = resources() / "webroot-src";
    std::map<std::string, std::string> expected;
    for (const auto& e : fs::recursive_directory_iterator(src / "HqWebServer"))
        if (e.is_regular_file())
            expected[fs::relative(e.path(), src).generic_string()] = readText(e.path());
    // Without this, a missing or empty source folder could be matched by an equally empty archive.
    ASSERT_TRUE(expected.count("HqWebServer/index.html"));

    unzFile zip = unzOpen64((resources() / "HqWebServer.zip").c_str());
    ASSERT_NE(zip, nullptr);
    std::map<std::string, std::string> found;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info;
        ASSERT_EQ(unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0),
                  UNZ_OK);
        std::string entry = name;
        // Entries must stay below the one top folder, and the next check bars a step to a parent
        // folder.
        EXPECT_EQ(entry.rfind("HqWebServer/", 0), 0u) << entry;
        EXPECT_EQ(entry.find(".."), std::string::npos) << entry;
        // A folder's entry ends in a slash and holds no data; the expected map lists regular files
        // only.
        if (entry.back() == '/') continue;
        ASSERT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
        std::string data(info.uncompressed_size, '\0');
        EXPECT_EQ(unzReadCurrentFile(zip, data.data(), static_cast<unsigned>(data.size())),
                  static_cast<int>(data.size()));
        // minizip reports a checksum mismatch at this close, and only once the entry has been read
        // to its end, so the full read above has to come first.
        EXPECT_EQ(unzCloseCurrentFile(zip), UNZ_OK) << entry << ": CRC";
        found[entry] = data;
    }
    unzClose(zip);
    EXPECT_EQ(found, expected) << "run scripts/make-webroot and commit the archive";
}

TEST(WebRoot, PageUsesOnlyTheTransferRoutesAndItsOwnFiles)
{
    const fs::path root = resources() / "webroot-src" / "HqWebServer";
    std::string html = readText(root / "index.html");
    std::string script = readText(root / "js" / "index.js");
    EXPECT_NE(html.find("href=\"css/index.css\""), std::string::npos);
    EXPECT_NE(html.find("src=\"js/index.js\""), std::string::npos);
    for (const auto& text : {html, script}) {
        EXPECT_EQ(text.find("http://"), std::string::npos) << "no outside address";
        EXPECT_EQ(text.find("https://"), std::string::npos) << "no outside address";
    }
    // The quotes are part of the search, so a route must stand in the script as a complete string
    // literal; a longer path that contains it does not count.
    for (const char* route : {"\"/pair\"", "\"/list?path=\"", "\"/create\"", "\"/delete\"",
                              "\"/move\"", "\"/upload\"", "\"/download?id=\""})
        EXPECT_NE(script.find(route), std::string::npos) << route;
}

TEST(RingtoneTemplate, ProvidesAMediaFolderWithoutTheRingtone)
{
    const fs::path band = resources() / "bandfolder.band";
    EXPECT_TRUE(fs::is_directory(band / "Media"));
    EXPECT_FALSE(fs::exists(band / "Media" / "ringtone.aiff"));
    // The project list already refers to the sound that the template leaves out, so the sound has
    // to go into Media under exactly this name.
    EXPECT_NE(readText(band / "ProjectInfo.plist").find("Media/ringtone.aiff"), std::string::npos);
}
