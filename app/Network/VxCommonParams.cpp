#include "Network/VxCommonParams.h"

#include "Network/VxAESUtils.h"
#include "Network/VxHostDescription.h"

#include "Common/VxTools.h"
#include "Common/VxUserDefaultsMgr.h"

#include "foundation/Bundle.h"

namespace {

enum class ParamSet
{
    Request,
    Log
};

// The app's short version from its bundle, read once.
const std::string& appVersion()
{
    static const std::string version =
        fnd::Bundle::main().infoString("CFBundleShortVersionString").value_or("");
    return version;
}

VxJson withParams(VxJson fields, ParamSet set)
{
    if (!fields.is_object()) fields = VxJson::object();
    fields["appCode"] = "Tembrix";
    fields["versionType"] = "15";
    fields["version"] = appVersion();
    fields["platform"] = VxHostDescription::platform();
    fields["timestamp"] = VxAESUtils::getNowTimeStamp();
    fields["deviceId"] = VxUserDefaultsMgr::deviceUuid();
    if (const auto region = VxTools::getCountryCode())
        fields["countryCode"] = *region;
    else
        fields.erase("countryCode");
    if (set == ParamSet::Request) {
        fields["osVersion"] = VxHostDescription::systemVersion();
        fields["phoneType"] = VxTools::deviceModelName();
    }
    return fields;
}

} // namespace

VxJson addCommonParams(VxJson fields)
{
    return withParams(std::move(fields), ParamSet::Request);
}

VxJson addLogParams(VxJson fields)
{
    return withParams(std::move(fields), ParamSet::Log);
}
