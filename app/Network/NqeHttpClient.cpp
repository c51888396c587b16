#include "Network/NqeHttpClient.h"

#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "foundation/Singleton.h"

#include <sstream>

namespace {

std::shared_ptr<net::HttpSession>& classSession()
{
    static auto* session = new std::shared_ptr<net::HttpSession>(
        std::make_shared<net::HttpSession>(net::SessionConfiguration::withRequestTimeout(180)));
    return *session;
}

// The last component of a name, refusing "", "." and "..": a name from outside never leaves
// Documents.
std::optional<std::string> plainFileName(const std::string& name)
{
    const std::string plain = std::filesystem::path(name).filename().string();
    if (plain.empty() || plain == "." || plain == "..") return std::nullopt;
    return plain;
}

} // namespace

const std::shared_ptr<NqeHttpClient>& NqeHttpClient::shared()
{
    return fnd::sharedInstance<NqeHttpClient>();
}

NqeHttpClient::NqeHttpClient()
{
    classSession() =
        std::make_shared<net::HttpSession>(net::SessionConfiguration::withRequestTimeout(3600));
}

std::shared_ptr<net::HttpSession> NqeHttpClient::sessionManager()
{
    return classSession();
}

void NqeHttpClient::appendUploadFormParts(net::MultipartForm& form, const std::string& filePath,
                                          const std::string& imageType, const std::string& appId)
{
    form.addFile("file", filePath, std::filesystem::path(filePath).filename().string(),
                 "video/mp4");
    form.addData("imageType", imageType);
    form.addData("appId", appId);
}

void NqeHttpClient::reportUploadProgress(const net::TransferProgress& progress,
                                         const std::function<void(double)>& callback)
{
    const double fraction = progress.fraction();
    if (callback) callback(fraction);
    std::ostringstream line;
    line << "Upload Progress: " << fraction;
    fnd::log(line.str());
}

net::TransferHandlePtr
NqeHttpClient::postEncrypted(const std::string& address, VxJson fields,
                             std::function<void(const std::optional<VxJson>&)> success,
                             std::function<void(const std::string&)> failure)
{
    return VxServerExchange::postEnveloped(address, std::move(fields), headerDic,
                                           [success, failure](fnd::Result<std::string> reply) {
                                               handleReply(reply, success, failure);
                                           });
}

void NqeHttpClient::handleReply(const fnd::Result<std::string>& replyText,
                                const std::function<void(const std::optional<VxJson>&)>& success,
                                const std::function<void(const std::string&)>& failure)
{
    const VxServerReply reply = VxServerExchange::readReply(replyText);
    if (reply.kind == VxServerReply::Kind::TransportError)
        fnd::log("error == " + reply.failureText);
    if (reply.kind == VxServerReply::Kind::ParseError) fnd::log("error== " + reply.failureText);
    if (reply.ok())
        success(reply.data);
    else
        failure(reply.failureText);
}

net::TransferHandlePtr NqeHttpClient::upload(const std::string& address, const VxHeaders& headers,
                                             net::MultipartForm form,
                                             std::function<void(double)> progress,
                                             std::function<void(fnd::Result<std::string>)> onReply)
{
    net::HttpRequest request;
    request.url = address;
    request.method = "POST";
    for (const auto& [name, value] : headers)
        request.setHeader(name, value);
    request.anyStatus = true;
    return sessionManager()->upload(
        std::move(request), std::move(form),
        [progress](const net::TransferProgress& p) { reportUploadProgress(p, progress); },
        [onReply](fnd::Result<net::HttpResponse> r) { onReply(VxServerExchange::replyText(r)); });
}

net::TransferHandlePtr
NqeHttpClient::downloadToDocuments(const std::string& address, const std::string& fileName,
                                   std::function<void(const std::string&)> success,
                                   std::function<void(const std::string&)> failure,
                                   std::function<void(const net::TransferProgress&)> progress)
{
    auto failed = [failure] {
        fnd::log("failed");
        failure("failed");
    };
    const auto name = plainFileName(fileName);
    if (!name) {
        fnd::mainQueue().async(failed);
        return std::make_shared<net::TransferHandle>();
    }
    net::HttpRequest request;
    request.url = address;
    return net::HttpSession::shared()->download(
        std::move(request), fnd::Paths::documents() / *name, std::move(progress),
        [success, failed](fnd::Result<std::filesystem::path> r) {
            if (r)
                success(r->string());
            else
                failed();
        });
}
