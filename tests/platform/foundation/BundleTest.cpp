/*
 * Checks how a bundle finds files, picks a language and reads strings tables. The lookup tests
 * build a small resource tree in a temporary home and set the locale through Environment, because
 * the chosen language decides which .lproj folder answers. The parser tests pass text straight to
 * parseStrings and need neither helper. The last test looks at the resources of the source tree
 * instead.
 */
#include "foundation/Bundle.h"
#include "foundation/FileManager.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using fnd::Bundle;

namespace {

// ASSERT_TRUE works in a function returning void but not in a constructor, so Resources writes its
// files through here. A failure ends this call and fails the test, but the caller goes on.
void write(const fs::path& p, std::string_view text)
{
    ASSERT_TRUE(fnd::FileManager::createDirectories(p.parent_path()));
    ASSERT_TRUE(fnd::FileManager::writeFile(p, fnd::Data(text.begin(), text.end())));
}

// Sets the locale variables for one test and puts them back.
class Environment
{
public:
    using Vars = std::vector<std::pair<const char*, const char*>>;
    explicit Environment(const Vars& vars)
    {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            // getenv points into the environment itself, so the value is copied into saved before
            // unsetenv. Clearing all four names keeps the machine's own locale out of the test.
            const char* v = std::getenv(name);
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
        for (const auto& [name, value] : vars) setenv(name, value, 1);
    }
    ~Environment()
    {
        for (const auto& [name, value] : saved) {
            if (value) setenv(name, value->c_str(), 1); else unsetenv(name);
        }
    }

private:
    // nullopt marks a variable that was not set, so the destructor unsets it again rather than
    // leaving it empty.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

struct Resources
{
    Resources()
    {
        write(home.path / "res" / "music.mp3", "mp3");
        write(home.path / "res" / "images" / "p_audio.png", "png");
        write(home.path / "res" / "en.lproj" / "Localizable.strings",
              "/* Home tab */\n\"首页\" = \"Home\";\n// line comment\n\"q\" = \"say \\\"hi\\\"\\n\";\n");
        write(home.path / "res" / "zh-Hans.lproj" / "Localizable.strings", "\"首页\" = \"首页\";\n");
        // This name exists in zh-Hans alone, so finding it shows that the language folder was
        // searched.
        write(home.path / "res" / "zh-Hans.lproj" / "only.txt", "zh");
        write(home.path / "res" / "Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleShortVersionString</key><string>1.0.0</string>"
              "<key>CFBundleVersion</key><string>42</string></dict></plist>\n");
    }
    TempHome home;
};

} // namespace

TEST(Bundle, FindsResourcesByNameAndType)
{
    Resources r;
    Environment env(Environment::Vars{{"LANG", "zh_CN.UTF-8"}});
    Bundle b(r.home.path / "res");
    EXPECT_EQ(b.pathForResource("music", ".mp3"), r.home.path / "res" / "music.mp3");
    EXPECT_EQ(b.pathForResource("music", "mp3"), r.home.path / "res" / "music.mp3");
    EXPECT_EQ(b.pathForResource("music.mp3", ""), r.home.path / "res" / "music.mp3");
    EXPECT_EQ(b.pathForResource("p_audio", "png"), r.home.path / "res" / "images" / "p_audio.png");
    EXPECT_EQ(b.pathForResource("only", "txt"), r.home.path / "res" / "zh-Hans.lproj" / "only.txt");
    // Joined to the folder as it stands, the third name would reach res/../res/music.mp3, which
    // exists. Names that climb out must still find nothing, and so must empty ones.
    for (auto [name, type] : {std::pair{"song", "mp3"}, {"music", "wav"}, {"../res/music", "mp3"}, {"", ""}}) {
        EXPECT_FALSE(b.pathForResource(name, type)) << name << "." << type;
    }
    EXPECT_EQ(b.infoString("CFBundleShortVersionString"), "1.0.0");
    EXPECT_EQ(b.infoString("CFBundleVersion"), "42");
    EXPECT_FALSE(b.infoString("Missing"));
}

TEST(Bundle, PreferredLocalizationFollowsTheEnvironment)
{
    Resources r;
    Bundle b(r.home.path / "res");
    EXPECT_EQ(b.localizations(), (std::vector<std::string>{"en", "zh-Hans"}));
    // LC_ALL and LC_MESSAGES win over LANG. LANGUAGE is a list tried in order: in fr:zh_CN:en, fr
    // has no folder here, so zh_CN decides. A language without a folder, C, or no variable set
    // gives en.
    const std::pair<Environment::Vars, const char*> cases[] = {
        {{{"LANG", "zh_CN.UTF-8"}}, "zh-Hans"},
        {{{"LANG", "en_US.UTF-8"}}, "en"},
        {{{"LANG", "ja_JP.UTF-8"}}, "en"},
        {{{"LANG", "C"}}, "en"},
        {{}, "en"},
        {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", "zh_SG.UTF-8"}}, "zh-Hans"},
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_CN"}}, "zh-Hans"},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr:zh_CN:en"}}, "zh-Hans"},
    };
    for (const auto& [vars, expected] : cases) {
        Environment env(vars);
        EXPECT_EQ(b.preferredLocalizations().front(), expected) << (vars.size() ? vars.begin()->second : "none");
    }
}

TEST(Bundle, LocalizedStringsComeFromTheTableOrFallBackToTheKey)
{
    Resources r;
    Bundle b(r.home.path / "res");
    {
        Environment env(Environment::Vars{{"LANG", "en_US.UTF-8"}});
        EXPECT_EQ(b.localizedString("首页"), "Home");
        EXPECT_EQ(b.localizedString("q"), "say \"hi\"\n");
        EXPECT_EQ(b.localizedString("未知"), "未知");
        // The key is in the default table, yet the key comes back and not "Home": the second
        // argument says where to look and is no fallback text.
        EXPECT_EQ(b.localizedString("首页", "Missing"), "首页");
    }
    // The same Bundle must answer for the new locale, so the language cannot be fixed at first
    // use. "q" is in the en table alone and comes back as the key, so another language's table is
    // not consulted.
    Environment env(Environment::Vars{{"LANG", "zh_CN.UTF-8"}});
    EXPECT_EQ(b.localizedString("首页"), "首页");
    EXPECT_EQ(b.localizedString("q"), "q");
}

TEST(Bundle, StringsTablesParseEscapesCommentsAndUtf16)
{
    // Once C++ has read the literal, the value of plain is \U4E2D and two backslashes, which parse
    // to 中 and one backslash. plain itself is a key without quotes.
    const auto t = Bundle::parseStrings("/* c */ \"a\" = \"x\\ty\"; // c\nplain = \"\\U4E2D\\\\\";\n\"e\"=\"\";");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->at("a"), "x\ty");
    EXPECT_EQ(t->at("plain"), "中\\");
    EXPECT_EQ(t->at("e"), "");

    // The length is given because the zero bytes would end a C string: 2 bytes of byte order mark
    // and 8 units of 2 bytes make 18. The bytes 2D 4E are U+4E2D, low byte first.
    const std::string utf16le("\xFF\xFE\"\0a\0\"\0=\0\"\0\x2D\x4E\"\0;\0", 18);
    const auto u = Bundle::parseStrings(utf16le);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->at("a"), "中");

    // In turn: no semicolon, no equals sign, an open string, an open comment, no key.
    for (const char* bad : {"\"a\" = \"b\"", "\"a\" \"b\";", "\"a\" = \"b;", "/* open", "= \"b\";"}) {
        EXPECT_FALSE(Bundle::parseStrings(bad)) << bad;
    }
}

TEST(Bundle, EscapedSurrogatePairsAreOneCharacterAndLoneSurrogatesAreReplaced)
{
    const auto file =
        fs::path(TEMBRIX_SOURCE_DIR) / "tests/platform/foundation/fuzzed/SurrogateEscapes.strings";
    const auto bytes = fnd::FileManager::readFile(file);
    ASSERT_TRUE(bytes);
    const auto t = Bundle::parseStrings(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->at("emoji"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(t->at("lone high"), "\xEF\xBF\xBDx");
    EXPECT_EQ(t->at("lone low"), "\xEF\xBF\xBD");
    // The literal is split because \xBDA would be read as a single hex escape. Only the surrogate
    // is replaced; the letter after it stays.
    EXPECT_EQ(t->at("high then letter"), "\xEF\xBF\xBD"
                                         "A");
}

TEST(Bundle, MainBundleFindsTheSourceTreeResources)
{
    // This reads TEMBRIX_SOURCE_DIR from the environment at run time, so it must be set for the
    // run; the test above uses the macro of that name.
    EXPECT_EQ(Bundle::main().resourcesPath(), fs::path(std::getenv("TEMBRIX_SOURCE_DIR")) / "resources");
}
