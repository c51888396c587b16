#pragma once

#include "Network/VxServerSettings.h"
#include "support/net/FakeServer.h"

#include "foundation/RunLoop.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

// Pumps the main run loop until the condition holds (bounded).
inline bool pumpUntil(const std::function<bool()>& done)
{
    return fnd::RunLoop::main().runUntil(done, 30);
}

// Lets already-queued callbacks run, to show that nothing more arrives.
inline void pumpBriefly()
{
    fnd::RunLoop::main().runUntil([] { return false; }, 0.02);
}

// Writes the settings file with the endpoints, each stored as an envelope text.
inline void writeEndpoints(const std::map<std::string, std::string>& endpoints)
{
    nlohmann::json settings;
    settings["endpoints"] = nlohmann::json::object();
    for (const auto& [role, url] : endpoints)
        settings["endpoints"][role] = fake::envelopeEncrypt(url);
    std::ofstream(VxServerSettings::path()) << settings.dump();
}

// Sets an environment variable for the length of a test: LC_ALL by default, from which the
// region code and the preferred localization are read.
class ScopedLocale
{
public:
    explicit ScopedLocale(const char* value, const char* variable = "LC_ALL") : name(variable)
    {
        if (const char* v = std::getenv(variable)) saved = v;
        setenv(variable, value, 1);
    }
    ~ScopedLocale()
    {
        if (saved)
            setenv(name.c_str(), saved->c_str(), 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::string name;
    std::optional<std::string> saved;
};

// The separation service on the fake server: its four endpoints ("/two", "/six", "/query",
// "/saved") and an app id.
inline void writeSeparationSettings(const fake::Server& server)
{
    nlohmann::json settings;
    settings["separationAppId"] = "4711";
    for (const auto& [role, path] :
         std::map<std::string, std::string>{{"separationTwoStems", "/two"},
                                            {"separationSixStems", "/six"},
                                            {"extractTaskQuery", "/query?v=1"},
                                            {"extractSavedTask", "/saved?v=1"}})
        settings["endpoints"][role] = fake::envelopeEncrypt(server.url(path));
    std::ofstream(VxServerSettings::path()) << settings.dump();
}
