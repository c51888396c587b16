#pragma once

#include <string_view>

namespace services {

// The event-analytics package. The stand-in sends nothing: every call is written to the
// service log (ServiceLog.h). Main thread only.
namespace Analytics {

// Starts the package with the application key and an optional channel (empty: none). The key
// itself is not written anywhere. Later calls are ignored.
void initialize(std::string_view appKey, std::string_view channel = {});
bool isInitialized();

// One named event without attributes.
void event(std::string_view eventId);

} // namespace Analytics
} // namespace services
