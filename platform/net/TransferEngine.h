#pragma once

#include "net/HttpStream.h"
#include "net/HttpTypes.h"
#include "net/TransferHandle.h"

#include <functional>
#include <memory>

namespace net {

enum class TransferKind
{
    Data,     // the reply body is kept in memory
    Upload,   // the request body is the multipart form
    Download, // the reply body goes to the destination file
    Stream,   // the reply body goes to `chunk` as it arrives
};

struct TransferJob
{
    HttpRequest request;
    SessionConfiguration configuration;
    TransferKind kind = TransferKind::Data;
    MultipartForm form;                 // Upload
    std::filesystem::path destination;  // Download
    std::shared_ptr<HttpStream> stream; // Stream
    HttpStream::ChunkHandler chunk;     // Stream
    TransferHandlePtr handle;           // all but Stream
    // Both run on the engine's thread; `done` exactly once.
    std::function<void(const TransferProgress&)> progress;
    std::function<void(fnd::Result<HttpResponse>)> done;
};

// Runs every transfer of the process on one background thread with libcurl. Only http and
// https are fetched, also after redirects; TLS is always verified. A download is written to
// a temporary file beside the destination and renamed over it only when the transfer
// succeeded, so a failed download leaves an existing file as it was. A download gives up once
// nothing has come for its stall time, counted on fnd::now from the last byte received.
class TransferEngine
{
public:
    static TransferEngine& instance();
    ~TransferEngine();

    // Any thread.
    void start(TransferJob job);
    // Any thread: the engine looks at cancelled and held streams again.
    void wakeup();

private:
    TransferEngine();
    struct State;
    std::unique_ptr<State> state;
};

} // namespace net
