/*
 * Reads addresses with libcurl's own parser and tells whether a host is this computer. parse()
 * sets the text on a CURLU handle and reads scheme, host and whole address back, so isLoopback()
 * judges the host as libcurl normalised it.
 */
#include "net/Url.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <memory>

namespace net {
namespace {

std::optional<std::string> part(CURLU* u, CURLUPart which)
{
    char* value = nullptr;
    if (curl_url_get(u, which, &value, 0) != CURLUE_OK) return std::nullopt;
    // The string is libcurl's allocation, so it is copied and then released with curl_free.
    std::string text = value;
    curl_free(value);
    return text;
}

} // namespace

std::optional<Url> Url::parse(const std::string& text)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
    if (!u || curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    auto scheme = part(u.get(), CURLUPART_SCHEME);
    auto host = part(u.get(), CURLUPART_HOST);
    auto whole = part(u.get(), CURLUPART_URL);
    if (!scheme || !host || host->empty() || !whole) return std::nullopt;
    return Url{std::move(*scheme), std::move(*host), std::move(*whole)};
}

bool Url::isLoopback() const
{
    std::string name = host;
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (name == "localhost") return true;
    // libcurl has already written numeric IPv4 forms ("127.1", "0x7f.0.0.1") as dotted quads.
    in_addr v4{};
    // In host byte order the first number is the top byte: 0x7f000001 shifted right by 24 gives
    // 127.
    if (inet_pton(AF_INET, name.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    // inet_pton takes no brackets, so they are cut off first.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']' &&
        inet_pton(AF_INET6, name.substr(1, name.size() - 2).c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

} // namespace net
