/*
 * Fills the device description at construction; the search for "SE" is case-sensitive.
 */
#include "Model/VxDeviceInfo.h"

#include "Common/VxTools.h"

VxDeviceInfo::VxDeviceInfo()
    : isIPad(VxTools::isPadDevice()),
      isSE(VxTools::deviceModelName().find("SE") != std::string::npos),
      deviceType(VxTools::deviceModelName()), productType(VxTools::deviceModelIdentifier())
{
}
