#include "Network/VxCommonParams.h"

#include "Network/VxAESUtils.h"
#include "Network/VxHostDescription.h"

#include "Common/VxTools.h"

namespace {

enum class ParamSet
{
    Request,
    Log
};

// FIXME: placeholders until the bundle version and the stored device id are available.
std::string appVersion() { return "1.0"; }
std::string deviceUuid() { return "00000000-0000-0000-0000-000000000000"; }

VxJson withParams(VxJson fields, ParamSet set)
{
    if (!fields.is_object()) fields = VxJson::object();
    fields["appCode"] = "Tembrix";
    fields["versionType"] = "15";
    fields["version"] = appVersion();
    fields["platform"] = VxHostDescription::platform();
    fields["timestamp"] = VxAESUtils::getNowTimeStamp();
    fields["deviceId"] = deviceUuid();
    if (const auto region = VxTools::getCountryCode())
        fields["countryCode"] = *region;
    else
        fields.erase("countryCode");
    if (set == ParamSet::Request) {
        fields["osVersion"] = VxHostDescription::osVersion();
        fields["phoneType"] = VxHostDescription::machineName();
    }
    return fields;
}

} // namespace

VxJson addCommonParams(VxJson fields) { return withParams(std::move(fields), ParamSet::Request); }

VxJson addLogParams(VxJson fields) { return withParams(std::move(fields), ParamSet::Log); }
