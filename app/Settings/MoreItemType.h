#pragma once

#include <optional>

// The rows of the More page, by the raw value a row's tag carries.
enum class MoreItemType
{
    Language = 0,
    MyCreate = 1,
    MyShare = 2,
    ShareTembrix = 3,
    Rate_the_App = 4,
    Report_a_bug = 5,
    Recorder = 6,
    Quorell = 7,
};

// The type of a raw value; nothing outside 0-7.
inline std::optional<MoreItemType> moreItemType(long raw)
{
    if (raw < 0 || raw > 7) return std::nullopt;
    return MoreItemType(raw);
}
