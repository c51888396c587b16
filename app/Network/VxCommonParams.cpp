#include "Network/VxCommonParams.h"

#include "Network/VxAESUtils.h"
#include "Network/VxHostDescription.h"

#include "Common/VxTools.h"

#include "foundation/Bundle.h"
#include "foundation/UserDefaults.h"
#include "foundation/Uuid.h"

namespace {

enum class ParamSet
{
    Request,
    Log
};

// The app's short version from its bundle, read once; the project's version when the bundle
// has no Info values.
const std::string& appVersion()
{
    static const std::string version =
        fnd::Bundle::main().infoString("CFBundleShortVersionString").value_or("1.0.0");
    return version;
}

// The installation's identifier under "uuid" in the user defaults, made on first use.
std::string deviceUuid()
{
    auto& defaults = fnd::UserDefaults::standard();
    if (auto stored = defaults.string("uuid"); stored && !stored->empty()) return *stored;
    std::string id = fnd::makeUuid();
    defaults.setString("uuid", id);
    defaults.synchronize();
    return id;
}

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

VxJson addCommonParams(VxJson fields)
{
    return withParams(std::move(fields), ParamSet::Request);
}

VxJson addLogParams(VxJson fields)
{
    return withParams(std::move(fields), ParamSet::Log);
}
