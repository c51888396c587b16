#pragma once

#include "foundation/Result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

using Header = std::pair<std::string, std::string>;

// Case-insensitive comparison of header names.
bool sameHeaderName(std::string_view a, std::string_view b);

// The failure text of a reply whose status is outside 2xx.
std::string statusFailureText(long status);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

struct HttpRequest
{
    std::string url;            // http or https only
    std::string method = "GET"; // sent exactly as written ("post" stays lower case)
    std::vector<Header> headers;
    std::string body;
    std::optional<double> timeout; // replaces the session's request time-out
    // A reply of any status completes with the reply (statusCode tells); otherwise a status
    // outside 2xx is a failure. Downloads always fail outside 2xx.
    bool anyStatus = false;

    // Sets a header, replacing every entry of the same name.
    void setHeader(std::string_view name, std::string value);
};

struct HttpResponse
{
    long statusCode = 0;
    std::vector<Header> headers; // of the final reply, after redirects
    std::string body;            // empty for downloads: the body is in the file
    std::string url;             // the address that answered

    std::optional<std::string> header(std::string_view name) const;
    std::string mimeType() const; // lower case, parameters removed
    std::string charset() const;  // lower case; empty when the reply names none
    // The body as UTF-8, read in the reply's character set, ISO-8859-1 when it names none;
    // nothing when the body is not valid in that character set.
    std::optional<std::string> text() const;
    // The body parsed as JSON (any value at the top level).
    fnd::Result<nlohmann::json> json() const;
};

struct TransferProgress
{
    std::int64_t completed = 0;
    std::int64_t total = -1; // -1 while unknown
    double fraction() const;
};

// A multipart/form-data body; file parts are streamed from disk when sent.
class MultipartForm
{
public:
    struct Part
    {
        std::string name;
        std::filesystem::path file; // a file part when set
        std::string data;           // the content of a data part
        std::string fileName;       // empty: no file name in the part
        std::string mimeType;       // empty: no type in the part
    };

    void addFile(std::string name, std::filesystem::path file, std::string fileName,
                 std::string mimeType);
    void addData(std::string name, std::string data, std::string fileName = {},
                 std::string mimeType = {});
    const std::vector<Part>& parts() const { return items; }

private:
    std::vector<Part> items;
};

struct SessionConfiguration
{
    // Longest wait for the connection or for the next byte of a transfer, in seconds.
    double requestTimeout = 60;
    // Longest time a whole transfer may take, in seconds.
    double resourceTimeout = 7 * 24 * 3600;
    // Longest wait for the next byte of a download, in seconds, whatever requestTimeout says.
    double downloadStallTimeout = 30;
    // Largest reply body kept in memory, and largest downloaded file, in bytes.
    std::uint64_t maxReplyBytes = 64ull << 20;
    std::uint64_t maxDownloadBytes = 8ull << 30;
    // A download may take the free space of its folder but this much; one that would need more
    // (by its declared length, or as it arrives) fails before the disk is full.
    std::uint64_t downloadDiskMargin = 100ull << 20;
    // The free bytes of a folder; the file system's figure when not set (tests set it).
    std::function<std::optional<std::uint64_t>(const std::filesystem::path&)> freeBytes;
    // A PEM file of the certificates to trust instead of the system's; empty: the system's.
    std::string trustedCertificates;
    // When not empty, a reply of another MIME type is a failure.
    std::vector<std::string> acceptableContentTypes;

    static SessionConfiguration withRequestTimeout(double seconds)
    {
        SessionConfiguration c;
        c.requestTimeout = seconds;
        return c;
    }
};

} // namespace net
