#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace net {

// An address as libcurl itself reads it, so that what is checked is what gets fetched.
struct Url
{
    std::string scheme; // lower case
    std::string host;   // as libcurl connects to it; an IPv6 address in brackets
    std::string text;   // the whole address in libcurl's normal form: hand this one on

    // Nothing when libcurl cannot read the text as an absolute address with a host.
    static std::optional<Url> parse(const std::string& text);

    bool isWeb() const { return scheme == "http" || scheme == "https"; }
    bool isSecure() const { return scheme == "https"; }
    // The host is this computer: "localhost", 127.0.0.0/8 or ::1.
    bool isLoopback() const;
};

} // namespace net
