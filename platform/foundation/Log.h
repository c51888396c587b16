#pragma once

#include <string_view>

namespace fnd {

// Writes one console line to standard error. Safe from any thread; lines never interleave.
void log(std::string_view line);

} // namespace fnd
