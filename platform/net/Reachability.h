#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace net {

enum class NetworkStatus
{
    Undetermined, // the interface list cannot be read
    NotReachable, // no interface but loopback is up
    Wireless,     // a wireless interface is up
    Wired,        // another interface is up, none of them wireless or mobile
    Cellular,     // only a mobile broadband interface is up
};

// Whether and how the machine is connected, from the kernel's interface list (/sys/class/net).
// Read afresh on every call; any thread.
class Reachability
{
public:
    static Reachability& shared();
    explicit Reachability(std::filesystem::path interfaces = "/sys/class/net");

    NetworkStatus currentStatus() const;
    // The first IPv4 address of an interface that is up and not loopback, wireless interfaces
    // first; nothing when there is none.
    std::optional<std::string> localAddress() const;

private:
    std::filesystem::path root;
};

} // namespace net
