#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Errors of file operations; as an error its code is the raw value.
enum class BaseFileUtilNError : int32_t
{
    unsupportedType = 999,
    fileopenFailed = 900,
};

inline std::optional<BaseFileUtilNError> baseFileUtilNErrorFromRaw(int64_t raw)
{
    if (raw == 999) return BaseFileUtilNError::unsupportedType;
    if (raw == 900) return BaseFileUtilNError::fileopenFailed;
    return std::nullopt;
}

inline int64_t errorCode(BaseFileUtilNError e)
{
    return int64_t(e);
}
inline std::string errorDomain(BaseFileUtilNError)
{
    return "Tembrix.BaseFileUtilNError";
}
