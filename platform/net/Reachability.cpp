/*
 * Works out the kind of network link and the local IPv4 address from the system's interface
 * information. `currentStatus()` walks the folders under `root`, skips loopback and links that are
 * down, and sorts the rest by the files each contains; `localAddress()` takes addresses from
 * getifaddrs and uses `root` only to tell wireless from other interfaces. Neither caches its
 * answer, so each call reads the state afresh.
 */
#include "net/Reachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <fstream>
#include <string>

namespace net {
namespace {

std::string firstLine(const std::filesystem::path& p)
{
    std::ifstream in(p);
    std::string line;
    std::getline(in, line);
    return line;
}

// A missing or unreadable file reads as an empty line, so such an interface counts as down.
bool isUp(const std::filesystem::path& dev)
{
    const std::string state = firstLine(dev / "operstate");
    // Point-to-point links often report "unknown" while their carrier is there.
    return state == "up" || (state == "unknown" && firstLine(dev / "carrier") == "1");
}

bool isWireless(const std::filesystem::path& dev)
{
    std::error_code ec;
    return std::filesystem::exists(dev / "wireless", ec) ||
           std::filesystem::exists(dev / "phy80211", ec);
}

bool isMobile(const std::filesystem::path& dev)
{
    std::ifstream in(dev / "uevent");
    for (std::string line; std::getline(in, line);)
        if (line == "DEVTYPE=wwan") return true;
    return false;
}

} // namespace

Reachability& Reachability::shared()
{
    static Reachability reachability;
    return reachability;
}

Reachability::Reachability(std::filesystem::path interfaces) : root(std::move(interfaces)) {}

NetworkStatus Reachability::currentStatus() const
{
    std::error_code ec;
    std::filesystem::directory_iterator it(root, ec);
    if (ec) return NetworkStatus::Undetermined;
    bool wireless = false, wired = false, mobile = false;
    for (const auto& entry : it) {
        const auto dev = entry.path();
        // Loopback has type 772 (ARPHRD_LOOPBACK).
        if (dev.filename() == "lo" || firstLine(dev / "type") == "772" || !isUp(dev)) continue;
        if (isWireless(dev))
            wireless = true;
        else if (isMobile(dev))
            mobile = true;
        else
            wired = true;
    }
    // The links are all collected first because folder order is unspecified; with a wireless and a
    // wired link both up, the answer is `Wireless`.
    if (wireless) return NetworkStatus::Wireless;
    if (wired) return NetworkStatus::Wired;
    if (mobile) return NetworkStatus::Cellular;
    return NetworkStatus::NotReachable;
}

std::optional<std::string> Reachability::localAddress() const
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::nullopt;
    std::optional<std::string> wired, wireless;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // getifaddrs may list an interface without an address, so the null test comes first.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text,
                  sizeof text);
        // `wired` takes whatever is not wireless, mobile links included, and each slot keeps the
        // first address found.
        auto& slot = isWireless(root / i->ifa_name) ? wireless : wired;
        if (!slot) slot = text;
    }
    freeifaddrs(list);
    return wireless ? wireless : wired;
}

} // namespace net
