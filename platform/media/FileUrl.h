#pragma once

#include <string>

namespace media {

// A file:// address with the characters outside the URL path set escaped.
std::string fileUrl(const std::string& path);

// The local path of a "file:" address ("file:///a%20b" gives "/a b"); any other text is a
// path already and comes back unchanged.
std::string pathOfFileUrl(const std::string& text);

} // namespace media
