/*
 * Checks that each folder getter returns its expected place below a temporary home and that the
 * directory is already there.
 */
#include "foundation/Paths.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(Paths, FoldersLieUnderTheHomeAndExist)
{
    // Must come before the table, whose initializers call the path getters.
    TempHome home;
    const std::pair<fs::path, const char*> cases[] = {
        {fnd::Paths::documents(), "Documents"},
        {fnd::Paths::caches(), "Library/Caches"},
        {fnd::Paths::tmp(), "tmp"},
        {fnd::Paths::preferences(), "Preferences"},
        {fnd::Paths::sharedContainer(), "group.tembrix"},
    };
    for (const auto& [p, rel] : cases) {
        EXPECT_EQ(p, home.path / rel);
        EXPECT_TRUE(fs::is_directory(p)) << rel;
    }
}
