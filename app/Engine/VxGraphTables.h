#pragma once

#include <algorithm>
#include <cstdint>

// The tables the clip chains are built from: the equaliser bands and the reverb scenes.

struct VxEqBand
{
    float frequency;
    float bandwidth;
};
inline constexpr VxEqBand kVxEqBands[10] = {{32, 16},     {64, 16},     {125, 32},   {250, 64},
                                            {500, 128},   {1000, 128},  {2000, 200}, {4000, 500},
                                            {8000, 1000}, {16000, 4000}};

// Scene 11 is "no scene" and loads preset 0; every other scene is the preset of its number.
inline int vxReverbPresetForScene(int64_t scene)
{
    return scene == 11 ? 0 : static_cast<int>(scene);
}

// A dry/wet fraction as the reverb's wet/dry percentage.
inline float vxReverbPercent(double dryWet)
{
    return static_cast<float>(std::clamp(dryWet, 0.0, 1.0) * 100.0);
}
