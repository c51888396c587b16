/*
 * Feeds hand-made user-dirs texts to media::userFolder and compares the folder it returns. A table
 * pairs each text with a key and an expected path, and one loop writes the file and asks. A
 * missing or unusable entry gives the fallback name under the home folder, while an entry naming
 * the home folder itself gives an empty path. The second test covers where the file is looked for.
 */
#include "media/UserFolders.h"

#include "support/TempHome.h"
#include "support/media/FakeUser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

TEST(UserFolders, ReadsTheUserDirsFileElseTheHomeFolder)
{
    TempHome home;
    fixtures::FakeUser user(home.path);
    const fs::path h = home.path;
    struct Case
    {
        std::optional<std::string> file; // none: no user-dirs file
        const char* key;
        fs::path expected;
    } cases[] = {
        {std::nullopt, "MUSIC", h / "Default"},
        {"", "PICTURES", h / "Default"},
        {"# written by hand\nXDG_MUSIC_DIR=\"$HOME/Songs\"\n", "MUSIC", h / "Songs"},
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n", "VIDEOS",
         h / "Filme"},
        {"  XDG_VIDEOS_DIR=$HOME/Clips\n", "VIDEOS", h / "Clips"},
        {"XDG_MUSIC_DIR=\"/srv/music\"\n", "MUSIC", "/srv/music"},
        {"XDG_MUSIC_DIR=\"$HOME/\"\n", "MUSIC", fs::path()}, // switched off
        {"XDG_MUSIC_DIR=\"$HOME\"\n", "MUSIC", fs::path()},
        {"XDG_MUSIC_DIR=\"relative/path\"\n", "MUSIC", h / "Default"},
        {"XDG_MUSIC_DIR=\n", "MUSIC", h / "Default"},
        {"XDG_MUSIC_DIR=\"\n", "MUSIC", h / "Default"},
        {"garbage without equals\nXDG_MUSIC=\"$HOME/No\"\n", "MUSIC", h / "Default"},
        {"#XDG_MUSIC_DIR=\"$HOME/Commented\"\n", "MUSIC", h / "Default"},
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "MUSIC", h / "Default"},
        {"XDG_MUSIC_DIR=\"$HOME/First\"\nXDG_MUSIC_DIR=\"$HOME/Second\"\n", "MUSIC", h / "First"},
        {"XDG_MUSIC_DIR=\"$HOME/No Newline\"", "MUSIC", h / "No Newline"},
    };
    const fs::path file = h / "config" / "user-dirs.dirs";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.value_or("<no file>"));
        // The cases share one file, so the last text must go first; otherwise the case without a
        // file would read its predecessor's.
        fs::remove(file);
        if (c.file) {
            fs::create_directories(file.parent_path());
            // The unnamed stream closes at the end of this statement, so the text is on disk
            // before userFolder reads it.
            std::ofstream(file) << *c.file;
        }
        EXPECT_EQ(media::userFolder(c.key, "Default"), c.expected);
    }
}

TEST(UserFolders, FindsTheFileUnderHomeWithoutXdgConfigHome)
{
    TempHome home;
    fixtures::FakeUser user(home.path);
    // Must come after FakeUser is set up; with the variable gone, the file is expected in .config
    // under the home folder.
    unsetenv("XDG_CONFIG_HOME");
    fs::create_directories(home.path / ".config");
    std::ofstream(home.path / ".config" / "user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n";
    EXPECT_EQ(media::userFolder("MUSIC", "Music"), home.path / "Tunes");
}
