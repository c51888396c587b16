#pragma once

#include "Common/Widgets/VxListMediaCell.h"

// A works list row: the media list's card. Its check button is the list's to set (the list
// keeps its choice as a row number); a tap on it reports the choice and marks no item.
// Main thread only.
class VxAudioCell : public VxListMediaCell
{
public:
    static constexpr const char* reuseIdentifier = "VxFileCellIndentifier";

    void tapCheck() override;
};
