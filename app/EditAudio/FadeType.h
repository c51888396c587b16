#pragma once

#include <cstdint>
#include <optional>

enum class FadeType : int64_t
{
    fadeIn = 0,
    fadeOut = 1,
};

// The case of a raw value; none for any other value.
inline std::optional<FadeType> fadeTypeFromRaw(int64_t raw)
{
    if (raw == 0) return FadeType::fadeIn;
    if (raw == 1) return FadeType::fadeOut;
    return std::nullopt;
}
