#pragma once

#include "Model/RawValue.h"

#include <cstdint>
#include <optional>

// The editing features that tool bars and function grids report; a button's tag is the raw value.
enum class VxEditType : int32_t
{
    mix = 0,
    changeVoice,
    transformat,
    append,
    record,
    makeRing,
    edit,
    extractVocal,
    extractBass,
    fade,
    volum,
    speed,
    download,
    homeEdit,
    split,
    delete_, // "delete" is a C++ keyword
    reduceNoise,
    copy,
    cut,
    paste,
    insert,
    white,
    appendMixAudio,
    reverse,
    vol,
    pan,
    fx,
};

inline std::optional<VxEditType> editTypeFromRaw(int64_t raw)
{
    return caseFromRaw(raw, VxEditType::fx);
}
