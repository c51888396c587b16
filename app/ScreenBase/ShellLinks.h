#pragma once

#include <filesystem>
#include <string>

// Addresses and texts the shell's pages open, read on every use from "AppLinks.json" in the
// app's Preferences folder when it exists, else from the one the app ships. One the file does
// not give is empty, and whatever would open it does nothing.
//
//   {"appStorePage": "https://...", "privacyPolicy": "https://...", "termsOfService": "...",
//    "helpChannelPage": "...", "pellumoPage": "...", "quorellPage": "...",
//    "filingLookupPage": "...", "filingNumber": "...", "supportContact": "...",
//    "ringtoneAppPage": "..."}
namespace ShellLinks {

std::filesystem::path path();
// The text stored under `key`, or empty.
std::string value(const char* key);

inline constexpr const char* shareSubject = "Tembrix: audio editor, mixer and ringtone maker";
inline constexpr const char* helpChannelApp = "videochannel://tembrix";

inline std::string appStorePage()
{
    return value("appStorePage");
}
inline std::string privacyPolicy()
{
    return value("privacyPolicy");
}
inline std::string termsOfService()
{
    return value("termsOfService");
}
inline std::string helpChannelPage()
{
    return value("helpChannelPage");
}
inline std::string filingLookupPage()
{
    return value("filingLookupPage");
}
inline std::string filingNumber()
{
    return value("filingNumber");
}
inline std::string supportContact()
{
    return value("supportContact");
}
// The store page of the app that turns a ringtone project into a ringtone.
inline std::string ringtoneAppPage()
{
    return value("ringtoneAppPage");
}

struct SiblingApp
{
    const char* url;
    const char* pageKey; // the key of its store page in the file
    const char* openedEvent;
    const char* storeEvent;
};
inline constexpr SiblingApp pellumo{"Pellumo://", "pellumoPage", "home_open_Pellumo",
                                    "home_to_appstore_Pellumo"};
inline constexpr SiblingApp quorell{"Quorell://", "quorellPage", "home_open_Quorell",
                                    "home_to_appstore_Quorell"};

} // namespace ShellLinks
