#pragma once

#include "Model/RawValue.h"

#include <cstdint>
#include <optional>

// Where a library item came from, stored as its raw value.
enum class VxDataSource : int32_t
{
    dsImport = 0,
    Edited = 1,
    Recorded = 2,
    Separator = 3,
    WifiImport = 4,
    FileSelector = 5,
};

inline std::optional<VxDataSource> dataSourceFromRaw(int64_t raw)
{
    return caseFromRaw(raw, VxDataSource::FileSelector);
}
