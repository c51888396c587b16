/*
 * Turns the Markdown tables of the two READMEs into layering rules and checks those rules twice:
 * against a fixed list of file and include pairs, then against the quoted includes found in the
 * source tree. readDirections fills a Directions value with the help of tableRows, ticked and
 * trimmed. Directions::allows then names both ends of an include as units such as "app:shell" or
 * "platform:ui" and compares them. The READMEs are read afresh by each test, so editing a table
 * changes the verdicts with no change here, and the fixed pairs catch an edit that loosens a rule
 * by accident.
 */
#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Every #include "…" under app/ and platform/ goes a way the tables of app/README.md and
// platform/README.md allow, and no screen folder includes another.

namespace fs = std::filesystem;

namespace {

const fs::path& root = test::sourceRoot;

// The two tables: app floors by folder, platform libraries, and what each may include.
struct Directions
{
    // The order matters because floorOfAppPath returns the first match: an entry for
    // Common/Widgets has to be tried before one for Common, which is a prefix of the same paths.
    std::vector<std::pair<std::string, std::string>> folders; // app folder -> floor, longest first
    std::string otherFolders;                                 // the floor of `*`
    std::set<std::string> platformLibs;
    // Keys and targets carry no "app:" or "platform:" prefix, so floors and libraries share one
    // set of names and have to be named differently.
    std::map<std::string, std::set<std::string>> mayInclude; // floor or library -> targets

    // "app:<floor>" or "platform:<lib>" for a path below app/ or platform/.
    std::optional<std::string> unitOf(const std::string& path) const
    {
        if (path.rfind("platform/", 0) == 0) {
            // "platform/" is 9 characters long, so for "platform/ui/View.cpp" the next slash is at
            // 11 and substr(9, 2) gives "ui". Without a further slash the count is huge and substr
            // stops at the end of the string.
            const std::string lib = path.substr(9, path.find('/', 9) - 9);
            // A library folder that the table does not list gets no unit, which allows() turns
            // into a refusal, so a new library needs its row first.
            if (!platformLibs.count(lib)) return std::nullopt;
            return "platform:" + lib;
        }
        if (path.rfind("app/", 0) == 0) return "app:" + floorOfAppPath(path.substr(4));
        return std::nullopt;
    }
    // What `include` names: a platform library by its first folder, else an app floor.
    std::string targetOf(const std::string& include) const
    {
        // An include always gets a target: whatever does not start with a platform library counts
        // as an app path, even if no such file exists. The tree test checks existence separately.
        const std::string first = include.substr(0, include.find('/'));
        if (platformLibs.count(first)) return "platform:" + first;
        return "app:" + floorOfAppPath(include);
    }
    bool allows(const std::string& file, const std::string& include) const
    {
        const std::optional<std::string> from = unitOf(file);
        if (!from) return false;
        const std::string to = targetOf(include);
        // On the `*` floor, sharing a floor is not enough; the top folder has to match too. Home
        // and EditAudio are both "app:screens", yet the folders differ, so the include is refused.
        // This has to stand before the general same-unit test below, which would let it through.
        if (to == "app:" + otherFolders && *from == to)
            return firstFolder(file.substr(4)) == firstFolder(include);
        if (to == *from) return true;
        // Decided before the lookup, because the lookup drops the prefixes and could no longer
        // tell an app floor from a library.
        if (from->rfind("platform:", 0) == 0 && to.rfind("app:", 0) == 0) return false;
        const std::string name = from->substr(from->find(':') + 1);
        auto it = mayInclude.find(name);
        // A unit without a row may include nothing but itself.
        return it != mayInclude.end() && it->second.count(to.substr(to.find(':') + 1)) > 0;
    }

private:
    static std::string firstFolder(const std::string& rel) { return rel.substr(0, rel.find('/')); }
    std::string floorOfAppPath(const std::string& rel) const
    {
        // The slash added to the folder keeps an entry "Main" from matching "MainMenu/x.h". The
        // test for equality lets an entry name a single file directly below app/.
        for (const auto& [folder, floor] : folders)
            if (rel == folder || rel.rfind(folder + "/", 0) == 0) return floor;
        return otherFolders;
    }
};

// Returns the cells of each line that starts with a pipe, spaces included. "| a | b |" loses its
// first pipe and splits into " a " and " b "; the closing pipe adds no empty cell, since getline
// finds nothing after it. A file that cannot be opened gives no rows.
std::vector<std::vector<std::string>> tableRows(const fs::path& markdown)
{
    std::ifstream in(markdown);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("|", 0) != 0 || line.find("---") != std::string::npos) continue;
        std::vector<std::string> cells;
        std::stringstream s(line.substr(1));
        std::string cell;
        while (std::getline(s, cell, '|'))
            cells.push_back(cell);
        rows.push_back(cells);
    }
    if (!rows.empty()) rows.erase(rows.begin()); // the heading
    return rows;
}

// Collects the names set in backticks, in order, and ignores the words around them, so a table
// cell may hold prose as well. A cell without backticks gives an empty list.
std::vector<std::string> ticked(const std::string& cell)
{
    static const std::regex name("`([^`]+)`");
    std::vector<std::string> out;
    for (std::sregex_iterator it(cell.begin(), cell.end(), name), end; it != end; ++it)
        out.push_back((*it)[1]);
    return out;
}

std::string trimmed(const std::string& s)
{
    // Only spaces are cut, not tabs. For "  shell " b is 2 and e is 6, so 5 characters are kept.
    const size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

Directions readDirections()
{
    Directions d;
    for (const auto& row : tableRows(root / "platform" / "README.md")) {
        // Rows whose first cell does not hold exactly one ticked name describe no library and are
        // passed over.
        if (row.size() < 2 || ticked(row[0]).size() != 1) continue;
        const std::string lib = ticked(row[0]).front();
        d.platformLibs.insert(lib);
        for (const std::string& t : ticked(row[1]))
            d.mayInclude[lib].insert(t);
    }
    for (const auto& row : tableRows(root / "app" / "README.md")) {
        if (row.size() < 3) continue;
        // The floor is plain text in its own column but ticked where another row names it as a
        // target; the two spellings have to agree for mayInclude to find it.
        const std::string floor = trimmed(row[0]);
        for (const std::string& folder : ticked(row[1])) {
            if (folder == "*")
                d.otherFolders = floor;
            else
                d.folders.emplace_back(folder, floor);
        }
        for (const std::string& t : ticked(row[2]))
            d.mayInclude[floor].insert(t);
    }
    // Entries of equal length may land in any order without harm: two different folders of the
    // same length cannot both match one path.
    std::sort(d.folders.begin(), d.folders.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    return d;
}

TEST(IncludeDirections, TheTablesDecideKnownCases)
{
    // A README that is missing or no longer parses gives empty tables, not an error, so the
    // asserts on the tables come first and end the test there.
    const Directions d = readDirections();
    ASSERT_EQ(d.platformLibs.size(), 6u);
    ASSERT_EQ(d.otherFolders, "screens");
    ASSERT_EQ(d.unitOf("app/Main/ShellRoutes.cpp"), "app:shell");
    ASSERT_EQ(d.unitOf("app/main.cpp"), "app:shell");
    // The verdict comes from the strings alone; none of these paths has to exist.
    const struct
    {
        const char* file;
        const char* include;
        bool allowed;
    } cases[] = {
        // Wrong ways: up a floor, the UI from the model, app from platform, across platform.
        {"app/Model/VxFileModel.cpp", "Engine/VxAESUtilsDuration.h", false},
        {"app/Common/VxAESUtilsDuration.cpp", "media/MediaProbe.h", false},
        {"app/Common/VxTools.cpp", "ui/Screen.h", false},
        {"app/Common/VxTools.cpp", "Common/Widgets/VxDarkUtils.h", false},
        {"app/Common/Widgets/BottomMenuView.cpp", "Main/AppConstants.h", false},
        {"app/Engine/VxFfmpegUtils.cpp", "Common/Widgets/VxCommonHud.h", false},
        {"app/Network/VxCommonParams.cpp", "Engine/VxAudioTools.h", false},
        {"app/Storage/DbManager.cpp", "Network/VxAESUtils.h", false},
        {"app/Engine/VxAudioGraphCtrl.cpp", "services/Ads.h", false},
        {"app/Document/VxEditorSession.cpp", "EditAudio/VxAudioTrack.h", false},
        {"app/Document/VxEditorSession.cpp", "Common/Widgets/VxCommonHud.h", false},
        {"app/Document/VxEditorSession.cpp", "ui/View.h", false},
        {"app/Engine/VxAudioGraphCtrl.cpp", "Document/VxEditorSession.h", false},
        {"platform/audio/Engine.cpp", "ui/View.h", false},
        {"platform/ui/View.cpp", "Model/VxFileModel.h", false},
        {"platform/foundation/Log.cpp", "media/MediaProbe.h", false},
        {"tools/x.cpp", "foundation/Log.h", false},
        // Sideways between screen folders, also new ones, and up into the shell.
        {"app/Home/VxHomeRows.cpp", "EditAudio/VxAudioEditController.h", false},
        {"app/NewScreen/Page.cpp", "Home/VxHomeViewController.h", false},
        {"app/Home/VxHomeViewController.cpp", "Main/PageHeading.h", false},
        {"app/ScreenBase/Navigator.cpp", "Home/VxHomeViewController.h", false},
        {"app/Common/Widgets/VxDarkUtils.cpp", "ScreenBase/Navigator.h", false},
        // Allowed: down, within a floor, and a screen folder that does not exist yet.
        {"app/Model/VxFileModel.cpp", "Common/VxTools.h", true},
        {"app/Common/Widgets/VxMediaViewTools.cpp", "Common/SystemUtils.h", true},
        {"app/Engine/VxAudioGraphCtrl.cpp", "Network/VxDebugToServerLog.h", true},
        {"app/Home/VxHomeViewController.cpp", "Home/VxHomeRows.h", true},
        {"app/Home/VxHomeViewController.cpp", "ScreenBase/Navigator.h", true},
        {"app/NewScreen/Page.cpp", "ScreenBase/VxBaseViewController.h", true},
        {"app/Main/ShellRoutes.cpp", "EditAudio/VxAudioEditController.h", true},
        {"app/Main/ShellRoutes.cpp", "ScreenBase/Navigator.h", true},
        {"app/EditAudio/VxAudioPart.cpp", "Common/Widgets/VxDarkUtils.h", true},
        {"app/EditAudio/VxAudioPart.cpp", "Model/VxFileModel.h", true},
        {"app/EditAudio/VxAudioPart.cpp", "ui/View.h", true},
        {"app/EditAudio/VxAudioPart.cpp", "media/WaveformReader.h", true},
        {"app/EditAudio/VxAudioEditView.cpp", "Document/VxEditorSession.h", true},
        {"app/Document/VxEditorSession.cpp", "Engine/VxAudioGraphCtrl.h", true},
        {"app/Document/VxEditorSession.cpp", "Storage/VxCacheManager.h", true},
        {"app/Engine/VxMediaDuration.cpp", "media/MediaProbe.h", true},
        {"platform/ui/Image.cpp", "media/StillImage.h", true},
        {"platform/audio/Engine.cpp", "audio/Node.h", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(d.allows(c.file, c.include), c.allowed) << c.file << " -> " << c.include;
}

TEST(IncludeDirections, EveryIncludeOfTheTreeGoesAnAllowedWay)
{
    const Directions d = readDirections();
    // Only the quoted form at the start of a line matches, so angle-bracket includes and lines
    // commented out with slashes are left alone. The raw string needs its "re" delimiter because
    // the pattern itself contains a parenthesis followed by a quote.
    static const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
    int checked = 0;
    for (const auto& [file, text] : test::sourceFiles({"app", "platform"})) {
        std::istringstream in(text);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            std::smatch m;
            if (!std::regex_search(line, m, includeLine)) continue;
            const std::string include = m[1];
            // Includes are looked up from app/ and platform/ only, so one written relative to the
            // including file's own folder fails here.
            const bool exists =
                fs::exists(root / "app" / include) || fs::exists(root / "platform" / include);
            EXPECT_TRUE(exists) << file << ":" << n << " names no header: " << include;
            EXPECT_TRUE(d.allows(file, include)) << file << ":" << n << " -> " << include;
            ++checked;
        }
    }
    // Guards against passing without having looked: a wrong source root or a broken pattern would
    // leave the loops with nothing to check.
    EXPECT_GT(checked, 1000);
}

} // namespace
