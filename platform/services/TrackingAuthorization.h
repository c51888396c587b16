#pragma once

#include <functional>
#include <string_view>

namespace services {

enum class TrackingAuthorizationStatus
{
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    Authorized = 3,
};

// "notDetermined", "restricted", "denied", "authorized".
std::string_view toString(TrackingAuthorizationStatus status);

// The tracking-authorisation request. Nobody is ever asked here, so the answer stays
// "not determined". Main thread only.
namespace TrackingAuthorization {

TrackingAuthorizationStatus status();

// Calls the completion once, in a later turn of the main queue, with the status.
void requestAuthorization(std::function<void(TrackingAuthorizationStatus)> completion);

} // namespace TrackingAuthorization
} // namespace services
