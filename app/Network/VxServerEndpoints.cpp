#include "Network/VxServerEndpoints.h"

#include "Network/QltSecurity.h"
#include "Network/VxAESUtils.h"
#include "Network/VxServerExchange.h"
#include "Network/VxServerSettings.h"

#include "Common/VxTools.h"

#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "net/Url.h"

#include <optional>

namespace {

std::string preferredLocalization()
{
    const auto all = fnd::Bundle::main().preferredLocalizations();
    return all.empty() ? std::string("en") : all.front();
}

// The envelope of a compact JSON text, ready for a query value.
std::string envelopeParam(const VxJson& object)
{
    const auto envelope =
        QltSecurity::encryptJavaServerAes(object.dump(), VxServerSettings::envelopeKey());
    return envelope ? std::string(envelope->begin(), envelope->end()) : std::string();
}

// The address as it will be fetched, when it may be used: https, or plain http only to this
// computer (on the way to another one anybody could read and forge what the app and its server
// say). Decided on the scheme and host libcurl reads, however the text spells them.
std::optional<std::string> usableAddress(const std::string& text)
{
    const std::string file = VxServerSettings::path().filename().string();
    const auto url = net::Url::parse(text);
    if (!url || !url->isWeb()) {
        fnd::log("A server address in " + file +
                 " is not an http or https address: it is not used.");
        return std::nullopt;
    }
    if (!url->isSecure() && !url->isLoopback()) {
        fnd::log("A server address in " + file +
                 " uses plain http to another computer: it is not used. Give an https address "
                 "(plain http only to this computer).");
        return std::nullopt;
    }
    return url->text;
}

// The endpoint with "name=value[&…]" added to its query. libcurl's form of an address drops an
// empty query, so the parameters may have to bring the "?".
std::string withParameter(const std::string& endpoint, const std::string& part)
{
    return endpoint + (endpoint.find('?') == std::string::npos ? "?" : "&") + part;
}

} // namespace

std::string storedEndpoint(std::string_view role)
{
    return VxServerSettings::storedEndpoint(role).value_or("");
}

std::string decryptEndpointUrl(std::string_view envelope)
{
    const auto plain = VxAESUtils::decryptJavaServerAes(envelope, VxServerSettings::envelopeKey());
    if (!plain) return {};
    return usableAddress(std::string(plain->begin(), plain->end())).value_or("");
}

std::string endpointUrl(std::string_view role)
{
    const std::string stored = storedEndpoint(role);
    return stored.empty() ? std::string() : decryptEndpointUrl(stored);
}

std::string taskQueryUrl(const std::string& taskId, std::string_view taskEndpoint)
{
    const std::string endpoint = decryptEndpointUrl(taskEndpoint);
    if (endpoint.empty()) return {};
    return withParameter(endpoint, "vxParam=" + envelopeParam(VxJson{{"taskId", taskId}}));
}

std::string queryExtractTaskUrl(const std::string& taskId)
{
    return taskQueryUrl(taskId, storedEndpoint(VxEndpointRole::extractTaskQuery));
}

std::string savedExtractTaskUrl(const std::string& taskId)
{
    return taskQueryUrl(taskId, storedEndpoint(VxEndpointRole::extractSavedTask));
}

std::string musicTagsUrl(std::int64_t tagType)
{
    const bool china = VxTools::inChina();
    const std::string endpoint =
        endpointUrl(china ? VxEndpointRole::musicTagsChina : VxEndpointRole::musicTags);
    if (endpoint.empty()) return {};
    VxJson param = VxJson::object();
    param["regionalLanguage"] = VxTools::currentLanguage(preferredLocalization());
    return withParameter(endpoint,
                         "tagType=" + std::to_string(tagType) + "&vxParam=" + envelopeParam(param));
}

std::string musicSourceListUrl(std::int64_t tagId, std::int64_t page, std::int64_t size)
{
    const std::string endpoint = endpointUrl(VxTools::inChina() ? VxEndpointRole::musicSourcesChina
                                                                : VxEndpointRole::musicSources);
    if (endpoint.empty()) return {};
    VxJson param = VxJson::object();
    param["tagsId"] = std::to_string(tagId);
    param["page"] = std::to_string(page);
    param["size"] = std::to_string(size);
    return withParameter(endpoint, "vxParam=" + envelopeParam(param));
}
