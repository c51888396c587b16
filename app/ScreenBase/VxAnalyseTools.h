#pragma once

#include <string_view>

// The app's one way to record a usage event.
class VxAnalyseTools
{
public:
    VxAnalyseTools() = delete;

    // Prints "eventTrace eventId=<id>" and hands the id, unchecked, to the event-analytics
    // package as one named event without attributes. Main thread only.
    static void eventTrace(std::string_view eventId);
};
