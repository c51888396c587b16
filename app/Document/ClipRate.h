#pragma once

#include "Model/VxFileModel.h"

#include <cmath>

// The rate the timeline divides by: a rate that is not a positive number counts as 0.1, as the
// offline render takes it, so that no frame becomes infinite or NaN.
inline double effectiveRate(const VxFileModel& clip)
{
    const double r = clip.rateEffectItem ? clip.rateEffectItem->rate : 1.0;
    return std::isfinite(r) && r > 0 ? r : 0.1;
}
