/*
 * Interprets a reply's headers and body, and fills in the request and form values a transfer
 * starts from. Reading text runs in stages: `charset()` takes the name out of Content-Type through
 * `header()`, and `text()` uses it to choose between Latin-1 decoding, a UTF-8 check and iconv.
 * `json()` parses the raw body bytes without looking at the charset. Header names compare without
 * regard to case, and a body that can't be read comes back as an empty optional or a failure.
 */
#include "net/HttpTypes.h"

#include "foundation/Utf8.h"
#include "net/JsonParse.h"

#include <algorithm>
#include <cctype>

#include <iconv.h>

namespace net {
namespace {

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::string statusFailureText(long status)
{
    return "The server answered with HTTP status " + std::to_string(status) + ".";
}

bool isValidUtf8(std::string_view s)
{
    return fnd::isValidUtf8(s);
}

namespace {

std::optional<std::string> convertToUtf8(std::string_view s, const std::string& charset)
{
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // Four output bytes for each input byte plus 16 spare: 10 bytes of input get 56. iconv reports
    // an error when the room runs out, so a result is never cut short.
    std::string out(s.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(s.data());
    std::size_t inLeft = s.size();
    char* dst = out.data();
    std::size_t outLeft = out.size();
    const std::size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
    // A call without input writes out whatever the converter still holds back. It runs only if the
    // main conversion succeeded, and must come before the length is worked out from `outLeft`.
    const bool flushed =
        r != static_cast<std::size_t>(-1) &&
        iconv(cd, nullptr, nullptr, &dst, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!flushed || inLeft != 0) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace

bool sameHeaderName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

void HttpRequest::setHeader(std::string_view name, std::string value)
{
    // Erasing first leaves exactly one entry, placed last, with the spelling of `name` given here.
    std::erase_if(headers, [&](const Header& h) { return sameHeaderName(h.first, name); });
    headers.emplace_back(std::string(name), std::move(value));
}

std::optional<std::string> HttpResponse::header(std::string_view name) const
{
    // Searched from the back, so the last of several equal names wins.
    for (auto it = headers.rbegin(); it != headers.rend(); ++it)
        if (sameHeaderName(it->first, name)) return it->second;
    return std::nullopt;
}

std::string HttpResponse::mimeType() const
{
    const std::string type = header("Content-Type").value_or("");
    // Without a semicolon `find` gives npos and the whole value is kept; "Text/HTML; charset=x"
    // becomes "text/html".
    return lower(trim(std::string_view(type).substr(0, type.find(';'))));
}

std::string HttpResponse::charset() const
{
    const std::string type = header("Content-Type").value_or("");
    std::string_view rest(type);
    while (true) {
        const auto semi = rest.find(';');
        if (semi == std::string_view::npos) return {};
        // Each round drops everything up to the next semicolon, the media type first. With
        // `text/html; a=b; charset="UTF-8"` the first round sees `a=b` and goes on; the second
        // strips the quotes and returns `utf-8`.
        rest.remove_prefix(semi + 1);
        std::string_view param = trim(rest.substr(0, rest.find(';')));
        const auto eq = param.find('=');
        if (eq == std::string_view::npos || lower(trim(param.substr(0, eq))) != "charset") continue;
        std::string_view value = trim(param.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return lower(value);
    }
}

std::optional<std::string> HttpResponse::text() const
{
    const std::string cs = charset();
    if (cs.empty() || cs == "iso-8859-1" || cs == "latin1" || cs == "iso_8859-1")
        return fnd::latin1ToUtf8(body);
    if (cs == "utf-8" || cs == "utf8" || cs == "us-ascii") {
        if (!isValidUtf8(body)) return std::nullopt;
        // ASCII is a subset of UTF-8, so after the check above only bytes from 0x80 up are left to
        // turn down.
        if (cs == "us-ascii" && std::any_of(body.begin(), body.end(), [](char c) {
                return static_cast<unsigned char>(c) >= 0x80;
            }))
            return std::nullopt;
        return body;
    }
    return convertToUtf8(body, cs);
}

fnd::Result<nlohmann::json> HttpResponse::json() const
{
    nlohmann::json value = parseJson(body);
    if (value.is_discarded())
        return fnd::Result<nlohmann::json>::failure("The data couldn't be read because it isn't "
                                                    "in the correct format.");
    return value;
}

double TransferProgress::fraction() const
{
    // Covers both the unknown total of -1 and a division by zero.
    if (total <= 0) return 0;
    return std::clamp(static_cast<double>(completed) / static_cast<double>(total), 0.0, 1.0);
}

void MultipartForm::addFile(std::string name, std::filesystem::path file, std::string fileName,
                            std::string mimeType)
{
    items.push_back(
        {std::move(name), std::move(file), {}, std::move(fileName), std::move(mimeType)});
}

void MultipartForm::addData(std::string name, std::string data, std::string fileName,
                            std::string mimeType)
{
    items.push_back(
        {std::move(name), {}, std::move(data), std::move(fileName), std::move(mimeType)});
}

} // namespace net
