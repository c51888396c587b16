#pragma once

#include "Model/RawValue.h"

#include <cstdint>
#include <optional>

// Equaliser preset of a clip, stored as its raw value.
enum class EqualizerType : int32_t
{
    None = 0,
    Pop = 1,
    Bass = 2,
    Soft = 3,
    Human = 4,
    Rock = 5,
};

inline std::optional<EqualizerType> equalizerTypeFromRaw(int64_t raw)
{
    return caseFromRaw(raw, EqualizerType::Rock);
}
