/*
 * Converts local paths to file: addresses and back, one byte at a time; a percent sign in a path
 * is itself escaped, so it survives the way back.
 */
#include "media/FileUrl.h"

#include <cctype>
#include <string_view>

namespace media {

std::string fileUrl(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    // Unsigned, because isalnum and the index c >> 4 need a value from 0 to 255.
    for (unsigned char c : path) {
        if (std::isalnum(c) ||
            std::string_view("/-._~!$&'()*+,;=:@").find(char(c)) != std::string_view::npos) {
            url += char(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

std::string pathOfFileUrl(const std::string& text)
{
    if (text.rfind("file:", 0) != 0) return text;
    const size_t start = text.rfind("file://", 0) == 0 ? 7 : 5;
    std::string path;
    for (size_t i = start; i < text.size(); ++i) {
        // An incomplete or non-hex escape stays as written: "100%" keeps its sign.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit((unsigned char)text[i + 1]) &&
            std::isxdigit((unsigned char)text[i + 2])) {
            path += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += text[i];
        }
    }
    return path;
}

} // namespace media
