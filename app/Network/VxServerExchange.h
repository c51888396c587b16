#pragma once

#include "foundation/Result.h"
#include "net/HttpTypes.h"
#include "net/TransferHandle.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>

// JSON as the server sees it: objects keep the order in which their entries were added.
using VxJson = nlohmann::ordered_json;
using VxHeaders = std::map<std::string, std::string>;

// Failure text of a reply without a "msg" text.
inline constexpr const char* kServerFailureText = "请求出错，稍后再试";

// A reply read by the rules of the reply object {"code", "data", "msg"}.
struct VxServerReply
{
    enum class Kind
    {
        Success,
        TransportError, // no reply, or one that is not text
        ParseError,     // the opened reply is not JSON
        Failure,        // any other code, or no object with an integer "code"
    };
    Kind kind = Kind::Failure;
    std::optional<VxJson> data;     // on success: "data", nothing when missing or null
    std::string failureText;        // otherwise
    std::optional<std::string> msg; // the reply's "msg" when it is non-empty text, also on success

    bool ok() const { return kind == Kind::Success; }
};

namespace VxServerExchange {

// Writes JSON as the server reads it: indented, one entry per line, UTF-8 (invalid bytes
// replaced).
std::string prettyJson(const VxJson& value);

// Sends the fields plus the common parameters as an enveloped "text/plain" POST through the
// default session, with the extra headers. The reply arrives on the main queue as text (in the
// character set it names, else ISO-8859-1) or as the failure text. An empty address fails at
// once with a clear text. The handle cancels the request.
net::TransferHandlePtr postEnveloped(const std::string& address, VxJson fields,
                                     const VxHeaders& headers,
                                     std::function<void(fnd::Result<std::string>)> onReply);

// The text of a reply sent with anyStatus: a reply of another status counts only when it opens
// as an envelope (so the server's own message reaches the user), else it fails with its status.
fnd::Result<std::string> replyText(const fnd::Result<net::HttpResponse>& reply);

// Opens a reply envelope text and judges it. A reply that decodes but is no object with an
// integer "code" is a failure with the generic text.
VxServerReply readReply(const fnd::Result<std::string>& replyText);

// Failure texts of an address that is not set and of a reply that is not text.
inline constexpr const char* kNoAddressText = "The server address is not set.";
inline constexpr const char* kNotTextText = "The reply is not readable text.";

} // namespace VxServerExchange
