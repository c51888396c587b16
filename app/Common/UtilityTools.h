#pragma once

#include <string>

class UtilityTools
{
public:
    // MM:SS below an hour, HH:MM:SS from an hour on.
    static std::string durationText(double seconds);
    // The Documents folder; logs it.
    static std::string documentsPath();
};
