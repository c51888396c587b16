#include "Network/VxServerSettings.h"

#include "foundation/Log.h"
#include "foundation/Paths.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace VxServerSettings {
namespace {

const char* const defaultKey = "Q#KWM%PR2ZT*XN!H";
const char* const defaultIv = "7392815046271839";

// The settings object; an empty object when the file is absent or unreadable. The parser's
// message is never printed: it may quote the file's content.
nlohmann::json load()
{
    std::ifstream in(path(), std::ios::binary);
    if (!in) return nlohmann::json::object();
    std::ostringstream text;
    text << in.rdbuf();
    nlohmann::json settings = nlohmann::json::parse(text.str(), nullptr, false);
    if (settings.is_object()) return settings;
    fnd::log("ServerSettings.json is not a JSON object; using the built-in settings");
    return nlohmann::json::object();
}

std::string textOr(const nlohmann::json& settings, const char* key, const char* fallback)
{
    const auto it = settings.find(key);
    return it != settings.end() && it->is_string() ? it->get<std::string>() : fallback;
}

} // namespace

std::filesystem::path path()
{
    return fnd::Paths::preferences() / "ServerSettings.json";
}

std::string envelopeKey()
{
    return textOr(load(), "envelopeKey", defaultKey);
}

std::string envelopeIv()
{
    return textOr(load(), "envelopeIv", defaultIv);
}

std::optional<std::string> storedEndpoint(std::string_view role)
{
    const nlohmann::json settings = load();
    const auto endpoints = settings.find("endpoints");
    if (endpoints != settings.end() && endpoints->is_object()) {
        const auto it = endpoints->find(std::string(role));
        if (it != endpoints->end() && it->is_string() && !it->get<std::string>().empty())
            return it->get<std::string>();
    }
    fnd::log("Server endpoint \"" + std::string(role) + "\" is not set in " + path().string());
    return std::nullopt;
}

} // namespace VxServerSettings
