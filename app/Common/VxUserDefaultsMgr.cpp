/*
 * Reads settings from the standard user defaults; the device identifier is the one value it also
 * writes.
 */
#include "Common/VxUserDefaultsMgr.h"

#include "foundation/UserDefaults.h"
#include "foundation/Uuid.h"

std::optional<std::string> VxUserDefaultsMgr::stringForKey(const std::string& key)
{
    return fnd::UserDefaults::standard().string(key);
}

bool VxUserDefaultsMgr::boolForKey(const std::string& key)
{
    auto value = fnd::UserDefaults::standard().object(key);
    // Only a stored false gives false here.
    return value ? value->asBool().value_or(true) : true;
}

std::string VxUserDefaultsMgr::deviceUuid()
{
    auto& defaults = fnd::UserDefaults::standard();
    if (auto stored = defaults.string("uuid")) return *stored;
    std::string uuid = fnd::makeUuid();
    // Stored before it is returned, so later calls find it above and give the same identifier.
    defaults.setString("uuid", uuid);
    defaults.synchronize();
    return uuid;
}

std::optional<std::string> VxUserDefaultsMgr::extractTaskId()
{
    return fnd::UserDefaults::standard().string("extractTaskId");
}
