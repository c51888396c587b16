/*
 * Looks up a text by key in a JSON file in the preferences folder, read anew on each call; a
 * missing or non-string entry gives "".
 */
#include "Main/ShellLinks.h"

#include "Network/VxServerSettings.h"

#include "foundation/Paths.h"

namespace ShellLinks {

std::filesystem::path path()
{
    return fnd::Paths::preferences() / "AppLinks.json";
}

std::string value(const char* key)
{
    const nlohmann::json links = VxServerSettings::readObject(path());
    const auto it = links.find(key);
    if (it == links.end() || !it->is_string()) return "";
    return it->get<std::string>();
}

} // namespace ShellLinks
