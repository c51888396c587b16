#pragma once

#include "foundation/Result.h"

#include <string>

namespace media {

// A fresh name in the folder of `path` for writing before the file is moved into place.
std::string temporaryPathBeside(const std::string& path);

// Flushes `temporary` to disk and renames it to `path`, replacing what was there.
fnd::Status placeFile(const std::string& temporary, const std::string& path);

} // namespace media
