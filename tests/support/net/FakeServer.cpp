/*
 * Runs a small HTTP/1.1 server on a loopback port, with replies scripted per path. An acceptor
 * thread starts one thread per connection; that thread reads one request, picks the reply for its
 * path, records the request and sends the reply whole, in pieces, or not at all. Routes, records,
 * threads and descriptors are shared under one mutex, and an atomic flag tells the loops to end.
 * Bodies are also tried as envelopes, which are AES-128-CBC output in percent-encoded Base64.
 */
#include "support/net/FakeServer.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fake {
namespace {

const unsigned char defaultKey[16] = {'Q', '#', 'K', 'W', 'M', '%', 'P', 'R',
                                      '2', 'Z', 'T', '*', 'X', 'N', '!', 'H'};
const unsigned char defaultIv[16] = {'7', '3', '9', '2', '8', '1', '5', '0',
                                     '4', '6', '2', '7', '1', '8', '3', '9'};

constexpr std::size_t maxHead = 64 * 1024;
constexpr std::size_t maxBody = 64 * 1024 * 1024;
// Applies to each single read, not to the whole request: a client that keeps sending a little at a
// time is not cut off by it.
constexpr int readTimeoutMs = 10000;

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Key and IV are fixed, so equal input gives equal output. Encrypting pads by 1 to 16 bytes (16
// bytes become 32), which the 32 spare bytes cover. Decrypting gives nullopt when the length is no
// multiple of 16 or the padding does not check out.
std::optional<std::string> cipher(std::string_view in, bool encrypt)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::string out(in.size() + 32, '\0');
    int n = 0, last = 0;
    bool ok = EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, defaultKey, defaultIv,
                                encrypt ? 1 : 0) == 1 &&
              EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                               reinterpret_cast<const unsigned char*>(in.data()),
                               static_cast<int>(in.size())) == 1 &&
              EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &last) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return std::nullopt;
    out.resize(static_cast<std::size_t>(n + last));
    return out;
}

// A '+' stays a plus and does not become a space, because it is a Base64 digit here. A '%' without
// two hex digits after it makes the whole result nullopt.
std::optional<std::string> percentDecode(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(s[i + 2])))
            return std::nullopt;
        out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    return out;
}

std::string trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return std::string(s);
}

// The value of a parameter such as boundary="x" or name="file" in a header value.
std::optional<std::string> parameter(std::string_view value, std::string_view key)
{
    std::size_t pos = 0;
    // The search begins at the first semicolon, so the leading value ("multipart/form-data",
    // "form-data") is never taken for a parameter.
    while ((pos = value.find(';', pos)) != std::string_view::npos) {
        ++pos;
        std::string_view rest = value.substr(pos);
        const auto end = rest.find(';');
        std::string item = trim(rest.substr(0, end));
        const auto eq = item.find('=');
        if (eq == std::string::npos || !sameName(trim(item.substr(0, eq)), key)) continue;
        std::string v = trim(item.substr(eq + 1));
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        return v;
    }
    return std::nullopt;
}

std::vector<Header> parseHeaders(std::string_view block)
{
    std::vector<Header> headers;
    std::size_t pos = 0;
    while (pos < block.size()) {
        auto end = block.find("\r\n", pos);
        // The last line may lack its CRLF, since the callers cut the block just before the blank
        // line. `pos` then lands past the end and the loop stops.
        if (end == std::string_view::npos) end = block.size();
        std::string_view line = block.substr(pos, end - pos);
        pos = end + 2;
        const auto colon = line.find(':');
        if (colon != std::string_view::npos)
            headers.emplace_back(std::string(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
    return headers;
}

std::optional<std::string> findHeader(const std::vector<Header>& headers, std::string_view name)
{
    // Names compare without regard to case, and the first of several equal headers wins.
    for (const auto& [k, v] : headers)
        if (sameName(k, name)) return v;
    return std::nullopt;
}

// Steps from delimiter to delimiter, with `pos` at the start of one on each turn. A part counts
// only when another delimiter follows it; if the body breaks off, the complete parts before that
// point are still returned.
std::vector<Part> parseMultipart(const std::string& contentType, const std::string& body)
{
    std::vector<Part> parts;
    const auto boundary = parameter(contentType, "boundary");
    if (!boundary) return parts;
    const std::string delimiter = "--" + *boundary;
    std::size_t pos = body.find(delimiter);
    while (pos != std::string::npos) {
        pos += delimiter.size();
        // Two more dashes after the delimiter mark the end of the body.
        if (body.compare(pos, 2, "--") == 0) break;
        pos += 2; // CRLF
        const auto headEnd = body.find("\r\n\r\n", pos);
        if (headEnd == std::string::npos) break;
        const auto headers = parseHeaders(std::string_view(body).substr(pos, headEnd - pos));
        // The CRLF before a delimiter belongs to the delimiter. Searching for both together keeps
        // those two bytes out of the part's data.
        const auto next = body.find("\r\n" + delimiter, headEnd + 4);
        if (next == std::string::npos) break;
        Part part;
        const std::string disposition = findHeader(headers, "Content-Disposition").value_or("");
        part.name = parameter(disposition, "name").value_or("");
        part.fileName = parameter(disposition, "filename");
        part.contentType = findHeader(headers, "Content-Type");
        part.data = body.substr(headEnd + 4, next - headEnd - 4);
        parts.push_back(std::move(part));
        // Skips that CRLF, so that `pos` is on the dashes again as the top of the loop expects.
        pos = next + 2;
    }
    return parts;
}

// One send may take only part of the data, hence the loop. With MSG_NOSIGNAL a client that has
// gone away gives an error here; without it SIGPIPE would end the test process.
bool sendAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

const char* reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

std::string envelopeEncrypt(std::string_view plain)
{
    const std::string c = cipher(plain, true).value_or("");
    // EVP_EncodeBlock writes 4 characters for every 3 bytes begun, plus a NUL: 16 bytes need 4 * 6
    // + 1 = 25. The count it returns leaves out the NUL, so the resize drops it.
    std::string b64(4 * ((c.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                                  reinterpret_cast<const unsigned char*>(c.data()),
                                  static_cast<int>(c.size()));
    b64.resize(static_cast<std::size_t>(n));
    std::string out;
    for (char ch : b64) {
        // These three Base64 characters have a meaning of their own in query strings and forms;
        // once escaped, the envelope can be put there as it is.
        if (ch == '+')
            out += "%2B";
        else if (ch == '/')
            out += "%2F";
        else if (ch == '=')
            out += "%3D";
        else
            out += ch;
    }
    return out;
}

std::optional<std::string> envelopeDecrypt(std::string_view envelope)
{
    auto b64 = percentDecode(envelope);
    // Base64 comes in groups of four characters, so any other length, or nothing at all, is no
    // envelope.
    if (!b64 || b64->empty() || b64->size() % 4 != 0) return std::nullopt;
    std::string raw(b64->size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(raw.data()),
                                  reinterpret_cast<const unsigned char*>(b64->data()),
                                  static_cast<int>(b64->size()));
    if (n < 0) return std::nullopt;
    std::size_t len = static_cast<std::size_t>(n);
    // EVP_DecodeBlock counts padding as decoded bytes: 24 characters ending in "==" report 18, of
    // which 16 are data. Left in, the extra bytes would break the cipher's block length.
    if (b64->ends_with("=="))
        len -= 2;
    else if (b64->ends_with("="))
        len -= 1;
    raw.resize(len);
    return cipher(raw, false);
}

std::optional<std::string> Request::header(std::string_view name) const
{
    return findHeader(headers, name);
}

// Names must match exactly, and the value is returned still percent-encoded. In "a=1&b", b gives
// an empty string; nullopt means that the name does not occur.
std::optional<std::string> Request::queryValue(std::string_view name) const
{
    std::size_t pos = 0;
    while (pos <= query.size()) {
        auto end = query.find('&', pos);
        if (end == std::string::npos) end = query.size();
        std::string_view item = std::string_view(query).substr(pos, end - pos);
        const auto eq = item.find('=');
        if (item.substr(0, eq) == name)
            return std::string(eq == std::string_view::npos ? "" : item.substr(eq + 1));
        pos = end + 1;
    }
    return std::nullopt;
}

Reply Reply::envelope(std::string_view plainJson)
{
    return text(200, envelopeEncrypt(plainJson));
}

Reply Reply::text(int status, std::string body, std::string contentType)
{
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.headers.emplace_back("Content-Type", std::move(contentType));
    return r;
}

Reply Reply::redirect(std::string location, int status)
{
    Reply r;
    r.status = status;
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

Reply Reply::stall()
{
    Reply r;
    r.delivery = Delivery::Stall;
    return r;
}

Reply Reply::reset()
{
    Reply r;
    r.delivery = Delivery::Reset;
    return r;
}

// While the threads run, `lock` guards routes, recorded, connections, openFds and accepted.
// `stopping` is atomic because the loops read it without the lock; limits, listenFd and port are
// set before the acceptor starts.
struct Server::Impl
{
    Limits limits;
    int listenFd = -1;
    std::uint16_t port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    // Each request to a path takes the next reply; the last one repeats.
    std::map<std::string, std::vector<Reply>> routes;
    std::vector<Request> recorded;
    std::vector<std::thread> connections;
    std::vector<int> openFds;
    std::size_t accepted = 0;

    // Reads one request; false when the peer closed, sent junk or took too long.
    bool readRequest(int fd, Request& req)
    {
        std::string data;
        char buf[16384];
        auto readMore = [&]() {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, readTimeoutMs) <= 0) return false;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return false;
            data.append(buf, static_cast<std::size_t>(n));
            return true;
        };
        std::size_t headEnd;
        // A read may bring the start of the body along with the head. Those bytes stay in `data`,
        // and the body is later counted from headEnd + 4.
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            if (data.size() > maxHead || stopping || !readMore()) return false;
        }
        const std::string_view head(data.data(), headEnd);
        const auto lineEnd = head.find("\r\n");
        const std::string_view requestLine = head.substr(0, lineEnd);
        // The target is what lies between the first and the last space: "GET /a?b=1 HTTP/1.1"
        // gives target "/a?b=1", path "/a" and query "b=1". A line with fewer than two spaces is
        // rejected.
        const auto s1 = requestLine.find(' ');
        const auto s2 = requestLine.rfind(' ');
        if (s1 == std::string_view::npos || s2 == s1) return false;
        req.method = std::string(requestLine.substr(0, s1));
        req.target = std::string(requestLine.substr(s1 + 1, s2 - s1 - 1));
        const auto q = req.target.find('?');
        req.path = req.target.substr(0, q);
        req.query = q == std::string::npos ? "" : req.target.substr(q + 1);
        req.headers =
            parseHeaders(lineEnd == std::string_view::npos ? "" : head.substr(lineEnd + 2));
        // A client that sends this header holds its body back until it gets the interim reply or
        // loses patience, so the answer must go out before the body is read.
        if (sameName(req.header("Expect").value_or(""), "100-continue"))
            sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");

        // Reads on until `data` holds at least n bytes in all, counted from the start of the
        // request and not from the body.
        auto need = [&](std::size_t n) {
            while (data.size() < n)
                if (data.size() > maxHead + maxBody || !readMore()) return false;
            return true;
        };
        const std::size_t bodyStart = headEnd + 4;
        if (sameName(req.header("Transfer-Encoding").value_or(""), "chunked")) {
            // For "5, CRLF, hello, CRLF, 0, CRLF, CRLF" the first size line ends at offset 1, so 1
            // + 2 + 5 + 2 = 10 bytes are needed and the next size line starts at 10. The chunk of
            // size 0 ends the loop after its own closing CRLF. Parsing the size stops at the first
            // non-hex character, so a chunk extension is ignored.
            std::size_t pos = bodyStart;
            while (true) {
                std::size_t crlf;
                while ((crlf = data.find("\r\n", pos)) == std::string::npos)
                    if (data.size() > maxHead + maxBody || !readMore()) return false;
                const std::size_t size =
                    std::strtoull(data.substr(pos, crlf - pos).c_str(), nullptr, 16);
                if (size > maxBody || !need(crlf + 2 + size + 2)) return false;
                req.body += data.substr(crlf + 2, size);
                pos = crlf + 2 + size + 2;
                if (size == 0) break;
            }
        } else {
            // Without a Content-Length the body is taken as empty; the code does not wait for the
            // peer to close.
            const std::size_t length =
                std::strtoull(req.header("Content-Length").value_or("0").c_str(), nullptr, 10);
            if (length > maxBody || !need(bodyStart + length)) return false;
            req.body = data.substr(bodyStart, length);
        }
        const std::string type = req.header("Content-Type").value_or("");
        if (type.find("multipart/form-data") != std::string::npos)
            req.parts = parseMultipart(type, req.body);
        // An ordinary form or upload simply leaves this as nullopt; the request is still accepted
        // and recorded.
        req.envelopeBody = envelopeDecrypt(req.body);
        if (auto v = req.queryValue("vxParam")) req.vxParam = envelopeDecrypt(*v);
        return true;
    }

    void pauseFor(std::chrono::milliseconds d)
    {
        // Sleeps in slices of 5 ms so that a long pause does not hold up the destructor, which
        // joins this thread.
        const auto until = std::chrono::steady_clock::now() + d;
        while (!stopping && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    void answer(int fd, const Reply& reply)
    {
        if (reply.delivery == Reply::Delivery::Reset) {
            linger l{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            return;
        }
        // Until the client gives up or the server stops.
        auto stall = [&] {
            char buf[256];
            while (!stopping) {
                pollfd p{fd, POLLIN, 0};
                // Whatever the client sends meanwhile is thrown away; a closed or failed
                // connection ends the wait. The 50 ms limit lets the loop notice `stopping`.
                if (::poll(&p, 1, 50) > 0 && ::recv(fd, buf, sizeof buf, 0) <= 0) return;
            }
        };
        if (reply.delivery == Reply::Delivery::Stall) return stall();
        std::string head =
            "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
        for (const auto& [k, v] : reply.headers)
            head += k + ": " + v + "\r\n";
        const bool chunked = reply.delivery == Reply::Delivery::Chunked;
        head += chunked ? "Transfer-Encoding: chunked\r\n"
                        : "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        // Each connection serves a single request, so the client is told not to reuse it.
        head += "Connection: close\r\n\r\n";
        if (!sendAll(fd, head)) return;
        // The head has announced the full body length, but only the first holdAfter bytes follow
        // (none at 0), which leaves the client waiting for the rest.
        if (reply.delivery == Reply::Delivery::HeadOnly) {
            if (sendAll(fd, std::string_view(reply.body).substr(0, reply.holdAfter))) stall();
            return;
        }
        if (reply.delivery == Reply::Delivery::Whole) {
            sendAll(fd, reply.body);
            return;
        }
        // A piece size of 0 would never advance the loop, so it counts as 1.
        const std::size_t piece = std::max<std::size_t>(1, reply.pieceSize);
        for (std::size_t pos = 0; pos < reply.body.size() && !stopping; pos += piece) {
            const std::string_view part = std::string_view(reply.body).substr(pos, piece);
            if (chunked) {
                char size[32];
                std::snprintf(size, sizeof size, "%zx\r\n", part.size());
                if (!sendAll(fd, size) || !sendAll(fd, part) || !sendAll(fd, "\r\n")) return;
            } else if (!sendAll(fd, part)) {
                return;
            }
            pauseFor(reply.pause);
            // True for just one piece, the one that reaches holdAfter. With pieces of 100 and
            // holdAfter 250 that is the piece at 200, so the long pause comes after 300 bytes.
            if (reply.holdAfter && pos < reply.holdAfter && pos + piece >= reply.holdAfter)
                pauseFor(reply.hold);
        }
        // The zero-length chunk tells the client that the body is complete; for an empty body it
        // is the only chunk sent.
        if (chunked) sendAll(fd, "0\r\n\r\n");
    }

    void serve(int fd)
    {
        Request req;
        if (readRequest(fd, req)) {
            Reply reply = Reply::text(404, "<html><body>Not Found</body></html>", "text/html");
            {
                std::lock_guard<std::mutex> guard(lock);
                // Only the path is looked up, without the query: a request for "/query?v=1" finds
                // the route "/query". Unknown paths get the 404 above and are recorded too.
                if (auto it = routes.find(req.path); it != routes.end()) {
                    // The list is never empty, because respondInTurn refuses an empty one and the
                    // last reply is not erased. With replies A, B, C, four requests get A, B, C,
                    // C.
                    reply = it->second.front();
                    if (it->second.size() > 1) it->second.erase(it->second.begin());
                }
                // Recorded before the reply goes out, so a test that holds the reply already finds
                // its request in requests().
                recorded.push_back(req);
            }
            changed.notify_all();
            // Runs without the lock, so that a stalled or slow reply does not block other
            // connections or requests().
            answer(fd, reply);
        }
        ::shutdown(fd, SHUT_WR);
        // Let the client read the rest before the socket goes.
        char buf[256];
        pollfd p{fd, POLLIN, 0};
        while (!stopping && ::poll(&p, 1, 200) > 0 && ::recv(fd, buf, sizeof buf, 0) > 0) {
        }
    }

    void acceptLoop()
    {
        // The lifetime only limits accepting; connections already open go on to their end.
        const auto deadline = std::chrono::steady_clock::now() + limits.lifetime;
        while (!stopping && std::chrono::steady_clock::now() < deadline) {
            pollfd p{listenFd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int fd = ::accept(listenFd, nullptr, nullptr);
            if (fd < 0) continue;
            std::lock_guard<std::mutex> guard(lock);
            // Connections over the limit are closed without a reply and leave no record.
            if (accepted >= limits.maxRequests) {
                ::close(fd);
                continue;
            }
            ++accepted;
            // The descriptor stays open until the destructor. If it were closed when its thread
            // ended, the system could reuse the number, and the destructor would shut down
            // something else.
            openFds.push_back(fd);
            connections.emplace_back([this, fd] { serve(fd); });
        }
    }
};

Server::Server(Limits limits) : impl(std::make_unique<Impl>())
{
    impl->limits = limits;
    impl->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then reports, so several
    // servers can run side by side.
    addr.sin_port = 0;
    ::bind(impl->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(impl->listenFd, 16);
    socklen_t len = sizeof addr;
    ::getsockname(impl->listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    impl->port = ntohs(addr.sin_port);
    // Started last, because the thread reads limits and listenFd without taking the lock.
    impl->acceptor = std::thread([this] { impl->acceptLoop(); });
}

Server::~Server()
{
    impl->stopping = true;
    // The acceptor ends first, so that no connection is added while the rest are being taken down.
    impl->acceptor.join();
    ::close(impl->listenFd);
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(impl->lock);
        // Wakes threads waiting in poll or send; otherwise a half-sent request could hold up the
        // join for the full read timeout.
        for (int fd : impl->openFds)
            ::shutdown(fd, SHUT_RDWR);
        // The threads are moved out and joined after the lock is released: serve() takes the same
        // lock, so joining while holding it could deadlock.
        threads.swap(impl->connections);
    }
    for (auto& t : threads)
        t.join();
    // Closing waits until every thread has been joined, as until then one may still use its
    // descriptor.
    for (int fd : impl->openFds)
        ::close(fd);
}

std::uint16_t Server::port() const
{
    return impl->port;
}

std::string Server::url(std::string_view pathAndQuery) const
{
    return "http://127.0.0.1:" + std::to_string(impl->port) + std::string(pathAndQuery);
}

// Replaces whatever the path had before, including the rest of a series set by respondInTurn. It
// may be called while the server is running.
void Server::respond(std::string path, Reply reply)
{
    std::lock_guard<std::mutex> guard(impl->lock);
    impl->routes[std::move(path)] = {std::move(reply)};
}

void Server::respondInTurn(std::string path, std::vector<Reply> replies)
{
    // An empty list changes nothing: an earlier route for the path stays in force.
    if (replies.empty()) return;
    std::lock_guard<std::mutex> guard(impl->lock);
    impl->routes[std::move(path)] = std::move(replies);
}

// Returns a copy, so the caller can go through it while further requests are being recorded.
std::vector<Request> Server::requests() const
{
    std::lock_guard<std::mutex> guard(impl->lock);
    return impl->recorded;
}

// `n` counts requests since the server started, not new ones, so the call returns at once if that
// many are already recorded. Requests that could not be read do not count. The result is false
// when the limit passes first.
bool Server::waitForRequests(std::size_t n, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> guard(impl->lock);
    return impl->changed.wait_for(guard, limit, [&] { return impl->recorded.size() >= n; });
}

} // namespace fake
