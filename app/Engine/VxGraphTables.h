#pragma once

#include "audio/device/AudioSession.h"
#include "foundation/Log.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

// What every engine player shares: the equaliser bands, the reverb scenes, the playback session
// and the number text of its console lines.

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

// Shortest text that reads back as the same double; whole numbers keep one decimal ("3.0").
inline std::string vxNumberText(double v)
{
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, ec == std::errc() ? end : buf);
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

inline const char* vxBoolText(bool b)
{
    return b ? "true" : "false";
}

enum class VxSessionOrder
{
    CategoryFirst,
    ActivateFirst,
};

// Puts the shared session into playback and makes it active; a failure is only logged.
inline void vxStartPlaybackSession(VxSessionOrder order)
{
    audio::AudioSession& session = audio::AudioSession::shared();
    const bool ok =
        order == VxSessionOrder::CategoryFirst
            ? session.setCategory(audio::SessionCategory::Playback) && session.setActive(true)
            : session.setActive(true) && session.setCategory(audio::SessionCategory::Playback);
    if (!ok) fnd::log("session active failed");
}
