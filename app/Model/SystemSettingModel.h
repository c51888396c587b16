#pragma once

#include "foundation/Coding.h"

#include <cstdint>
#include <memory>

// Height preset of the editor's track lanes, stored as its raw value.
enum class Track_Height : int32_t
{
    Large_Track_Height = 0,
    Standard_Track_Height = 1,
};

// The user's lasting settings, archived whole in "VxSystemSettingPath.archive".
class SystemSettingModel : public fnd::Codable
{
public:
    static std::shared_ptr<SystemSettingModel> decode(fnd::KeyedUnarchiver& coder);
    std::string codingClassName() const override { return "SystemSettingModel"; }
    void encode(fnd::KeyedArchiver& coder) const override;

    bool showSideBar = true;
    Track_Height trackHeight = Track_Height::Standard_Track_Height;
    int64_t stopAfterPlayMinutes = 10; // -1 turns the stop off
    bool haveSepSuccess = false;
};

using SystemSettingModelPtr = std::shared_ptr<SystemSettingModel>;
