#pragma once

// What the media list is opened for: the Library tab's manager, or a picker that hands back
// several items, one item, or one item for the separation or ringtone page.
enum class MediaPageType
{
    Manage = 0,
    Select = 1,
    Append = 2,
    Separator = 3,
    Ringtone = 4,
};

// Order flag of the list screens; their rows are the stored order or its reverse.
enum class SortDirection
{
    ASC = 0,
    DESC = 1,
};
