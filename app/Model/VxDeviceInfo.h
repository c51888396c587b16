#pragma once

#include <string>

// The device description, computed once and held by SystemUtils.
class VxDeviceInfo
{
public:
    VxDeviceInfo();

    bool isIPad = false;
    bool isSE = false;       // the model name contains "SE"
    std::string deviceType;  // marketing model name
    std::string productType; // model identifier
};
