#pragma once

#include "Model/BtnData.h"

#include <optional>
#include <string>

// A generic list-row record.
class VxModel
{
public:
    virtual ~VxModel() = default;

    std::optional<std::string> title;
    std::optional<std::string> subTitle;
    std::optional<std::string> icon;
    bool opened = false;
    bool showMore = true;
    BtnDataList buttonInfo;
    std::optional<std::string> cellIndentifier;
    std::optional<std::string> jsonString;
    bool isWEP = false;
};
