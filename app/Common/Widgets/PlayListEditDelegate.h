#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Listener of the playlist edit dialog: the confirmed title and description.
class PlayListEditDelegate
{
public:
    virtual ~PlayListEditDelegate() = default;
    virtual void playListEdited(int64_t index, const std::string& title,
                                const std::optional<std::string>& desc) = 0;
};
