/*
 * Turns analytics calls into lines of the shared service log. Only the first initialize writes a
 * line, because it swaps an atomic flag before doing anything else; event writes its line without
 * checking that flag.
 */
#include "services/Analytics.h"

#include "services/ServiceLog.h"

#include <atomic>
#include <string>

namespace services::Analytics {
namespace {
std::atomic<bool> initialized{false};
}

void initialize(std::string_view appKey, std::string_view channel)
{
    if (initialized.exchange(true)) return;
    std::string detail = "key=" + std::string(appKey.empty() ? "none" : "set");
    detail += " channel=" + std::string(channel.empty() ? "none" : channel);
    ServiceLog::record("analytics", "initialize", detail);
}

bool isInitialized()
{
    return initialized;
}

void event(std::string_view eventId)
{
    ServiceLog::record("analytics", "event", eventId);
}

} // namespace services::Analytics
