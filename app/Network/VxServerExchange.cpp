/*
 * Sends encrypted POST requests to the server and turns the answers into judged results. Outgoing
 * fields gain the common parameters, become JSON text, are encrypted with the envelope key and
 * posted. The response goes through replyText, which yields either a body text or a failure text,
 * and that result is the input readReply expects: it decrypts the text and reads the code, message
 * and data. The key is asked from the settings at each of these steps, so both directions depend
 * on the same stored value.
 */
#include "Network/VxServerExchange.h"

#include "Network/QltSecurity.h"
#include "Network/VxAESUtils.h"
#include "Network/VxCommonParams.h"
#include "Network/VxServerSettings.h"

#include "foundation/Dispatch.h"
#include "net/HttpSession.h"
#include "net/JsonParse.h"

namespace VxServerExchange {
namespace {

const char* const notJsonText = "The data couldn’t be read because it isn’t in the correct format.";

} // namespace

std::string prettyJson(const VxJson& value)
{
    return value.dump(2, ' ', false, VxJson::error_handler_t::replace);
}

fnd::Result<std::string> replyText(const fnd::Result<net::HttpResponse>& r)
{
    if (!r) return fnd::Result<std::string>::failure(r.message());
    auto text = r->text();
    const bool success = r->statusCode >= 200 && r->statusCode < 300;
    // A 500 whose body decrypts goes on as text, while a 500 with a plain HTML page ends here with
    // its status text. The decryption is only a test: the text returned is still encrypted, and
    // readReply opens it again.
    if (!success &&
        (!text || !VxAESUtils::decryptJavaServerAes(*text, VxServerSettings::envelopeKey())))
        return fnd::Result<std::string>::failure(net::statusFailureText(r->statusCode));
    if (!text) return fnd::Result<std::string>::failure(kNotTextText);
    return std::move(*text);
}

net::TransferHandlePtr postEnveloped(const std::string& address, VxJson fields,
                                     const VxHeaders& headers,
                                     std::function<void(fnd::Result<std::string>)> onReply)
{
    if (address.empty()) {
        auto handle = std::make_shared<net::TransferHandle>();
        // Queued rather than called directly, so that on the main thread onReply runs after the
        // caller has received the handle, and a cancel made in between still changes the text.
        fnd::mainQueue().async([onReply, handle] {
            onReply(fnd::Result<std::string>::failure(handle->cancelled() ? net::kCancelledText
                                                                          : kNoAddressText));
        });
        return handle;
    }
    const std::string json = prettyJson(addCommonParams(std::move(fields)));
    const auto body = QltSecurity::encryptJavaServerAes(json, VxServerSettings::envelopeKey());
    net::HttpRequest request;
    request.url = address;
    request.method = "POST";
    for (const auto& [name, value] : headers)
        request.setHeader(name, value);
    request.setHeader("Content-Type", "text/plain");
    request.body = body ? std::string(body->begin(), body->end()) : std::string();
    // Counted from the encrypted bytes, so it must follow the body. When encryption yields
    // nothing, the body is empty and the length is 0.
    request.setHeader("Content-Length", std::to_string(request.body.size()));
    // A reply of another status is judged like any other when it holds an envelope, so the
    // server's own message reaches the user.
    request.anyStatus = true;
    return net::HttpSession::shared()->send(
        std::move(request), [onReply](fnd::Result<net::HttpResponse> r) { onReply(replyText(r)); });
}

VxServerReply readReply(const fnd::Result<std::string>& replyText)
{
    VxServerReply reply;
    if (!replyText) {
        reply.kind = VxServerReply::Kind::TransportError;
        reply.failureText = replyText.message();
        return reply;
    }
    // A text that does not decrypt becomes empty bytes, which are not valid JSON, so it ends as
    // ParseError below.
    const auto plain = VxAESUtils::decryptJavaServerAes(*replyText, VxServerSettings::envelopeKey())
                           .value_or(net::Bytes{});
    const VxJson object = net::parseJson<VxJson>(plain);
    if (object.is_discarded()) {
        reply.kind = VxServerReply::Kind::ParseError;
        reply.failureText = notJsonText;
        return reply;
    }
    const auto code = object.is_object() ? object.find("code") : object.end();
    // The kind stays at its default, Failure. A code written as the text "200" or as 200.0 is not
    // an integer and ends here too.
    if (object.empty() || code == object.end() || !code->is_number_integer()) {
        reply.failureText = kServerFailureText;
        return reply;
    }
    // An empty message says nothing: the failure then reads as the generic one.
    if (const auto msg = object.find("msg");
        msg != object.end() && msg->is_string() && !msg->get_ref<const std::string&>().empty())
        reply.msg = msg->get<std::string>();
    if (*code == 200) {
        reply.kind = VxServerReply::Kind::Success;
        const auto data = object.find("data");
        if (data != object.end() && !data->is_null()) reply.data = *data;
        return reply;
    }
    reply.failureText = reply.msg.value_or(kServerFailureText);
    return reply;
}

} // namespace VxServerExchange
