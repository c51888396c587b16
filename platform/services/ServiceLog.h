#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace services {

// The local record of what the app asked of the outside packages. Nothing leaves the machine:
// each call appends one line "time<TAB>package<TAB>event<TAB>detail" to a file under the home.
namespace ServiceLog {

struct Entry
{
    std::string time; // UTC, "yyyy-MM-ddTHH:mm:ssZ"
    std::string package;
    std::string event;
    std::string detail;
};

// home/Library/Logs/services.log
std::filesystem::path path();

// Once the log passes this size it is moved to "services.log.1" (replacing an older one) and a
// new log begins, so the record never grows without bound.
constexpr std::uintmax_t maximumSize = 1 << 20;

// Appends one entry. Tabs, line breaks and other control characters become blanks so that an
// entry stays one line. A write failure is printed once per process and otherwise ignored.
// Safe from any thread.
void record(std::string_view package, std::string_view event, std::string_view detail = {});

// The entries of the current log, oldest first; an unreadable or missing log gives none.
std::vector<Entry> entries();

} // namespace ServiceLog
} // namespace services
