/*
 * Swaps an atomic flag so that only the first configure call reaches the service log, even if two
 * race.
 */
#include "services/CrashReporting.h"

#include "services/ServiceLog.h"

#include <atomic>

namespace services::CrashReporting {
namespace {
std::atomic<bool> configured{false};
}

void configure()
{
    if (configured.exchange(true)) return;
    ServiceLog::record("crash-reporting", "configure", "default");
}

bool isConfigured()
{
    return configured;
}

} // namespace services::CrashReporting
