#pragma once

#include <optional>
#include <string>

// Base of the row models that lists show. Not archived with the derived records.
class VxBaseCellModel
{
public:
    virtual ~VxBaseCellModel() = default;

    double cellHeight = 81;
    std::optional<std::string> cellReuserIndentifier;
    bool isHide = false;
};
