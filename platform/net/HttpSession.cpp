/*
 * Turns HTTP calls into jobs for the shared TransferEngine and brings their outcome back to the
 * caller. The methods send, upload and download fill a TransferJob and pass it to startJob, which
 * wraps the callbacks so that progress and completion run on the main queue and a late cancel is
 * honoured. Only stream hands its callbacks to the engine as they are. Each call returns a handle
 * at once, while the transfer goes on.
 */
#include "net/HttpSession.h"

#include "net/TransferEngine.h"

#include "foundation/Dispatch.h"
#include "foundation/RunLoop.h"

#include <mutex>

namespace net {
namespace {

// Hands progress to the main queue, one waiting block at a time: a fast transfer cannot flood
// the queue, and the main thread always sees the latest figure.
struct ProgressRelay
{
    ProgressHandler handler;
    std::mutex lock;
    TransferProgress latest;
    bool waiting = false;

    // If 10, 20 and 30 arrive before the main queue gets to the block, the handler runs once, with
    // 30.
    static void forward(const std::shared_ptr<ProgressRelay>& relay, const TransferProgress& p)
    {
        {
            std::lock_guard<std::mutex> guard(relay->lock);
            relay->latest = p;
            if (relay->waiting) return;
            relay->waiting = true;
        }
        fnd::mainQueue().async([relay] {
            TransferProgress now;
            {
                std::lock_guard<std::mutex> guard(relay->lock);
                now = relay->latest;
                // Cleared before the handler runs, so a figure that arrives meanwhile queues a new
                // block and is not lost. The handler runs outside the lock and does not hold up
                // the transfer.
                relay->waiting = false;
            }
            relay->handler(now);
        });
    }
};

// T is what the caller receives, and unwrap makes it from a successful response; a failure passes
// on its message alone.
template <typename T, typename Unwrap>
TransferHandlePtr startJob(TransferJob job, ProgressHandler progress,
                           std::function<void(fnd::Result<T>)> completion, Unwrap unwrap)
{
    auto handle = std::make_shared<TransferHandle>();
    handle->wake = [] { TransferEngine::instance().wakeup(); };
    job.handle = handle;
    const bool download = job.kind == TransferKind::Download;
    // Copied now, because the job is moved into the engine before the completion needs the path.
    const std::filesystem::path destination = job.destination;
    if (progress) {
        auto relay = std::make_shared<ProgressRelay>();
        relay->handler = std::move(progress);
        job.progress = [relay, handle](const TransferProgress& p) {
            if (!handle->cancelled()) ProgressRelay::forward(relay, p);
        };
    }
    // A transfer in flight keeps the virtual clock of tests still.
    fnd::RunLoop::main().backgroundWorkBegan();
    job.done = [completion = std::move(completion), unwrap, handle, download,
                destination](fnd::Result<HttpResponse> outcome) {
        fnd::Result<T> result = outcome ? fnd::Result<T>(unwrap(std::move(*outcome)))
                                        : fnd::Result<T>::failure(outcome.message());
        // Queued before backgroundWorkEnded is called, so the completion is already waiting on the
        // main queue when the clock may move again.
        fnd::mainQueue().async([completion, result, handle, download, destination]() mutable {
            // A cancel that came while the finished transfer was on its way still wins.
            if (handle->cancelled() && result) {
                if (download) {
                    std::error_code ignored;
                    std::filesystem::remove(destination, ignored);
                }
                result = fnd::Result<T>::failure(kCancelledText);
            }
            completion(std::move(result));
        });
        fnd::RunLoop::main().backgroundWorkEnded();
    };
    TransferEngine::instance().start(std::move(job));
    return handle;
}

// The unwrap step for send and upload, whose callers want the whole response.
HttpResponse keepResponse(HttpResponse&& r)
{
    return std::move(r);
}

} // namespace

HttpSession::HttpSession(SessionConfiguration configuration) : config(std::move(configuration)) {}

const std::shared_ptr<HttpSession>& HttpSession::shared()
{
    // Allocated once and never destroyed, so code that runs while the program exits can still use
    // the session.
    static const auto* session = new std::shared_ptr<HttpSession>(std::make_shared<HttpSession>());
    return *session;
}

// Passes no progress handler, so startJob sets up no relay.
TransferHandlePtr HttpSession::send(HttpRequest request,
                                    std::function<void(fnd::Result<HttpResponse>)> completion)
{
    TransferJob job;
    job.request = std::move(request);
    job.configuration = config;
    return startJob<HttpResponse>(std::move(job), {}, std::move(completion), keepResponse);
}

TransferHandlePtr HttpSession::upload(HttpRequest request, MultipartForm form,
                                      ProgressHandler progress,
                                      std::function<void(fnd::Result<HttpResponse>)> completion)
{
    TransferJob job;
    job.request = std::move(request);
    job.configuration = config;
    job.kind = TransferKind::Upload;
    job.form = std::move(form);
    return startJob<HttpResponse>(std::move(job), std::move(progress), std::move(completion),
                                  keepResponse);
}

TransferHandlePtr
HttpSession::download(HttpRequest request, std::filesystem::path destination,
                      ProgressHandler progress,
                      std::function<void(fnd::Result<std::filesystem::path>)> completion)
{
    TransferJob job;
    job.request = std::move(request);
    job.configuration = config;
    job.kind = TransferKind::Download;
    job.destination = destination;
    return startJob<std::filesystem::path>(std::move(job), std::move(progress),
                                           std::move(completion),
                                           [destination](HttpResponse&&) { return destination; });
}

// Goes around startJob: the chunk and ended callbacks run wherever the engine calls them, not by
// way of the main queue, and an open stream does not count as background work for the run loop.
std::shared_ptr<HttpStream>
HttpSession::stream(HttpRequest request, HttpStream::ChunkHandler chunk,
                    std::function<void(fnd::Result<HttpResponse>)> ended)
{
    auto handle = std::make_shared<HttpStream>();
    handle->wake = [] { TransferEngine::instance().wakeup(); };
    TransferJob job;
    // A stream is always a GET without a body, whatever the request held.
    request.method = "GET";
    request.body.clear();
    job.request = std::move(request);
    job.configuration = config;
    job.kind = TransferKind::Stream;
    job.stream = handle;
    job.chunk = std::move(chunk);
    job.done = std::move(ended);
    TransferEngine::instance().start(std::move(job));
    return handle;
}

} // namespace net
