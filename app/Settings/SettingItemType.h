#pragma once

#include <optional>

// The rows of the settings page, by the raw value a row's tag carries.
enum class SettingItemType
{
    Quick_Help_Center = 3,
    Give_us_feedback = 4,
    Report_a_bug = 5,
    Privacy_Policy = 6,
    Terms_Conditions = 7,
    Follow_us_on_Instagram = 8,
    Share_Tembrix_with_friends = 9,
    Rate_the_App = 10,
};

// The type of a raw value; nothing for a value outside the table.
inline std::optional<SettingItemType> settingItemType(long raw)
{
    if (raw < 3 || raw > 10) return std::nullopt;
    return SettingItemType(raw);
}
