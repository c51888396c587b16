#pragma once

#include <cstdint>

// Where a separation player card is used.
enum class SeparatorType : int32_t
{
    Separator_home = 0,   // the separation page: plays its own file, shows the file row
    Separator_detail = 1, // the stems mixer: plays the owner's stems, hides the file row
};
