/*
 * Passes URLs between processes over a Unix stream socket, one URL per connection. send() writes
 * the text, closes its writing side to mark the end and waits for a two-byte answer. On the other
 * side serve() accepts clients one at a time on a worker thread, and handle() checks the user and
 * the text, answers, then calls the callback. The destructor wakes that thread through a pipe and
 * joins it before closing the descriptors.
 */
#include "ui/app/UrlHandOver.h"

#include "foundation/Log.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ui {

namespace {

// Used as whole seconds, so 2000 gives 2 and 1500 would give 1.
constexpr int kIoTimeoutMs = 2000;
using Listening = fnd::Result<std::unique_ptr<UrlHandOver>>;

bool fillAddress(const std::filesystem::path& p, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string s = p.string();
    // The path has to leave room for the closing zero, which the memset above supplies.
    if (s.empty() || s.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, s.data(), s.size());
    return true;
}

int connectTo(const std::filesystem::path& p)
{
    sockaddr_un addr;
    if (!fillAddress(p, addr)) return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    timeval tv{kIoTimeoutMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    return fd;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // A peer that has gone gives an error here instead of a signal that would end the process.
        // One call may take just part of the data, so the loop goes on with the rest.
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool validUrlText(const std::string& url)
{
    if (url.empty() || url.size() > UrlHandOver::kMaxUrlBytes) return false;
    // The cast keeps bytes above 0x7f, as in UTF-8 text, from counting as negative and so as
    // control characters.
    return std::none_of(url.begin(), url.end(),
                        [](char c) { return (unsigned char)c < 0x20 || c == 0x7f; });
}

} // namespace

std::filesystem::path UrlHandOver::socketPath(const std::filesystem::path& home)
{
    return home / "Tembrix.socket";
}

bool UrlHandOver::isAppUrl(const std::string& url)
{
    static const std::string scheme = "tembrix://";
    if (url.size() < scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower((unsigned char)url[i]) != scheme[i]) return false;
    return true;
}

fnd::Result<std::unique_ptr<UrlHandOver>>
UrlHandOver::listen(const std::filesystem::path& socketPath, std::function<void(std::string)> onUrl)
{
    return listen(socketPath, std::move(onUrl), geteuid());
}

fnd::Result<std::unique_ptr<UrlHandOver>>
UrlHandOver::listen(const std::filesystem::path& socketPath, std::function<void(std::string)> onUrl,
                    uid_t allowedUser)
{
    sockaddr_un addr;
    if (!fillAddress(socketPath, addr))
        return Listening::failure("URL hand-over: socket path too long: " + socketPath.string());
    // A connection that succeeds proves a live listener, whose socket must stay. Otherwise a
    // leftover file has to go, or bind would fail.
    if (int other = connectTo(socketPath); other >= 0) {
        close(other);
        return Listening::failure("URL hand-over: another instance listens on " +
                                  socketPath.string());
    }
    ::unlink(socketPath.c_str()); // left by a program that is gone
    std::unique_ptr<UrlHandOver> h(new UrlHandOver);
    h->path = socketPath;
    h->deliver = std::move(onUrl);
    h->allowed = allowedUser;
    h->listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (h->listenFd < 0)
        return Listening::failure("URL hand-over: socket: " + std::string(strerror(errno)));
    // The mask belongs to the whole process, so it is put back right after the bind.
    mode_t old = umask(0077); // only the owner may connect
    int bound = bind(h->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    umask(old);
    if (bound != 0 || ::listen(h->listenFd, 8) != 0)
        return Listening::failure("URL hand-over: bind " + socketPath.string() + ": " +
                                  strerror(errno));
    if (pipe2(h->wakeFds, O_CLOEXEC) != 0)
        return Listening::failure("URL hand-over: pipe: " + std::string(strerror(errno)));
    // Started last, since the thread uses the fields set above.
    h->worker = std::thread([raw = h.get()] { raw->serve(); });
    return h;
}

UrlHandOver::~UrlHandOver()
{
    if (wakeFds[1] >= 0) {
        // The byte ends the poll in serve(), which has no timeout.
        char c = 0;
        (void)!write(wakeFds[1], &c, 1);
    }
    if (worker.joinable()) worker.join();
    for (int fd : {listenFd, wakeFds[0], wakeFds[1]})
        if (fd >= 0) close(fd);
    if (listenFd >= 0) ::unlink(path.c_str());
}

void UrlHandOver::serve()
{
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFds[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Looked at before the clients, so a stop wins over a waiting connection.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int client = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        handle(client);
        close(client);
    }
}

void UrlHandOver::handle(int client)
{
    ucred peer{};
    socklen_t len = sizeof peer;
    // The kernel supplies the peer's user, so this does not depend on anything the client sends.
    if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != allowed) {
        fnd::log("URL hand-over: refused a connection from user " + std::to_string(peer.uid));
        return;
    }
    timeval tv{kIoTimeoutMs / 1000, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    std::string url;
    char buf[1024];
    // May read past the limit by less than one buffer; the check below then refuses the text
    // instead of cutting it short.
    while (url.size() <= kMaxUrlBytes) {
        ssize_t n = recv(client, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        url.append(buf, size_t(n));
    }
    bool ok = validUrlText(url) && isAppUrl(url);
    if (!ok) fnd::log("URL hand-over: refused a malformed URL");
    // Answered before the callback runs, so the sender does not wait for it.
    writeAll(client, ok ? "ok" : "no", 2);
    if (ok && deliver) deliver(std::move(url));
}

bool UrlHandOver::send(const std::filesystem::path& socketPath, const std::string& url)
{
    if (!validUrlText(url)) return false;
    int fd = connectTo(socketPath);
    if (fd < 0) return false;
    bool ok = writeAll(fd, url.data(), url.size());
    // Without this end mark the receiver would keep waiting for more text.
    shutdown(fd, SHUT_WR);
    char reply[2] = {};
    size_t got = 0;
    while (ok && got < 2) {
        ssize_t n = recv(fd, reply + got, 2 - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    close(fd);
    return ok && got == 2 && reply[0] == 'o' && reply[1] == 'k';
}

} // namespace ui
