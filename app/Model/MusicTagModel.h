#pragma once

#include "Model/MusicModel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A tag of the sound library.
class MusicTagModel
{
public:
    static std::shared_ptr<MusicTagModel> make() { return std::make_shared<MusicTagModel>(); }

    std::optional<int64_t> id;
    std::optional<std::string> tagName;
    std::optional<std::string> coverImageName;
    int64_t itemCount = 0;
    std::vector<MusicModelPtr> musicModelArray;
};

using MusicTagModelPtr = std::shared_ptr<MusicTagModel>;
