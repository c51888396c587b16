/*
 * Runs HTTP transfers on one worker thread over a libcurl multi handle. start() queues a job under
 * the lock and wakes the worker, which wraps it in an Active, sets up an easy handle in prepare()
 * and adds it to the multi handle. During curl_multi_perform the callbacks onHeader, onBody and
 * onProgress record into that Active what came and why it was refused. When a transfer ends,
 * finish() turns the result into an outcome, with describe() wording the failures, and end() hands
 * it to the job's done. The lock guards pending and stopping; the Active objects belong to the
 * worker until the destructor has joined it.
 */
#include "net/TransferEngine.h"

#include "foundation/Clock.h"
#include "foundation/FileManager.h"
#include "net/Url.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace net {
namespace {

constexpr const char* allowedProtocols = "http,https";

using Outcome = fnd::Result<HttpResponse>;

// One transfer from admission to its outcome. libcurl keeps raw pointers to it as callback data,
// so it must not move in memory while its easy handle is alive; the list therefore holds it
// through a unique_ptr.
struct Active
{
    TransferJob job;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    HttpResponse response;
    std::uint64_t received = 0;
    bool tooLarge = false;
    bool diskBound = false;     // Download: the free space is its limit
    std::uint64_t limit = 0;    // largest body accepted
    bool secure = false;        // the address is https
    bool downgrade = false;     // a secure address redirected to a plain one
    double stallSeconds = 0;    // the longest wait for a byte
    std::int64_t lastByteAt = 0; // Download: fnd::nowNanoseconds() when the last byte came
    bool answered = false;      // a status line came
    std::string writeError;
    int fd = -1;
    std::string tempPath;
    // The start values match no real report: -1 already stands for an unknown total, so the total
    // starts at -2 and a first report of 0 bytes of unknown size still goes out.
    std::int64_t reportedNow = -1;
    std::int64_t reportedTotal = -2;
    bool paused = false;       // Stream: held by its consumer
    long refusedStatus = 0;    // Stream: the reply's status was not 2xx

    // Cleans up after every outcome. A descriptor or temporary path still set here belongs to a
    // download that was not placed, as finish() empties both when it takes them over. The easy
    // handle must have left the multi handle before this runs.
    ~Active()
    {
        if (fd >= 0) ::close(fd);
        if (!tempPath.empty()) ::unlink(tempPath.c_str());
        if (mime) curl_mime_free(mime);
        if (headers) curl_slist_free_all(headers);
        if (easy) curl_easy_cleanup(easy);
    }
};

bool cancelled(const Active& a)
{
    return (a.job.handle && a.job.handle->cancelled()) ||
           (a.job.stream && a.job.stream->cancelled());
}

std::optional<std::uint64_t> fileSystemFreeBytes(const std::filesystem::path& folder)
{
    // Asks for the space open to an unprivileged process, which can be less than what is free on
    // the disk. An error gives nothing, and setLimit() then keeps the configured limit.
    std::error_code ec;
    const auto space = std::filesystem::space(folder, ec);
    if (ec) return std::nullopt;
    return space.available;
}

// The largest body the transfer takes: the configured limit, and for a download also what
// the destination's folder can hold beside its margin.
void setLimit(Active& a)
{
    const SessionConfiguration& c = a.job.configuration;
    switch (a.job.kind) {
    case TransferKind::Download: {
        a.limit = c.maxDownloadBytes;
        const auto folder = a.job.destination.parent_path();
        const auto free = c.freeBytes ? c.freeBytes(folder) : fileSystemFreeBytes(folder);
        if (free) {
            // The values are unsigned, so the margin is compared before it is subtracted: 500
            // bytes free with a margin of 200 leave room for 300, while 100 free leave 0 instead
            // of a huge wrapped number.
            const std::uint64_t room = *free > c.downloadDiskMargin ? *free - c.downloadDiskMargin : 0;
            if (room < a.limit) {
                a.limit = room;
                a.diskBound = true;
            }
        }
        break;
    }
    case TransferKind::Stream:
        a.limit = c.maxDownloadBytes;
        break;
    default:
        a.limit = c.maxReplyBytes;
    }
}

std::uint64_t limitOf(const Active& a)
{
    return a.limit;
}

std::string tooLargeText(const Active& a)
{
    if (a.diskBound) return "There is not enough free space for the download.";
    return "The reply is larger than " + std::to_string(limitOf(a)) + " bytes.";
}

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto& a = *static_cast<Active*>(user);
    // Header bytes count as a sign of life too, so a download that is still passing through
    // redirects is not taken for a stalled one.
    a.lastByteAt = fnd::nowNanoseconds();
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        a.response.headers.clear(); // a new reply: after a redirect or a 100 Continue
        a.answered = true;
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        a.response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
        // The first five characters of a secure target are "https", so only a plain one matches
        // "http:". The flag merely picks the message in describe(); the refusal itself comes from
        // the redirect protocols set in prepare().
        if (sameHeaderName(line.substr(0, colon), "Location") && a.secure && value.size() >= 5 &&
            sameHeaderName(value.substr(0, 5), "http:"))
            a.downgrade = true;
    }
    return size * count;
}

// Takes one piece of the body and routes it by kind. Returning fewer bytes than were handed in
// makes libcurl end the transfer with CURLE_WRITE_ERROR, so the reason is stored in the Active
// first, where describe() looks for it.
size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto& a = *static_cast<Active*>(user);
    const size_t n = size * count;
    a.lastByteAt = fnd::nowNanoseconds();
    // With a limit of 1000 and 900 bytes received, a piece of 100 is still taken and one of 101
    // ends the transfer. Nothing of the piece that goes over is kept.
    if (a.received + n > limitOf(a)) {
        a.tooLarge = true;
        return 0;
    }
    if (a.job.kind == TransferKind::Stream) {
        if (a.job.stream->cancelled()) return 0;
        long status = 0;
        // The consumer of a stream should see bytes of a 2xx reply only, so the status is checked
        // before a chunk is handed over and an error page never reaches it.
        curl_easy_getinfo(a.easy, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200 || status >= 300) {
            a.refusedStatus = status;
            return 0;
        }
        // libcurl keeps a piece that was answered with a pause and delivers its bytes again after
        // the resume. They are therefore not added to received here, or they would count twice
        // against the limit.
        if (!a.job.chunk(std::string_view(data, n))) {
            a.paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        a.received += n;
        return n;
    }
    if (cancelled(a)) return 0;
    a.received += n;
    if (a.job.kind != TransferKind::Download) {
        a.response.body.append(data, n);
        return n;
    }
    size_t done = 0;
    // write() may take only part of the piece or be interrupted by a signal, so the loop goes on
    // from where it got to until all n bytes are in the file.
    while (done < n) {
        const ssize_t w = ::write(a.fd, data + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            a.writeError = std::strerror(errno);
            return 0;
        }
        done += static_cast<size_t>(w);
    }
    return n;
}

// libcurl calls its progress function even when nothing has moved; comparing with the last pair
// keeps such repeats from the caller.
void report(Active& a, std::int64_t now, std::int64_t total)
{
    if (!a.job.progress || (now == a.reportedNow && total == a.reportedTotal)) return;
    a.reportedNow = now;
    a.reportedTotal = total;
    a.job.progress(TransferProgress{now, total});
}

// Called by libcurl again and again during a transfer, which also makes it the place where a
// running one notices its cancellation. libcurl gives 0 for a size it does not know, and the
// caller gets -1 for it.
int onProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
               curl_off_t ulNow)
{
    auto& a = *static_cast<Active*>(user);
    if (cancelled(a)) return 1; // aborts the transfer
    if (a.job.kind == TransferKind::Upload)
        report(a, ulNow, ulTotal > 0 ? ulTotal : -1);
    else
        report(a, dlNow, dlTotal > 0 ? dlTotal : -1);
    return 0;
}

// Words a libcurl failure for the user. Cancellation is tested first because a callback that
// stopped the transfer for it shows up here as an ordinary abort or write error.
// endStalledDownloads() also calls this, with a timeout code of its own making.
std::string describe(CURLcode code, const Active& a)
{
    if (cancelled(a)) return kCancelledText;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        if (a.job.kind == TransferKind::Download && a.answered)
            return "The download stopped: the server sent nothing for " +
                   std::to_string(std::lround(a.stallSeconds)) + " seconds.";
        return "The request timed out.";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "A server with the specified hostname could not be found.";
    case CURLE_COULDNT_CONNECT:
        return "Could not connect to the server.";
    case CURLE_UNSUPPORTED_PROTOCOL:
        if (a.downgrade) return "The secure address redirected to an insecure one: refused.";
        return "unsupported URL";
    case CURLE_URL_MALFORMAT:
        return "unsupported URL";
    case CURLE_TOO_MANY_REDIRECTS:
        return "too many HTTP redirects";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        return "The network connection was lost.";
    case CURLE_FILESIZE_EXCEEDED:
        return tooLargeText(a);
    case CURLE_READ_ERROR:
        return "A file of the upload cannot be read.";
    case CURLE_WRITE_ERROR:
        // One libcurl code covers the different refusals of onBody(), so the fields it left behind
        // tell them apart. With none set, libcurl's general text is used.
        if (a.refusedStatus) return statusFailureText(a.refusedStatus);
        if (a.tooLarge) return tooLargeText(a);
        if (!a.writeError.empty()) return "The download cannot be written: " + a.writeError;
        break;
    default:
        break;
    }
    // libcurl's own error buffer names hosts and ports: keep addresses out of messages.
    return curl_easy_strerror(code);
}

// The lower bound matters because libcurl does not read 0 as an immediate timeout but as its
// default or no limit: 0.0002 seconds become 1 ms, not 0. The upper bound keeps the product at
// 1e12 or less.
long millis(double seconds)
{
    return static_cast<long>(std::clamp(seconds, 0.001, 1e9) * 1000);
}

// Sets up the easy handle; a failure text when the job cannot start.
std::string prepare(Active& a)
{
    const HttpRequest& r = a.job.request;
    const SessionConfiguration& c = a.job.configuration;
    // Only absolute http and https addresses with a host (libcurl would otherwise guess a
    // scheme), fetched in the form they were read in.
    const auto url = Url::parse(r.url);
    if (!url || !url->isWeb()) return "unsupported URL";
    a.secure = url->isSecure();
    a.easy = curl_easy_init();
    if (!a.easy) return "The transfer cannot be started.";
    CURL* e = a.easy;
    // libcurl copies the strings set as options, so the local url need not outlive this function.
    curl_easy_setopt(e, CURLOPT_URL, url->text.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, allowedProtocols);
    // What starts secure stays secure.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, a.secure ? "https" : allowedProtocols);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!c.trustedCertificates.empty())
        curl_easy_setopt(e, CURLOPT_CAINFO, c.trustedCertificates.c_str());
    // Keeps libcurl from using signals for its timeouts; they would act on the whole process,
    // while the transfers run on a thread of their own.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Tembrix");

    double idle = r.timeout.value_or(c.requestTimeout);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, millis(idle));
    if (a.job.kind == TransferKind::Download) idle = std::min(idle, c.downloadStallTimeout);
    // Whole seconds, since libcurl's low-speed time takes no fractions, and at least 1, since 0
    // would turn that check off: 2.3 becomes 3 and 0.4 becomes 1.
    a.stallSeconds = std::max(1.0, std::ceil(idle));
    setLimit(a);
    if (a.job.kind == TransferKind::Download) {
        // libcurl's low-speed limit averages over recent seconds and so ends a stall late once
        // bytes have come: downloads time it from the last byte (see State::endStalledDownloads).
        a.lastByteAt = fnd::nowNanoseconds();
    } else {
        // Less than one byte per second over stallSeconds ends the transfer with
        // CURLE_OPERATION_TIMEDOUT.
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(a.stallSeconds));
    }
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, millis(c.resourceTimeout));
    // Ends a transfer early when the reply announces a length above the limit. A reply may
    // announce none, so onBody() counts the bytes as well.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limitOf(a)));

    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &a);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &a);
    // libcurl does not call the progress function unless this is set to 0.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &a);

    // libcurl counts the body itself, and a form brings its own type with its boundary.
    for (const auto& [name, value] : r.headers) {
        if (sameHeaderName(name, "Content-Length") ||
            (a.job.kind == TransferKind::Upload && sameHeaderName(name, "Content-Type")))
            continue;
        // A line break in a name or value would begin another header line, and a colon in a name
        // would move the point where the name ends, so the whole request is refused.
        if (name.empty() || name.find_first_of(":\r\n") != std::string::npos ||
            value.find_first_of("\r\n") != std::string::npos)
            return "The request has an invalid header.";
        // libcurl reads "Name:" with nothing after it as an order to leave that header out. The
        // form "Name;" is its way to send a header with an empty value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        a.headers = curl_slist_append(a.headers, line.c_str());
    }
    // Takes out the "Expect: 100-continue" that libcurl may add itself, which would hold the body
    // back while it waits for the server's answer.
    a.headers = curl_slist_append(a.headers, "Expect:");
    // The list is not copied: libcurl uses it throughout the transfer, so it is freed only in
    // ~Active.
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, a.headers);

    if (a.job.kind == TransferKind::Upload) {
        a.mime = curl_mime_init(e);
        for (const auto& p : a.job.form.parts()) {
            curl_mimepart* part = curl_mime_addpart(a.mime);
            curl_mime_name(part, p.name.c_str());
            if (!p.file.empty()) {
                if (::access(p.file.c_str(), R_OK) != 0 ||
                    curl_mime_filedata(part, p.file.c_str()) != CURLE_OK)
                    return "A file of the upload cannot be read.";
                // curl_mime_filedata has already set the local file's base name as the name to
                // send. This call replaces it, or removes it when the part has no file name, so
                // the local name does not leak into the form.
                curl_mime_filename(part, p.fileName.empty() ? nullptr : p.fileName.c_str());
            } else {
                curl_mime_data(part, p.data.data(), p.data.size());
                if (!p.fileName.empty()) curl_mime_filename(part, p.fileName.c_str());
            }
            if (!p.mimeType.empty()) curl_mime_type(part, p.mimeType.c_str());
        }
        curl_easy_setopt(e, CURLOPT_MIMEPOST, a.mime);
        // The form already makes the request a POST; CURLOPT_CUSTOMREQUEST changes just the method
        // word that is sent.
        if (r.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    } else if (r.method == "GET" && r.body.empty()) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (r.method == "HEAD" && r.body.empty()) {
        // Without this libcurl would wait for the body that the reply to a HEAD announces but does
        // not carry.
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        // A POST gets its size set even when the body is empty, so it goes out with a length of 0.
        // A DELETE without a body skips this block and only has its method word set. A GET with a
        // body comes here too: the post fields make it a POST for libcurl, and the custom request
        // puts the word GET back.
        const bool post = r.method.size() == 4 && sameHeaderName(r.method, "POST");
        if (post || !r.body.empty()) {
            // The size has to be set before the copy, because libcurl then copies that many bytes.
            // Without it the copy would stop at the first zero byte of the body.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(r.body.size()));
            curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, r.body.c_str());
        }
        if (r.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    }

    // Comes last, so a job refused by the checks above has not touched the disk. From here on
    // ~Active closes and removes the file unless finish() takes it over.
    if (a.job.kind == TransferKind::Download) {
        // Created with the mode of any file the app writes (mkstemp's would be owner-only).
        auto temp = fnd::FileManager::createTemporaryBeside(a.job.destination);
        if (!temp) return "The download cannot be written: " + temp.message();
        a.fd = temp->fd;
        a.tempPath = temp->path.string();
    }
    return {};
}

Outcome finish(Active& a, CURLcode code)
{
    // Cancellation wins even over a transfer that libcurl completed, so a download cancelled at
    // the last moment is not placed at its destination.
    if (cancelled(a)) return Outcome::failure(kCancelledText);
    if (code != CURLE_OK) return Outcome::failure(describe(code, a));
    long status = 0;
    curl_easy_getinfo(a.easy, CURLINFO_RESPONSE_CODE, &status);
    char* url = nullptr;
    curl_easy_getinfo(a.easy, CURLINFO_EFFECTIVE_URL, &url);
    a.response.statusCode = status;
    a.response.url = url ? url : "";
    const bool downloading =
        a.job.kind == TransferKind::Download || a.job.kind == TransferKind::Stream;
    // anyStatus lets data and upload jobs keep replies outside 2xx. Downloads and streams ignore
    // it, since an error page must not pass for the wanted content.
    if ((status < 200 || status >= 300) && (downloading || !a.job.request.anyStatus))
        return Outcome::failure(statusFailureText(status));
    const auto& accepted = a.job.configuration.acceptableContentTypes;
    // An empty list accepts any content type.
    if (!accepted.empty() &&
        std::none_of(accepted.begin(), accepted.end(), [&](const std::string& t) {
            return sameHeaderName(t, a.response.mimeType());
        }))
        return Outcome::failure("The reply has the unacceptable content type \"" +
                                a.response.mimeType() + "\".");
    if (a.job.kind == TransferKind::Download) {
        // close() can report a write error that write() did not, so it has to succeed before the
        // file is put in place. The exchange leaves -1 behind, which keeps ~Active from closing
        // the same number again.
        if (::close(std::exchange(a.fd, -1)) != 0) // the temporary file goes with `a`
            return Outcome::failure("The download cannot be written: " +
                                    std::string(std::strerror(errno)));
        // The path is emptied as it is handed over, so that ~Active does not try to unlink it
        // afterwards.
        const fnd::Status placed =
            fnd::FileManager::placeTemporaryFile(std::exchange(a.tempPath, {}), a.job.destination);
        if (!placed) return Outcome::failure("The download cannot be written: " + placed.message());
        // Ends the progress with both numbers equal, also when the total was unknown until now.
        report(a, static_cast<std::int64_t>(a.received), static_cast<std::int64_t>(a.received));
    }
    return std::move(a.response);
}

// When a download gives up unless a byte comes first; never for the other kinds.
std::int64_t stallEnd(const Active& a)
{
    // The largest value lets the other kinds take part in the comparisons of endStalledDownloads()
    // and pollMilliseconds() without ever being due.
    if (a.job.kind != TransferKind::Download) return INT64_MAX;
    return a.lastByteAt + fnd::toNanoseconds(a.stallSeconds);
}

} // namespace

struct TransferEngine::State
{
    std::mutex lock;
    std::vector<TransferJob> pending;
    bool stopping = false;
    CURLM* multi = nullptr;
    std::list<std::unique_ptr<Active>> active;
    std::thread worker;

    // The worker's loop. Each pass admits new jobs, serves cancelled and held transfers, lets
    // libcurl move data, collects what ended and then sleeps until there is something to do.
    void run()
    {
        while (true) {
            std::vector<TransferJob> incoming;
            {
                std::lock_guard<std::mutex> guard(lock);
                if (stopping) return;
                // The jobs are swapped out so that the lock is free while they are admitted.
                // admit() may call done, and a done that calls start() would deadlock if the lock
                // were still held.
                incoming.swap(pending);
            }
            for (auto& job : incoming)
                admit(std::move(job));
            serviceStreams();
            int running = 0;
            curl_multi_perform(multi, &running);
            // After the perform, which has read whatever had come.
            endStalledDownloads();
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                auto it = std::find_if(active.begin(), active.end(),
                                       [&](const auto& a) { return a->easy == msg->easy_handle; });
                if (it == active.end()) continue;
                // The outcome is built before end() runs, which matters twice: finish() needs the
                // Active that end() destroys, and msg is no longer valid once its handle is
                // removed.
                end(it, finish(**it, msg->data.result));
            }
            // Returns early on socket activity or curl_multi_wakeup. A wakeup sent just before the
            // call is not lost, as it makes this poll return at once.
            curl_multi_poll(multi, nullptr, 0, pollMilliseconds(), nullptr);
        }
    }

    using Iterator = std::list<std::unique_ptr<Active>>::iterator;

    // Ends the transfer and hands its caller the outcome once the transfer is gone; the
    // transfer after it.
    Iterator end(Iterator it, Outcome outcome)
    {
        // The order counts: the easy handle leaves the multi handle before it is freed, and done
        // is moved out before the Active that holds it goes. By the time done runs, the descriptor
        // is closed and an unplaced temporary file is removed.
        std::unique_ptr<Active> gone = std::move(*it);
        it = active.erase(it);
        curl_multi_remove_handle(multi, gone->easy);
        auto done = std::move(gone->job.done);
        gone.reset();
        done(std::move(outcome));
        return it;
    }

    Iterator fail(Iterator it, const std::string& text) { return end(it, Outcome::failure(text)); }

    // Ends cancelled transfers and lets held streams go on when their consumer asked.
    void serviceStreams()
    {
        for (auto it = active.begin(); it != active.end();) {
            Active& a = **it;
            // A held or silent transfer may get no callback for some time, so cancellation is also
            // looked for here on each pass.
            if (cancelled(a)) {
                it = fail(it, kCancelledText);
                continue;
            }
            if (a.job.kind != TransferKind::Stream) {
                ++it;
                continue;
            }
            if (a.paused && a.job.stream->takeResume()) {
                // Cleared before the call, because curl_easy_pause may run onBody at once and that
                // may hold the stream again. Clearing it afterwards would wipe out the new hold,
                // and the stream would not be resumed.
                a.paused = false;
                curl_easy_pause(a.easy, CURLPAUSE_CONT); // may hand over chunks, or hold again
            }
            ++it;
        }
    }

    void endStalledDownloads()
    {
        // A download whose last byte came at 10 s with a stall time of 30 s ends in the first pass
        // at or after 40 s.
        const std::int64_t now = fnd::nowNanoseconds();
        for (auto it = active.begin(); it != active.end();)
            it = stallEnd(**it) <= now ? fail(it, describe(CURLE_OPERATION_TIMEDOUT, **it))
                                       : std::next(it);
    }

    // Up to a second, less when a download's stall ends sooner.
    int pollMilliseconds() const
    {
        std::int64_t wait = 1'000'000'000;
        const std::int64_t now = fnd::nowNanoseconds();
        for (const auto& a : active)
            wait = std::min(wait, std::max<std::int64_t>(0, stallEnd(*a) - now));
        // Rounded up to whole milliseconds: with 1 ns left the wait is 1 ms, where rounding down
        // would give 0 and keep the loop spinning. An end already past gives 0.
        return static_cast<int>((wait + 999'999) / 1'000'000);
    }

    // Starts a job, or fails it at once if it is already cancelled or cannot be set up. As in
    // end(), the Active is destroyed before done is called.
    void admit(TransferJob job)
    {
        auto a = std::make_unique<Active>();
        a->job = std::move(job);
        std::string error = cancelled(*a) ? kCancelledText : prepare(*a);
        if (error.empty() && curl_multi_add_handle(multi, a->easy) != CURLM_OK)
            error = "The transfer cannot be started.";
        if (!error.empty()) {
            auto done = std::move(a->job.done);
            a.reset();
            done(Outcome::failure(error));
            return;
        }
        active.push_back(std::move(a));
    }
};

TransferEngine& TransferEngine::instance()
{
    static TransferEngine engine;
    return engine;
}

TransferEngine::TransferEngine() : state(std::make_unique<State>())
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    state->multi = curl_multi_init();
    // The thread starts last because run() uses the multi handle. It holds a plain pointer to the
    // State, which stays valid because the destructor joins the thread first.
    state->worker = std::thread([s = state.get()] { s->run(); });
}

TransferEngine::~TransferEngine()
{
    {
        std::lock_guard<std::mutex> guard(state->lock);
        state->stopping = true;
    }
    // Without this the join could wait until the current poll runs out, up to a second.
    curl_multi_wakeup(state->multi);
    state->worker.join();
    // After the join no other thread uses these handles. They are removed and freed before the
    // multi handle that they were added to.
    for (auto& a : state->active)
        curl_multi_remove_handle(state->multi, a->easy);
    state->active.clear();
    curl_multi_cleanup(state->multi);
}

void TransferEngine::wakeup()
{
    // One of the few multi calls that libcurl allows from another thread while the worker is
    // polling.
    curl_multi_wakeup(state->multi);
}

void TransferEngine::start(TransferJob job)
{
    {
        std::lock_guard<std::mutex> guard(state->lock);
        state->pending.push_back(std::move(job));
    }
    // Done after the lock is released, so the woken worker need not wait for it. Without the
    // wakeup the job could sit in the queue until the poll ends.
    curl_multi_wakeup(state->multi);
}

} // namespace net
