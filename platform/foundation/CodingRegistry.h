#pragma once

#include "foundation/Coding.h"

#include <string_view>

// Inside the foundation library only.
namespace fnd::detail {
CodingFactory codingFactory(std::string_view className);
}
