#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One entry of a menu or of a row's more-buttons bar. Not archived.
class BtnData
{
public:
    std::optional<std::string> name;         // key of the string tables
    std::optional<std::string> icon_invalid; // picture while not selected or not available
    std::optional<std::string> icon;
    std::optional<int64_t> code; // action code reported when chosen
};

using BtnDataList = std::vector<std::shared_ptr<BtnData>>;
