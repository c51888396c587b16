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
    for (const auto& [role, url] : endpoints) settings["endpoints"][role] = fake::envelopeEncrypt(url);
    std::ofstream(VxServerSettings::path()) << settings.dump();
}

// Sets the locale the region code is read from, for the length of a test.
class ScopedLocale
{
public:
    explicit ScopedLocale(const char* locale)
    {
        if (const char* v = std::getenv("LC_ALL")) saved = v;
        setenv("LC_ALL", locale, 1);
    }
    ~ScopedLocale()
    {
        if (saved)
            setenv("LC_ALL", saved->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    std::optional<std::string> saved;
};
