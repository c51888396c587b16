#pragma once

#include <filesystem>
#include <string>

// What the server is told about this machine: the platform name the server routes by, the
// system's version, and for diagnostics the distribution and the machine's product name.
namespace VxHostDescription {

std::string platform(); // "ios", the name the server knows the app's requests by
// The system's version text: VERSION_ID of the os-release file ("12"), else the kernel release.
std::string systemVersion();
std::string osVersion();
std::string machineName();

// VERSION_ID of an os-release file; empty when it has none.
std::string systemVersionFrom(const std::filesystem::path& osRelease);

// From an os-release file: NAME and VERSION_ID ("Debian GNU/Linux 12"); empty when unreadable.
std::string osVersionFrom(const std::filesystem::path& osRelease);
// The first non-empty of the product-name files; empty when none has one.
std::string machineNameFrom(const std::filesystem::path& dmiProductName,
                            const std::filesystem::path& deviceTreeModel);

} // namespace VxHostDescription
