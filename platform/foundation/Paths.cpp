/*
 * Works out the app's home anew on each call and creates the folder asked for. The folder
 * functions all go through home(), so setHome() or a changed environment takes effect with the
 * next call. The mutex guards the override.
 */
#include "foundation/Paths.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace fnd::Paths {
namespace {

std::mutex mutex;
fs::path overrideHome;

// An empty variable counts as unset, and without HOME the path starts at /tmp.
fs::path homeFromEnvironment()
{
    if (const char* h = std::getenv("TEMBRIX_HOME"); h && *h) return h;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "Tembrix";
    const char* user = std::getenv("HOME");
    return fs::path(user && *user ? user : "/tmp") / ".local" / "share" / "Tembrix";
}

fs::path ensured(fs::path p)
{
    std::error_code ec;
    // The error code replaces a throw, so the path comes back even when the folder could not be
    // created.
    fs::create_directories(p, ec);
    return p;
}

} // namespace

fs::path home()
{
    std::lock_guard lock(mutex);
    return ensured(overrideHome.empty() ? homeFromEnvironment() : overrideHome);
}

fs::path documents() { return ensured(home() / "Documents"); }
fs::path caches() { return ensured(home() / "Library" / "Caches"); }
fs::path tmp() { return ensured(home() / "tmp"); }
fs::path preferences() { return ensured(home() / "Preferences"); }
fs::path sharedContainer() { return ensured(home() / "group.tembrix"); }

void setHome(const fs::path& h)
{
    std::lock_guard lock(mutex);
    overrideHome = h;
}

} // namespace fnd::Paths
