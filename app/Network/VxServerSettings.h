#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Settings of the server client, read from "ServerSettings.json" in the app's Preferences
// folder on every use: the envelope key and vector (when absent, the defaults shipped among the
// app's resources in "ServerDefaults.json") and the server endpoints, stored as envelope texts
// under "endpoints" by role. There are no default endpoints. None of these values is ever written
// to the console.
//
//   {"envelopeKey": "...", "envelopeIv": "...", "endpoints": {"feedback": "<envelope>", ...}}
namespace VxServerSettings {

std::filesystem::path path();

// A JSON object file; an empty object when it is absent or unreadable. The parser's message is
// never printed: it may quote the file's content.
nlohmann::json readObject(const std::filesystem::path& file);

std::string envelopeKey();
std::string envelopeIv();

// The customer-service account shown to users in China ("customerServiceAccount").
std::string customerServiceAccount();

// The app's id at the separation service ("separationAppId"); empty when not set.
std::string separationAppId();

// The stored envelope text of an endpoint; nothing when the settings have none for the role.
std::optional<std::string> storedEndpoint(std::string_view role);

} // namespace VxServerSettings
