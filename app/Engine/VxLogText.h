#pragma once

#include <charconv>
#include <string>

// Number and flag texts of the engine players' console lines.

// Shortest text that reads back as the same double; whole numbers keep one decimal ("3.0").
inline std::string vxNumberText(double v)
{
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, ec == std::errc() ? end : buf);
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

inline const char* vxBoolText(bool b)
{
    return b ? "true" : "false";
}
