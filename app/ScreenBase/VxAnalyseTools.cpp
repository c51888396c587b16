/*
 * Logs the id of a usage event, then passes the same id to the analytics package.
 */
#include "ScreenBase/VxAnalyseTools.h"

#include "foundation/Log.h"
#include "services/Analytics.h"

#include <string>

void VxAnalyseTools::eventTrace(std::string_view eventId)
{
    fnd::log("eventTrace eventId=" + std::string(eventId));
    services::Analytics::event(eventId);
}
