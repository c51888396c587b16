#pragma once

#include "foundation/Result.h"

#include <filesystem>
#include <string_view>

// Zip extraction into a folder, overwriting files that exist there.
namespace ZipArchive {

// Whether an entry name stays inside the folder it is unpacked into: relative, no "..", no
// backslash or drive colon, no NUL or control characters.
bool isSafeEntryName(std::string_view name);

// Unpacks every entry of the archive below `destination`. The whole archive is refused, and
// nothing written, when an entry name is unsafe or the archive is larger than the limits
// (20,000 entries, 512 MiB unpacked). A damaged entry (CRC mismatch) fails the unzip; entries
// written before it stay.
fnd::Status unzip(const std::filesystem::path& archive, const std::filesystem::path& destination);

} // namespace ZipArchive
