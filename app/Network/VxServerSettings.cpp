/*
 * Looks up the server client's settings in two JSON files: the user's file, opened again for each
 * lookup, and the shipped defaults, loaded once. Most lookups try the first and fall back to the
 * second, while the separation id and the endpoints come from the user's file alone.
 */
#include "Network/VxServerSettings.h"

#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "net/JsonParse.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace VxServerSettings {
namespace {

nlohmann::json load()
{
    return readObject(path());
}

// The defaults shipped among the app's resources ("ServerDefaults.json").
const nlohmann::json& defaults()
{
    // Loaded at the first call and kept for the life of the process, so a missing resource is
    // logged once and then acts as an empty object.
    static const nlohmann::json values = [] {
        const auto file = fnd::Bundle::main().pathForResource("ServerDefaults", "json");
        if (!file) fnd::log("ServerDefaults.json is missing from the app's resources");
        return file ? readObject(*file) : nlohmann::json::object();
    }();
    return values;
}

std::optional<std::string> textOf(const nlohmann::json& settings, const char* key)
{
    const auto it = settings.find(key);
    // A value of another type, such as a number, counts as absent and lets the caller fall back.
    if (it == settings.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The user's setting, else the shipped default, else empty.
std::string setting(const char* key)
{
    // A text that is present but empty still wins over the default; storedEndpoint, by contrast,
    // treats an empty text as not set.
    if (auto text = textOf(load(), key)) return *text;
    return textOf(defaults(), key).value_or("");
}

} // namespace

nlohmann::json readObject(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return nlohmann::json::object();
    std::ostringstream text;
    text << in.rdbuf();
    nlohmann::json settings = net::parseJson(text.str());
    // An array, a bare value or text that failed to parse is refused here, so callers can search
    // the result without checking its type.
    if (settings.is_object()) return settings;
    fnd::log(file.filename().string() + " is not a JSON object; it is ignored");
    return nlohmann::json::object();
}

std::filesystem::path path()
{
    return fnd::Paths::preferences() / "ServerSettings.json";
}

std::string envelopeKey()
{
    return setting("envelopeKey");
}

std::string customerServiceAccount()
{
    return setting("customerServiceAccount");
}

std::string separationAppId()
{
    return textOf(load(), "separationAppId").value_or("");
}

std::string envelopeIv()
{
    return setting("envelopeIv");
}

std::optional<std::string> storedEndpoint(std::string_view role)
{
    // Held in a local because the iterators below point into it.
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
