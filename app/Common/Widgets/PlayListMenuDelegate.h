#pragma once

#include <cstdint>

// Listener of a playlist's menu: the row tapped, for the playlist with this index.
class PlayListMenuDelegate
{
public:
    virtual ~PlayListMenuDelegate() = default;
    virtual void playListMenuItemSelected(int64_t index, bool isDelete) = 0;
};
