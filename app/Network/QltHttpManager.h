#pragma once

#include "Network/VxServerExchange.h"

#include "net/HttpSession.h"
#include "net/Reachability.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

// The older request manager: base parameters of its own and an enveloped POST over the
// default session. Main thread.
namespace QltHttpManager {

// Sets "appCode", "versionType", "version", "platform", "timestamp" and "deviceId".
void addBaseApiParams(VxJson& params);
// Enveloped POST of the fields ("application/json", 10-second time-out). Success receives the
// opened reply object, or nothing when it is not JSON; failed receives the error text.
void postEncryptDataithUrl(const std::string& url, VxJson params,
                           std::function<void(const std::optional<VxJson>&)> success,
                           std::function<void(const std::string&)> failed);
// Whether the machine reaches a network.
bool netWorkConneted();
// 0 undetermined, 1 WiFi (or another local network), 2 not reachable, 3 cellular.
int netWorkStatus();
std::string getNowTimeStamp();
// A new session: 10-second time-out, replies only of the accepted content types.
std::shared_ptr<net::HttpSession> getHttpManagerNeeNSLogin(bool unused);
std::shared_ptr<net::HttpSession> getHttpManager();
std::shared_ptr<net::HttpSession> test(bool unused);
// Has no effect: a new manager has no transfers to cancel.
void cancleAllRequest();

} // namespace QltHttpManager

// A reply record; nothing in the app makes one.
struct ResBase
{
    std::optional<std::int64_t> code;
    std::optional<std::string> msg;
    std::map<std::string, std::string> data;
};

// A network-status monitor and a host name; nothing in the app uses it.
struct RwdNetworkReachable
{
    std::shared_ptr<net::Reachability> reacability;
    std::optional<std::string> hostName;
};
