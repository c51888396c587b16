#pragma once

#include <cstdint>

// Items of the editor's add menu.
enum class Add_Menu_Code
{
    Music,
    Effects,
    Recorder,
    Text_To_Speech
};

// What a list row tells its screen. Cases with a row carry it in `row`; select, PlayAudio and
// Download also carry the button's new state in `selected`. Travels boxed in a std::any.
struct PurperEvent
{
    enum class Case
    {
        showActions,
        hiddenActions,
        Edit,
        ShareAudio,
        Delete,
        reName,
        select,
        PlayAudio,
        Download,
        AddAudio,
        AddMenuClick,
        AppleImport,
        AssetImport,
        FileImport,
        AppendMixAudio,
    };

    Case kind = Case::AppendMixAudio;
    int64_t row = 0;
    bool selected = false;
    Add_Menu_Code addMenuCode = Add_Menu_Code::Music;

    static PurperEvent withRow(Case c, int64_t row) { return {c, row, false, {}}; }
    static PurperEvent withState(Case c, bool selected, int64_t row)
    {
        return {c, row, selected, {}};
    }
    static PurperEvent addMenuClick(Add_Menu_Code code)
    {
        return {Case::AddMenuClick, 0, false, code};
    }
    static PurperEvent plain(Case c) { return {c, 0, false, {}}; }

    bool operator==(const PurperEvent&) const = default;
};
