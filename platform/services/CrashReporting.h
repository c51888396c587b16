#pragma once

namespace services {

// The app-analytics and crash-reporting package, configured once at launch. The stand-in
// collects nothing and sends nothing; the call is written to the service log.
namespace CrashReporting {

// Configures the package with its default configuration; a second call is ignored.
void configure();
bool isConfigured();

} // namespace CrashReporting
} // namespace services
