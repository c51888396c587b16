#pragma once

#include <optional>
#include <string>

// Files handed over by other programs: they are left in the shared container
// ("group.tembrix") and announced with the address "Tembrix://" + the file's name.
namespace ShareHandoff {

inline constexpr const char* urlScheme = "Tembrix://";

// The file name an address names: its text with every "Tembrix://" removed, not
// percent-decoded. Nothing when that is not one plain file name (empty, ".", "..", or holding
// "/", NUL or control characters).
std::optional<std::string> fileNameFromURL(const std::string& url);
bool isPlainFileName(const std::string& name);

// Documents/<name before its last dot>_<milliseconds>.<rest>; without a dot,
// Documents/<name>_<milliseconds>. The name is made valid UTF-8 (invalid bytes become U+FFFD)
// and its part before the dot is shortened when the result would exceed 255 bytes.
std::string sharedFileDestinationPath(const std::string& name);

// Moves the named file from the shared container into Documents under a new, free name and
// returns its path; prints what it does, as the app's console lines. Only a regular file is
// taken, never through a symbolic link. Nothing when the address is refused (also a name over
// 255 bytes), the file is not there or not regular, or the copy or the removal fails.
std::optional<std::string> receive(const std::string& url);

// The sending side (`tembrix --share FILE`): copies the file into the shared container under
// its own name, replacing a file of that name, and returns the address that announces it.
// Nothing, with a console line, when the name is not plain or the copy fails.
std::optional<std::string> placeInSharedContainer(const std::string& file);

} // namespace ShareHandoff
