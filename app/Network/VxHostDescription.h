#pragma once

#include <filesystem>
#include <string>

// What the server is told about this machine: the platform, the distribution with its version,
// and the machine's product name.
namespace VxHostDescription {

std::string platform(); // "linux"
std::string osVersion();
std::string machineName();

// From an os-release file: NAME and VERSION_ID ("Debian GNU/Linux 12"); empty when unreadable.
std::string osVersionFrom(const std::filesystem::path& osRelease);
// The first non-empty of the product-name files; empty when none has one.
std::string machineNameFrom(const std::filesystem::path& dmiProductName,
                            const std::filesystem::path& deviceTreeModel);

} // namespace VxHostDescription
