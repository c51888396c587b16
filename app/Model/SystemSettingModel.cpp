/*
 * Writes the user's settings under four keys and reads them back into a new object.
 */
#include "Model/SystemSettingModel.h"

#include "Model/ModelCoding.h"

void SystemSettingModel::encode(fnd::KeyedArchiver& coder) const
{
    coder.encodeBool("showSideBar", showSideBar);
    // Stored as 0 or 1; decode takes 0 as large lanes and every other number, say 7, as standard.
    coder.encodeInteger("trackHeight", int64_t(trackHeight));
    coder.encodeInteger("stopAfterPlayMinutes", stopAfterPlayMinutes);
    coder.encodeBool("haveSepSuccess", haveSepSuccess);
}

std::shared_ptr<SystemSettingModel> SystemSettingModel::decode(fnd::KeyedUnarchiver& coder)
{
    auto s = std::make_shared<SystemSettingModel>();
    // Read as an object to tell a stored false from a missing key: only a Boolean counts, anything
    // else shows the side bar.
    const fnd::ArchiveValue side = coder.decodeObject("showSideBar");
    s->showSideBar = side.kind() == fnd::ArchiveValue::Kind::Boolean ? *side.asBool() : true;
    // Missing keys keep the defaults: standard lanes, the 10-minute stop.
    if (coder.containsValue("trackHeight"))
        s->trackHeight = coder.decodeInteger("trackHeight") == 0
                             ? Track_Height::Large_Track_Height
                             : Track_Height::Standard_Track_Height;
    s->stopAfterPlayMinutes =
        coding::integerOr(coder, "stopAfterPlayMinutes", s->stopAfterPlayMinutes);
    s->haveSepSuccess = coder.decodeBool("haveSepSuccess");
    return s;
}
