#include "Main/ShellRoutes.h"

// The app's test programs open screens by route as the app does.
namespace {
const bool routesInstalled = (installShellRoutes(), true);
} // namespace
