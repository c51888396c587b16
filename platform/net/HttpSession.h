#pragma once

#include "net/HttpStream.h"
#include "net/HttpTypes.h"
#include "net/TransferHandle.h"

#include <functional>
#include <memory>

namespace net {

using ProgressHandler = std::function<void(const TransferProgress&)>;

// A set of transfer settings through which requests, uploads and downloads run off the main
// thread. Progress and completions arrive on the main queue; every completion exactly once.
// A reply whose status is not 2xx is a failure. Transfers keep running when the session that
// started them is released.
class HttpSession
{
public:
    explicit HttpSession(SessionConfiguration configuration = {});

    // The default session: 60-second request time-out. Made on first use, never released.
    static const std::shared_ptr<HttpSession>& shared();

    const SessionConfiguration& configuration() const { return config; }

    // Each transfer returns the handle that cancels it.
    // The reply with its body in memory.
    TransferHandlePtr send(HttpRequest request,
                           std::function<void(fnd::Result<HttpResponse>)> completion);
    // The form is the request body; progress counts the bytes sent.
    TransferHandlePtr upload(HttpRequest request, MultipartForm form, ProgressHandler progress,
                             std::function<void(fnd::Result<HttpResponse>)> completion);
    // The body goes to a temporary file beside the destination, renamed over it on success; on
    // failure an existing destination stays as it was. The folder must exist. Progress counts
    // the bytes received (total -1 while unknown).
    TransferHandlePtr download(HttpRequest request, std::filesystem::path destination,
                               ProgressHandler progress,
                               std::function<void(fnd::Result<std::filesystem::path>)> completion);

    // A GET whose body is handed to `chunk` piece by piece as it arrives, and `ended` runs
    // once at the end (the reply without its body, or the failure); both on the transfer
    // thread, not the main queue. A status outside 2xx fails before any chunk. The session's
    // time-outs apply while bytes are awaited, not while the consumer holds the transfer.
    std::shared_ptr<HttpStream> stream(HttpRequest request, HttpStream::ChunkHandler chunk,
                                       std::function<void(fnd::Result<HttpResponse>)> ended);

private:
    SessionConfiguration config;
};

} // namespace net
