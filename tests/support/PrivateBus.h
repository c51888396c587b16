/*
 * Spawns a dbus-daemon on a socket file in the given folder, waits until it accepts a connection,
 * and stops it on destruction. The wait can end without success, so a test checks up() before
 * using address.
 */
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// A bus daemon of the test's own, on a socket in its home.
class PrivateBus
{
public:
    explicit PrivateBus(const std::filesystem::path& dir) : socket(dir / "bus")
    {
        address = "unix:path=" + socket.string();
        std::string addrArg = "--address=" + address;
        std::vector<std::string> argv = {"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                         addrArg};
        // posix_spawnp wants writable pointers ended by null; they point into argv, which must
        // stay unchanged until the spawn.
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) pid = 0;
        for (int i = 0; i < 3000 && pid && !up(); ++i) // up to 30 s when busy
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~PrivateBus()
    {
        // A pid of 0 means nothing was started; kill with 0 would signal the test's own process
        // group.
        if (!pid) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    // It accepts connections: its socket file appears just before it listens.
    bool up() const
    {
        if (!pid) return false;
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const std::string path = socket.string();
        // One byte is kept for the closing zero, which the cleared struct supplies.
        if (path.size() >= sizeof a.sun_path) return false;
        path.copy(a.sun_path, path.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        const bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        return accepted;
    }
    std::filesystem::path socket;
    std::string address;
    pid_t pid = 0;
};
