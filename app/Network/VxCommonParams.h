#pragma once

#include "Network/VxServerExchange.h"

// The parameters every server request carries, merged into the caller's fields (an entry of
// the caller under one of these keys is replaced). "countryCode" is removed when the device has
// no region. Values are texts.
//
// addCommonParams: "appCode", "versionType", "version", "platform", "timestamp", "deviceId",
// "countryCode", "osVersion", "phoneType". addLogParams: the same without the last two.
VxJson addCommonParams(VxJson fields);
VxJson addLogParams(VxJson fields);
