/*
 * Builds short descriptive texts about the host from small system files, with uname as the last
 * resort. The functions whose names end in From take file paths and return an empty text when they
 * find nothing. systemVersion, osVersion and machineName pass the standard paths to them, take the
 * first non-empty answer and otherwise use a uname field. The files are read again on each call,
 * as nothing is kept between calls.
 */
#include "Network/VxHostDescription.h"

#include <fstream>
#include <map>
#include <sstream>

#include <sys/utsname.h>

namespace VxHostDescription {
namespace {

std::string trimmed(std::string s)
{
    // The zero byte counts as blank because device-tree texts end with one and getline keeps it in
    // the line.
    const auto notBlank = [](char c) {
        return c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\0';
    };
    while (!s.empty() && !notBlank(s.back()))
        s.pop_back();
    std::size_t start = 0;
    while (start < s.size() && !notBlank(s[start]))
        ++start;
    return s.substr(start);
}

std::string firstLine(const std::filesystem::path& path)
{
    // A file that can't be opened leaves the line empty, and that empty text sends the callers on
    // to their next source.
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return trimmed(line);
}

utsname host()
{
    // Zeroed first, so every field reads as an empty text if uname fails.
    utsname u{};
    ::uname(&u);
    return u;
}

// The KEY=value entries of an os-release file, quotes removed.
std::map<std::string, std::string> osReleaseValues(const std::filesystem::path& osRelease)
{
    std::ifstream in(osRelease);
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(in, line);) {
        // Only the first "=" splits the line, so a value may contain more of them.
        const auto eq = line.find('=');
        if (eq == std::string::npos || line.starts_with('#')) continue;
        std::string value = trimmed(line.substr(eq + 1));
        // The length check keeps a lone quote from counting as both ends. "12" with its quotes has
        // four characters, and substr(1, 2) leaves 12.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        values[trimmed(line.substr(0, eq))] = value;
    }
    return values;
}

} // namespace

std::string platform()
{
    return "ios";
}

std::string systemVersionFrom(const std::filesystem::path& osRelease)
{
    return osReleaseValues(osRelease)["VERSION_ID"];
}

std::string systemVersion()
{
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"})
        if (std::string v = systemVersionFrom(file); !v.empty()) return v;
    return host().release;
}

std::string osVersionFrom(const std::filesystem::path& osRelease)
{
    // Not const, because operator[] adds an empty entry for a missing key.
    auto values = osReleaseValues(osRelease);
    const std::string name = values["NAME"], version = values["VERSION_ID"];
    if (name.empty()) return {};
    return version.empty() ? name : name + " " + version;
}

std::string osVersion()
{
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"})
        if (std::string v = osVersionFrom(file); !v.empty()) return v;
    const utsname u = host();
    return std::string(u.sysname) + " " + u.release;
}

std::string machineNameFrom(const std::filesystem::path& dmiProductName,
                            const std::filesystem::path& deviceTreeModel)
{
    if (std::string v = firstLine(dmiProductName); !v.empty()) return v;
    return firstLine(deviceTreeModel);
}

std::string machineName()
{
    if (std::string v =
            machineNameFrom("/sys/class/dmi/id/product_name", "/proc/device-tree/model");
        !v.empty())
        return v;
    return host().machine;
}

} // namespace VxHostDescription
