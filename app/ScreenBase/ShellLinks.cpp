#include "ScreenBase/ShellLinks.h"

#include "Network/VxServerSettings.h"

#include "foundation/Bundle.h"
#include "foundation/Paths.h"

#include <optional>

namespace ShellLinks {

std::filesystem::path path()
{
    return fnd::Paths::preferences() / "AppLinks.json";
}

std::string value(const char* key)
{
    // The user's file when there is one, else the one the app ships.
    auto file = std::filesystem::exists(path())
                    ? std::optional<std::filesystem::path>(path())
                    : fnd::Bundle::main().pathForResource("AppLinks", "json");
    const nlohmann::json links =
        file ? VxServerSettings::readObject(*file) : nlohmann::json::object();
    const auto it = links.find(key);
    if (it == links.end() || !it->is_string()) return "";
    return it->get<std::string>();
}

} // namespace ShellLinks
