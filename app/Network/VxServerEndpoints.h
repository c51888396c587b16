#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Server endpoints by role. Each is stored in the settings file as an envelope text and opened
// only when used; nothing is cached. An endpoint that is not set opens to the empty address,
// which the clients refuse with a clear failure.
namespace VxEndpointRole {
inline constexpr std::string_view debugLog = "debugLog";
inline constexpr std::string_view feedback = "feedback";
inline constexpr std::string_view messagePoll = "messagePoll";
inline constexpr std::string_view separationTwoStems = "separationTwoStems";
inline constexpr std::string_view separationSixStems = "separationSixStems";
inline constexpr std::string_view extractTaskQuery = "extractTaskQuery";
inline constexpr std::string_view extractSavedTask = "extractSavedTask";
inline constexpr std::string_view musicTags = "musicTags";
inline constexpr std::string_view musicTagsChina = "musicTagsChina";
inline constexpr std::string_view musicSources = "musicSources";
inline constexpr std::string_view musicSourcesChina = "musicSourcesChina";
// Link parsing has one endpoint per kind of link: "linkParse." + the kind.
inline constexpr std::string_view linkParsePrefix = "linkParse.";
} // namespace VxEndpointRole

// The stored envelope text of a role; empty when not set.
std::string storedEndpoint(std::string_view role);
// Opens an envelope text to an address (UTF-8), in the normal form libcurl fetches; the empty
// address when it does not open or may not be used: only https, and plain http to this computer.
std::string decryptEndpointUrl(std::string_view envelope);
// decryptEndpointUrl of the stored endpoint.
std::string endpointUrl(std::string_view role);

// The query parameters below follow the endpoint's own, after "?" when it has none.
// endpoint + "&vxParam=" + the envelope of {"taskId": id}; empty when the endpoint is.
std::string taskQueryUrl(const std::string& taskId, std::string_view taskEndpoint);
std::string queryExtractTaskUrl(const std::string& taskId);
std::string savedExtractTaskUrl(const std::string& taskId);

// The China variant when the device's region is "CN" or the app runs in Chinese.
// endpoint + "&tagType=" + type + "&vxParam=" + the envelope of {"regionalLanguage": lang}.
std::string musicTagsUrl(std::int64_t tagType);
// endpoint + "&vxParam=" + the envelope of {"tagsId", "page", "size"} (texts, in this order).
std::string musicSourceListUrl(std::int64_t tagId, std::int64_t page, std::int64_t size);
