#pragma once

#include <cstdint>
#include <string>

// Listener of every menu of the app: the chosen code and the title the row showed.
class VxMenuDelegate
{
public:
    virtual ~VxMenuDelegate() = default;
    virtual void menuItemSelected(int64_t code, const std::string& title) = 0;
};
