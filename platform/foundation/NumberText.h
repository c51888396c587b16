#pragma once

#include <string>

namespace fnd {

// The shortest decimal text that reads back as the same number, with ".0" on whole numbers:
// 3.0 -> "3.0", 12.5 -> "12.5", 0.1 -> "0.1", 1e21 -> "1e+21", infinity -> "inf".
std::string shortestText(double value);
std::string shortestText(float value);

} // namespace fnd
