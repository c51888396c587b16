/*
 * Answers tracking requests with a fixed status. requestAuthorization reads it once, so the name
 * it logs through toString and the value it passes to the completion agree.
 */
#include "services/TrackingAuthorization.h"

#include "foundation/Dispatch.h"
#include "services/ServiceLog.h"

#include <string>

namespace services {

std::string_view toString(TrackingAuthorizationStatus status)
{
    switch (status) {
    case TrackingAuthorizationStatus::NotDetermined:
        return "notDetermined";
    case TrackingAuthorizationStatus::Restricted:
        return "restricted";
    case TrackingAuthorizationStatus::Denied:
        return "denied";
    case TrackingAuthorizationStatus::Authorized:
        return "authorized";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "notDetermined";
}

namespace TrackingAuthorization {

TrackingAuthorizationStatus status()
{
    return TrackingAuthorizationStatus::NotDetermined;
}

void requestAuthorization(std::function<void(TrackingAuthorizationStatus)> completion)
{
    TrackingAuthorizationStatus answer = status();
    ServiceLog::record("tracking", "request-authorization", std::string(toString(answer)));
    // The log line is already written here, so a request without a completion is still recorded.
    if (!completion) return;
    fnd::mainQueue().async([completion = std::move(completion), answer] { completion(answer); });
}

} // namespace TrackingAuthorization
} // namespace services
