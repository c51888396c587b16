/*
 * Writes AppLinks.json into the preferences folder of whichever home is set at the time, so a test
 * puts its own home in place first; a second call replaces the earlier file whole.
 */
#pragma once

#include "foundation/Paths.h"

#include <filesystem>
#include <fstream>
#include <string>

// Writes the app's address settings into the current home's Preferences (test addresses only).
inline void writeAppLinks(const std::string& json =
                              R"({"appStorePage": "https://store.test/tembrix",
                                  "privacyPolicy": "https://pages.test/privacy.html",
                                  "termsOfService": "https://pages.test/terms.html",
                                  "helpChannelPage": "https://pages.test/help",
                                  "pellumoPage": "https://store.test/pellumo",
                                  "quorellPage": "https://store.test/quorell",
                                  "filingLookupPage": "https://filing.test/lookup",
                                  "filingNumber": "TEST-ICP-0001",
                                  "supportContact": "support@pages.test"})")
{
    // The stream does not make missing folders, so they come first; it closes within its
    // statement, leaving the file complete on return.
    std::filesystem::create_directories(fnd::Paths::preferences());
    std::ofstream(fnd::Paths::preferences() / "AppLinks.json") << json;
}
