#include "Network/QltHttpManager.h"

#include "Network/QltSecurity.h"
#include "Network/VxAESUtils.h"
#include "Network/VxHostDescription.h"
#include "Network/VxServerSettings.h"

#include "foundation/Log.h"
#include "net/JsonParse.h"

namespace QltHttpManager {
namespace {

const std::vector<std::string> acceptedContentTypes = {"application/json",
                                                       "text/html",
                                                       "text/html; charset=utf-8",
                                                       "text/json",
                                                       "text/plain",
                                                       "text/javascript",
                                                       "text/xml",
                                                       "image/*",
                                                       "application/zip",
                                                       "application/json;charset=UTF-8",
                                                       "multipart/form-data"};

} // namespace

void addBaseApiParams(VxJson& params)
{
    if (!params.is_object()) params = VxJson::object();
    params["appCode"] = "Harmvale";
    params["versionType"] = "13";
    params["version"] = "1.0";
    params["platform"] = VxHostDescription::platform();
    params["timestamp"] = getNowTimeStamp();
    params["deviceId"] = "278089496464";
}

void postEncryptDataithUrl(const std::string& url, VxJson params,
                           std::function<void(const std::optional<VxJson>&)> success,
                           std::function<void(const std::string&)> failed)
{
    addBaseApiParams(params);
    const std::string key = VxServerSettings::envelopeKey();
    const auto body = QltSecurity::encryptJavaServerAes(VxServerExchange::prettyJson(params), key);
    net::HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.timeout = 10;
    request.body = body ? std::string(body->begin(), body->end()) : std::string();
    request.setHeader("Content-Length", std::to_string(request.body.size()));
    request.setHeader("Content-Type", "application/json");
    net::HttpSession::shared()->send(std::move(request), [success, failed,
                                                          key](fnd::Result<net::HttpResponse> r) {
        if (!r) return failed(r.message());
        const auto plain = QltSecurity::decryptJavaServerAes(r->body, key).value_or(net::Bytes{});
        VxJson object = net::parseJson<VxJson>(plain);
        if (object.is_discarded()) {
            fnd::log("data == (null)");
            return success(std::nullopt);
        }
        fnd::log("data == " + object.dump());
        success(object);
    });
}

bool netWorkConneted()
{
    const int status = netWorkStatus();
    return status == 1 || status == 3;
}

int netWorkStatus()
{
    return QltSecurity::netWorkStatus();
}

std::string getNowTimeStamp()
{
    return VxAESUtils::getNowTimeStamp();
}

std::shared_ptr<net::HttpSession> getHttpManagerNeeNSLogin(bool /*unused*/)
{
    return getHttpManager();
}

std::shared_ptr<net::HttpSession> getHttpManager()
{
    auto configuration = net::SessionConfiguration::withRequestTimeout(10);
    configuration.acceptableContentTypes = acceptedContentTypes;
    return std::make_shared<net::HttpSession>(configuration);
}

std::shared_ptr<net::HttpSession> test(bool /*unused*/)
{
    return getHttpManager();
}

void cancleAllRequest() {}

} // namespace QltHttpManager
