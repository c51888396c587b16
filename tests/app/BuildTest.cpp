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
