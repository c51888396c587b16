#pragma once

// A plain TCP connection for tests that must send a request byte by byte, hold it, or cut it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

namespace fake {

// To a server on 127.0.0.1, from a chosen loopback address (127.0.0.2 is another peer).
struct RawConnection
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool connected = false;

    explicit RawConnection(uint16_t port, const char* from = "127.0.0.1")
    {
        sockaddr_in self{};
        self.sin_family = AF_INET;
        inet_pton(AF_INET, from, &self.sin_addr);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        connected = bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self) == 0 &&
                    connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
    }
    ~RawConnection() { close(fd); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool send(const std::string& bytes)
    {
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    // No more bytes from this side; the server may still answer.
    void halfClose() { shutdown(fd, SHUT_WR); }
    // What the server sends until it ends the connection; nothing when it stays open and
    // silent for half a minute.
    std::optional<std::string> untilClosed()
    {
        std::string got;
        for (;;) {
            const ssize_t n = receive(got);
            if (n < 0) return std::nullopt;
            if (n == 0) return got;
        }
    }
    // What the server sends until it has sent `text`, the connection left open; nothing when
    // it ends the connection or stays silent for half a minute before.
    std::optional<std::string> until(const std::string& text)
    {
        std::string got;
        while (got.find(text) == std::string::npos)
            if (receive(got) <= 0) return std::nullopt;
        return got;
    }

private:
    // Appends what arrives next and gives its size: 0 when the server ended the connection,
    // -1 when it sent nothing for half a minute.
    ssize_t receive(std::string& got)
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 30'000) <= 0) return -1;
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return 0;
        got.append(buffer, size_t(n));
        return n;
    }
};

} // namespace fake
