#include "Network/VxDebugToServerLog.h"

#include "Network/VxCommonParams.h"
#include "Network/VxServerEndpoints.h"

#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "net/HttpSession.h"

namespace VxDebugToServerLog {

void postLog(const std::string& tag, const std::string& text)
{
    VxJson record = VxJson::object();
    record["tag"] = tag;
    record["log_info"] = text;
    postJson(endpointUrl(VxEndpointRole::debugLog), "POST", std::move(record));
}

// The method is not used: a log record is always posted.
void postJson(const std::string& address, const std::string& /*method*/, VxJson fields)
{
    if (address.empty()) {
        fnd::mainQueue().async(
            [] { fnd::log(std::string("error == ") + VxServerExchange::kNoAddressText); });
        return;
    }
    net::HttpRequest request;
    request.url = address;
    request.method = "POST";
    request.body = VxServerExchange::prettyJson(addLogParams(std::move(fields)));
    request.setHeader("Content-Length", std::to_string(request.body.size()));
    request.setHeader("Content-Type", "application/json");
    net::HttpSession::shared()->send(std::move(request), [](fnd::Result<net::HttpResponse> r) {
        if (!r) return fnd::log("error == " + r.message());
        const auto value = r->json();
        if (!value) return fnd::log("error == " + value.message());
        fnd::log("value == " + value->dump());
    });
}

} // namespace VxDebugToServerLog
