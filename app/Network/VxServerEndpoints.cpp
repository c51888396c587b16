#include "Network/VxServerEndpoints.h"

#include "Network/QltSecurity.h"
#include "Network/VxAESUtils.h"
#include "Network/VxServerExchange.h"
#include "Network/VxServerSettings.h"

#include "Common/VxTools.h"

#include "foundation/Bundle.h"
#include "foundation/Log.h"

#include <algorithm>
#include <cctype>

namespace {

std::string preferredLocalization()
{
    const auto all = fnd::Bundle::main().preferredLocalizations();
    return all.empty() ? std::string("en") : all.front();
}

bool useChinaVariant()
{
    if (auto region = VxTools::getCountryCode()) {
        std::transform(region->begin(), region->end(), region->begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (*region == "CN") return true;
    }
    return VxTools::currentLanguage(preferredLocalization()) == "cn";
}

// The envelope of a compact JSON text, ready for a query value.
std::string envelopeParam(const VxJson& object)
{
    const auto envelope =
        QltSecurity::encryptJavaServerAes(object.dump(), VxServerSettings::envelopeKey());
    return envelope ? std::string(envelope->begin(), envelope->end()) : std::string();
}

// A plain http address reaches a host other than this computer: anyone on the way could read
// and forge what the app and its server say.
bool plainHttpToAnotherHost(const std::string& url)
{
    if (url.size() < 7) return false;
    std::string scheme = url.substr(0, 7);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http://") return false;
    std::string rest = url.substr(7);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    rest = rest.substr(rest.find('@') == std::string::npos ? 0 : rest.find('@') + 1);
    if (rest.empty()) return true;
    std::string host = rest.front() == '[' ? rest.substr(0, rest.find(']') + 1)
                                           : rest.substr(0, rest.find(':'));
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool ipv4 = host.find_first_not_of("0123456789.") == std::string::npos;
    const bool loopback =
        host == "localhost" || host == "[::1]" || (ipv4 && host.rfind("127.", 0) == 0);
    return !loopback;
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
    std::string url(plain->begin(), plain->end());
    if (plainHttpToAnotherHost(url)) {
        fnd::log("A server address in " + VxServerSettings::path().filename().string() +
                 " uses plain http to another computer: it is not used. Give an https address "
                 "(plain http only to this computer).");
        return {};
    }
    return url;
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
    return endpoint + "&vxParam=" + envelopeParam(VxJson{{"taskId", taskId}});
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
    const bool china = useChinaVariant();
    const std::string endpoint =
        endpointUrl(china ? VxEndpointRole::musicTagsChina : VxEndpointRole::musicTags);
    if (endpoint.empty()) return {};
    VxJson param = VxJson::object();
    param["regionalLanguage"] = VxTools::currentLanguage(preferredLocalization());
    return endpoint + "&tagType=" + std::to_string(tagType) + "&vxParam=" + envelopeParam(param);
}

std::string musicSourceListUrl(std::int64_t tagId, std::int64_t page, std::int64_t size)
{
    const std::string endpoint = endpointUrl(useChinaVariant() ? VxEndpointRole::musicSourcesChina
                                                               : VxEndpointRole::musicSources);
    if (endpoint.empty()) return {};
    VxJson param = VxJson::object();
    param["tagsId"] = std::to_string(tagId);
    param["page"] = std::to_string(page);
    param["size"] = std::to_string(size);
    return endpoint + "&vxParam=" + envelopeParam(param);
}
