#pragma once

#include <cstdint>

// Receives the sleep-timer choice: minutes, -1 for never.
class StopPlayAfterTimeDelegate
{
public:
    virtual ~StopPlayAfterTimeDelegate() = default;
    virtual void stopTimeSelected(int64_t minutes) = 0;
};
