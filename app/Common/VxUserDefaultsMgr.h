#pragma once

#include <optional>
#include <string>

// Helpers over the standard user defaults. Main thread (the defaults themselves are safe from
// any thread).
class VxUserDefaultsMgr
{
public:
    // The text stored under the key; nothing when absent or not a text.
    static std::optional<std::string> stringForKey(const std::string& key);
    // The Boolean stored under the key; true when absent or not a Boolean.
    static bool boolForKey(const std::string& key);
    // The installation's device identifier under "uuid", made (lower case) on first use.
    static std::string deviceUuid();
    // The pending separation task under "extractTaskId".
    static std::optional<std::string> extractTaskId();
};
