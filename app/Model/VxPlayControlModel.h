#pragma once

#include "Model/VxFileModel.h"
#include "Model/VxPlayListModel.h"

#include <cstdint>
#include <memory>
#include <optional>

// What a player plays. Never archived.
enum class Home_Play_Type
{
    Library,
    Edit,
    Record,
    PlayList,
    iTurns,
};

// The shared play state of the home player card. Main thread only.
class VxPlayControlModel
{
public:
    bool isPlaying = false;
    int64_t currentPlayIndex = -1;
    VxFileModelPtr currentPlayModel;
    std::optional<Home_Play_Type> playType;
    VxPlayListModelPtr playListModel;
};
