#pragma once

#include <cstdint>
#include <optional>

// The case of an enumeration whose raw values run from 0 to `last`; nothing for other values.
template <typename E> std::optional<E> caseFromRaw(int64_t raw, E last)
{
    if (raw < 0 || raw > int64_t(last)) return std::nullopt;
    return static_cast<E>(raw);
}
