#pragma once

#include <filesystem>

namespace fnd {

// The folders of the app's home. Every folder is created on first use.
// The home is $TEMBRIX_HOME when set, else $XDG_DATA_HOME/Tembrix (~/.local/share/Tembrix).
namespace Paths {

std::filesystem::path home();
std::filesystem::path documents();       // home/Documents
std::filesystem::path caches();          // home/Library/Caches
std::filesystem::path tmp();             // home/tmp
std::filesystem::path preferences();     // home/Preferences
std::filesystem::path sharedContainer(); // home/group.tembrix

// Points the home somewhere else (tests); an empty path goes back to the environment.
void setHome(const std::filesystem::path& home);

} // namespace Paths
} // namespace fnd
