#pragma once

#include "Network/VxServerExchange.h"

#include "net/HttpSession.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The client of the app's server outside the separation service: enveloped requests and file
// downloads. Main thread only; every callback arrives on the main queue, exactly once.
class VxHttpClient
{
public:
    using Success = std::function<void(const std::optional<VxJson>&)>;
    using Failure = std::function<void(const std::string&)>;
    using ReplyHandler =
        std::function<void(const fnd::Result<std::string>&, const Success&, const Failure&)>;
    using Progress = std::function<void(const net::TransferProgress&)>;
    // The destination path, or the failure text.
    using Completion = std::function<void(const fnd::Result<std::string>&)>;

    // Made on first use, never released.
    static const std::shared_ptr<VxHttpClient>& shared();

    // Puts a new session with a 3600-second request time-out in place of sessionManager().
    VxHttpClient();

    // Extra headers of every request and download of this instance.
    VxHeaders headerDic;

    // The class-wide download session (10-second time-out until the first instance is made).
    static std::shared_ptr<net::HttpSession> sessionManager();

    // Success receives "data" as an object, or nothing when it is missing or no object.
    void postForDictionary(const std::string& address, VxJson fields, Success success,
                           Failure failure);
    // Success receives "data" as a list of objects, or nothing when it is none.
    void postForList(const std::string& address, VxJson fields, Success success, Failure failure);
    // The enveloped request both share; the handler reads the reply text.
    void postEncrypted(const std::string& address, VxJson fields, Success success, Failure failure,
                       ReplyHandler handler);

    static void handleDictionaryReply(const fnd::Result<std::string>& reply, const Success& success,
                                      const Failure& failure);
    static void handleListReply(const fnd::Result<std::string>& reply, const Success& success,
                                const Failure& failure);

    // Downloads to the destination path through sessionManager(); the form fields go into the
    // query for GET and into an url-encoded body otherwise. The folder must exist; an existing
    // file is replaced only when the download succeeded.
    net::TransferHandlePtr download(const std::string& sourceUrl, const std::string& destinationPath,
                  const std::string& method, const VxJson& formFields, Progress progress,
                  Completion completion);
    // The same through the upload client's session.
    net::TransferHandlePtr downloadWithTransferSession(const std::string& sourceUrl,
                                     const std::string& destinationPath, const std::string& method,
                                     const VxJson& formFields, Progress progress,
                                     Completion completion);

private:
    net::TransferHandlePtr downloadThrough(const std::shared_ptr<net::HttpSession>& session,
                         const std::string& sourceUrl, const std::string& destinationPath,
                         const std::string& method, const VxJson& formFields, Progress progress,
                         Completion completion);
};
