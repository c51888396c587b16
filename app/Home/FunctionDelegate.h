#pragma once

#include <optional>
#include <string>

// Told the title of a tapped home tool tile or title row.
class FunctionDelegate
{
public:
    virtual ~FunctionDelegate() = default;
    virtual void functionClick(const std::optional<std::string>& title) = 0;
};
