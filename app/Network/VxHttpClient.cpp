/*
 * Sends enveloped requests and file downloads for the app's server and turns each outcome into a
 * call of the caller's functions. The postFor methods differ only in the reply handler they give
 * to postEncrypted, and that handler checks the shape of "data". Both download methods end in
 * downloadThrough and differ only in the session they use. The session behind sessionManager() is
 * shared by the whole class and replaced by the constructor, so making an instance changes it for
 * every other instance too.
 */
#include "Network/VxHttpClient.h"

#include "Network/EnvelopeCodec.h"
#include "Network/NqeHttpClient.h"

#include "foundation/Singleton.h"

#include <algorithm>

namespace {

std::shared_ptr<net::HttpSession>& classSession()
{
    // The holder is allocated once and never deleted, so it stays valid while other static objects
    // are destroyed at exit. Returning a reference lets the constructor swap the session inside
    // it.
    static auto* session = new std::shared_ptr<net::HttpSession>(
        std::make_shared<net::HttpSession>(net::SessionConfiguration::withRequestTimeout(10)));
    return *session;
}

// An empty array passes, since all_of is true for no items: the caller then gets an empty list
// rather than nothing.
bool isListOfObjects(const VxJson& v)
{
    return v.is_array() &&
           std::all_of(v.begin(), v.end(), [](const VxJson& item) { return item.is_object(); });
}

// Calls exactly one of the two functions. A failed reply goes to failure with its text. A good
// reply whose "data" is missing or has another shape still counts as success, but with nullopt: a
// list given to the dictionary handler ends that way.
void handleReplyOfShape(const fnd::Result<std::string>& replyText,
                        const VxHttpClient::Success& success, const VxHttpClient::Failure& failure,
                        bool (*wanted)(const VxJson&))
{
    const VxServerReply reply = VxServerExchange::readReply(replyText);
    if (!reply.ok()) return failure(reply.failureText);
    if (reply.data && wanted(*reply.data))
        success(reply.data);
    else
        success(std::nullopt);
}

// key=value pairs joined with "&", both percent-encoded; texts as they are, other values as
// their JSON text.
std::string formEncoded(const VxJson& fields)
{
    std::string out;
    if (!fields.is_object()) return out;
    for (const auto& [key, value] : fields.items()) {
        if (!out.empty()) out += '&';
        // dump() would put quotes around a text, so texts are taken directly. Null becomes an
        // empty value: {"a": "x", "n": 5, "z": null} gives a=x&n=5&z=.
        const std::string text = value.is_string() ? value.get<std::string>()
                                 : value.is_null() ? std::string()
                                                   : value.dump();
        out += EnvelopeCodec::percentEncode(key) + '=' + EnvelopeCodec::percentEncode(text);
    }
    return out;
}

} // namespace

const std::shared_ptr<VxHttpClient>& VxHttpClient::shared()
{
    return fnd::sharedInstance<VxHttpClient>();
}

VxHttpClient::VxHttpClient()
{
    // Runs for each new instance, not just the shared one. A session pointer fetched from
    // sessionManager() before this still refers to the earlier session.
    classSession() =
        std::make_shared<net::HttpSession>(net::SessionConfiguration::withRequestTimeout(3600));
}

std::shared_ptr<net::HttpSession> VxHttpClient::sessionManager()
{
    return classSession();
}

void VxHttpClient::postForDictionary(const std::string& address, VxJson fields, Success success,
                                     Failure failure)
{
    postEncrypted(address, std::move(fields), std::move(success), std::move(failure),
                  handleDictionaryReply);
}

void VxHttpClient::postForList(const std::string& address, VxJson fields, Success success,
                               Failure failure)
{
    postEncrypted(address, std::move(fields), std::move(success), std::move(failure),
                  handleListReply);
}

void VxHttpClient::postEncrypted(const std::string& address, VxJson fields, Success success,
                                 Failure failure, ReplyHandler handler)
{
    // The callback holds copies of the three functions and not this object, so it doesn't depend
    // on the client still existing when the reply comes.
    VxServerExchange::postEnveloped(address, std::move(fields), headerDic,
                                    [success, failure, handler](fnd::Result<std::string> reply) {
                                        handler(reply, success, failure);
                                    });
}

void VxHttpClient::handleDictionaryReply(const fnd::Result<std::string>& reply,
                                         const Success& success, const Failure& failure)
{
    handleReplyOfShape(reply, success, failure, [](const VxJson& v) { return v.is_object(); });
}

void VxHttpClient::handleListReply(const fnd::Result<std::string>& reply, const Success& success,
                                   const Failure& failure)
{
    handleReplyOfShape(reply, success, failure, isListOfObjects);
}

net::TransferHandlePtr VxHttpClient::download(const std::string& sourceUrl, const std::string& destinationPath,
                            const std::string& method, const VxJson& formFields, Progress progress,
                            Completion completion)
{
    return downloadThrough(sessionManager(), sourceUrl, destinationPath, method, formFields,
                    std::move(progress), std::move(completion));
}

net::TransferHandlePtr VxHttpClient::downloadWithTransferSession(const std::string& sourceUrl,
                                               const std::string& destinationPath,
                                               const std::string& method, const VxJson& formFields,
                                               Progress progress, Completion completion)
{
    // This session belongs to NqeHttpClient, so the time-outs set in this class don't apply to it.
    return downloadThrough(NqeHttpClient::sessionManager(), sourceUrl, destinationPath, method, formFields,
                    std::move(progress), std::move(completion));
}

// Builds the request in a fixed order: headerDic first, then the form fields, because the content
// type default depends on which headers are already there. The completion is called without a
// check, so it must not be empty.
net::TransferHandlePtr VxHttpClient::downloadThrough(const std::shared_ptr<net::HttpSession>& session,
                                   const std::string& sourceUrl, const std::string& destinationPath,
                                   const std::string& method, const VxJson& formFields,
                                   Progress progress, Completion completion)
{
    net::HttpRequest request;
    request.url = sourceUrl;
    request.method = method;
    for (const auto& [name, value] : headerDic)
        request.setHeader(name, value);
    const std::string form = formEncoded(formFields);
    // The method is compared exactly, so it has to be given in upper case for the fields to go
    // into the query. With fields b=2, an address ending in /f becomes /f?b=2, and one ending in
    // /f?a=1 becomes /f?a=1&b=2. With no fields the address stays as it is.
    if (method == "GET" || method == "HEAD") {
        if (!form.empty())
            request.url += (request.url.find('?') == std::string::npos ? '?' : '&') + form;
    } else {
        request.body = form;
        // A content type that came from headerDic is kept; the form type is added only when there
        // is none.
        const bool typed =
            std::any_of(request.headers.begin(), request.headers.end(), [](const net::Header& h) {
                return net::sameHeaderName(h.first, "Content-Type");
            });
        if (!typed) request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    }
    // The session reports a filesystem path while callers expect a text, so a success is converted
    // and a failure is rebuilt with the same message.
    return session->download(std::move(request), destinationPath, std::move(progress),
                      [completion](fnd::Result<std::filesystem::path> r) {
                          if (r)
                              completion(r->string());
                          else
                              completion(fnd::Result<std::string>::failure(r.message()));
                      });
}
