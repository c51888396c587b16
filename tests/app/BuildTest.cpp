#include "foundation/Bundle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// The program and its resources are where the build and run steps expect them.
TEST(Build, SourceTreeIsKnownToTests)
{
    const char* dir = std::getenv("TEMBRIX_SOURCE_DIR");
    ASSERT_NE(dir, nullptr);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir) / "scripts" / "install-deps"));
}

TEST(Build, BundleCarriesVersionAndBuild)
{
    EXPECT_EQ(fnd::Bundle::main().infoString("CFBundleShortVersionString"), "1.0.0");
    EXPECT_EQ(fnd::Bundle::main().infoString("CFBundleVersion"), "1");
}
