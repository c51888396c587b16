#pragma once

#include <cstdint>

// What the recorders share when a take becomes a library item. Main thread only.
class VxRecordingTools
{
public:
    // Seconds since 1970, raised past every stored library item with the same index, so that
    // saving a take never replaces another item.
    static int64_t freeLibraryIndex();
};
