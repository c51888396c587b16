#pragma once

#include "Model/MusicModel.h"

#include <nlohmann/json_fwd.hpp>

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
    // A tag from one object of the server's list: "id" and "tagName" only.
    static std::shared_ptr<MusicTagModel> make(const nlohmann::ordered_json& dictionary);

    std::optional<int64_t> id;
    std::optional<std::string> tagName;
    std::optional<std::string> coverImageName;
    int64_t itemCount = 0;
    std::vector<MusicModelPtr> musicModelArray;
};

using MusicTagModelPtr = std::shared_ptr<MusicTagModel>;
