#pragma once

#include <string>

namespace fnd {

// A new random UUID in its 36-character hyphenated form, lower case.
std::string makeUuid();

} // namespace fnd
