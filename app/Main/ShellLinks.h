/*
 * Compile-time addresses, share text and event names; inline gives the constants one definition
 * however many sources include them.
 */
#pragma once

// Addresses and texts the shell's sharing and links use (configuration).
namespace ShellLinks {

inline constexpr const char* appStorePage = "https://tembrix.app/download";
inline constexpr const char* shareSubject = "Tembrix: audio editor, mixer and ringtone maker";
inline constexpr const char* helpChannelApp = "videochannel://tembrix";
inline constexpr const char* helpChannelWeb = "https://tembrix.app/help";
inline constexpr const char* privacyPolicy = "https://tembrix.app/privacy.html";
inline constexpr const char* termsOfService = "https://tembrix.app/terms.html";

// Two addresses of another app, each with the event name that goes with it. The constants below
// fill the fields by position, and as the types are alike, reordering them would swap values
// without a compile error.
struct SiblingApp
{
    const char* url;
    const char* storePage;
    const char* openedEvent;
    const char* storeEvent;
};
inline constexpr SiblingApp pellumo{"Pellumo://", "https://tembrix.app/apps/pellumo",
                                    "home_open_Pellumo", "home_to_appstore_Pellumo"};
inline constexpr SiblingApp quorell{"Quorell://", "https://tembrix.app/apps/quorell",
                                    "home_open_Quorell", "home_to_appstore_Quorell"};

} // namespace ShellLinks
