#pragma once

#include "foundation/Result.h"

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace ui {

// Hands the app's own URLs from a second start of the program to the running one, over a
// local socket in the app's home. The listener takes one URL per connection from a peer of
// the allowed user only (the socket's owner by default), bounded in size and time, and
// answers whether it took it.
class UrlHandOver
{
public:
    static constexpr size_t kMaxUrlBytes = 4096;

    // The socket in an app home.
    static std::filesystem::path socketPath(const std::filesystem::path& home);
    // onUrl runs on the listener's thread. A socket left by a program that is gone is replaced;
    // one that answers is an error (another instance listens).
    static fnd::Result<std::unique_ptr<UrlHandOver>> listen(const std::filesystem::path& socket,
                                                            std::function<void(std::string)> onUrl,
                                                            uid_t allowedUser);
    static fnd::Result<std::unique_ptr<UrlHandOver>> listen(const std::filesystem::path& socket,
                                                            std::function<void(std::string)> onUrl);
    // True when a running instance took the URL.
    static bool send(const std::filesystem::path& socket, const std::string& url);
    // Whether the text is one of the app's URLs ("Tembrix://...", any letter case).
    static bool isAppUrl(const std::string& url);

    ~UrlHandOver();
    UrlHandOver(const UrlHandOver&) = delete;
    UrlHandOver& operator=(const UrlHandOver&) = delete;

private:
    UrlHandOver() = default;
    void serve();
    void handle(int client);
    std::filesystem::path path;
    std::function<void(std::string)> deliver;
    uid_t allowed = 0;
    int listenFd = -1;
    int wakeFds[2] = {-1, -1};
    std::thread worker;
};

} // namespace ui
